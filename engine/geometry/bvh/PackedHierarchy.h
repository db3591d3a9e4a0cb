#pragma once
// A mesh hierarchy's nodes and primitive references held in a few bytes a node, and laid out
// again to the bit when a reader needs them (a compile that copies them into a scene's arrays,
// an upload). A node's box is the box its parent's slot gives it, and each of its children's
// planes is most often that box's own: a plane equal to its parent's is one bit. Child 1 mostly
// follows its node, and child 0 lies a short way past it; the references of a leaf mostly step
// by one record. So the nodes are written depth first from the root, each its children's
// references as distances from its own index, a 12-bit mask of the planes its parent gives and
// the other planes; the references as differences from the one before. Both in variable-length
// words.
//
// Any arrays pack and come back the same: where the nodes do not form one tree from node 0 (a
// node reached twice or never), they are kept as they are.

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
