#pragma once
// A mesh hierarchy's nodes and primitive references held in a few bytes a node, and laid out again
// to the bit when a reader needs them (a compile that copies them into a scene's arrays, an
// upload). A node's box is the box its parent's slot gives it: each of that box's six sides is one
// child's or both children's, so which planes equal it is one of 3^6 cases, written as its rank
// among the tree's commonest (a few bits: a tree's nodes share a few patterns), and every other
// plane lies within it, written as its steps above the box's minimum on its axis in the floats'
// order, in as many bits as that range needs. The builders place the nodes in the order a depth-
// first walk from the root meets them, child 1 first: a child where the walk meets it is one bit, a
// leaf its first position's difference from the last leaf's. The references are the runs between
// the leaves' ends, each its length (the two commonest in one and two bits) and its steps from the
// reference before, in units of the references' common power of two, and where the steps have a
// commonest long stride (a grid's rows) as a multiple of it and what is left. All in bit-packed
// variable-length codes, read in one pass; the nodes' headers and planes, and the steps'
// remainders, in streams of their own beside the rest, so that reading one does not wait for
// another's codes.
//
// Any arrays pack and come back the same: where the nodes do not form one tree from node 0 (a
// node reached twice or never), they are kept as they are; planes outside their range, sides
// no child reaches, and nodes elsewhere than the walk meets them are written in full.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "contract/BvhNode.h"

namespace Bvh
{
class PackedHierarchy
{
public:
    PackedHierarchy() = default;
    PackedHierarchy(const std::vector<VNode>& nodes, const std::vector<uint32_t>& references);

    size_t nodeCount() const { return nodes; }
    size_t referenceCount() const { return references; }
    // The arrays it was packed from, to the bit.
    std::vector<VNode> unpackNodes() const;
    std::vector<uint32_t> unpackReferences() const;
    // The memory it holds.
    size_t bytes() const
    {
        return nodeBytes.capacity() + referenceBytes.capacity() + rawNodes.capacity() * sizeof(VNode);
    }

private:
    void packNodes(const std::vector<VNode>& from);
    void packReferences(const std::vector<uint32_t>& from);

    size_t nodes = 0, references = 0;
    std::vector<uint8_t> nodeBytes;
    std::vector<uint8_t> referenceBytes;
    // The nodes as they are, when they do not form one tree from node 0.
    std::vector<VNode> rawNodes;
};
} // namespace Bvh
