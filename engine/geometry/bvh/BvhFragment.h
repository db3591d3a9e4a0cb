#pragma once
// A part of a hierarchy built apart from the rest, as threaded builds make them: the top of the
// tree built by the thread that hands out the work, and every subtree below it built whole by
// one worker into a fragment of its own, with no lock. Laying the fragments out afterwards gives
// the node and index order of a build on one thread, whatever the number of threads, so the
// traversal meets the same memory layout.

#include <array>
#include <cstdint>
#include <vector>

#include "contract/BvhNode.h"
#include "geometry/Cancelable.h"
#include "geometry/bvh/PageAllocator.h"

class BuildWorkers;

namespace Bvh
{
struct Fragment
{
    // References local to the fragment: a node's index times 4, or the inverted position of a
    // leaf's first entry; in mesh hierarchies a child whose box is a point or inverted names
    // nothing and keeps its value as it is. On pages of their own: workers fill them, and what
    // they held goes back to the system once they are laid out.
    std::vector<VNode, PageAllocator<VNode>> nodes;
    std::vector<uint32_t, PageAllocator<uint32_t>> indices;
    // What the fragment's root gives the slot that names it; -1 = no value (the top fragment of
    // a build whose root is itself deferred, see rootPart).
    int32_t rootValue = -1;
    // The fragment laid in place of the root itself, or -1.
    int32_t rootPart = -1;

    // The slot (node, side) is filled by fragment part when the fragments are laid out.
    void defer(int32_t node, int side, int32_t part);
    int32_t deferredAt(size_t node, int side) const;

private:
    std::vector<std::array<int32_t, 2>> deferred;
};

// Lays top and parts into nodes and indices (both empty) in the order of a build on one thread:
// depth first, the child in slot 1 before the one in slot 0 except at a root whose slot 0 a
// one-thread build visits first (rootSlotZeroFirst), each part as one block, emptied once laid
// out so that the tree is not held twice. meshFormat: a leaf's entries end with 0xFFFFFFFF;
// otherwise with its first inverted entry. A large tree takes a loaded machine hundreds of
// milliseconds to lay out: the cancel byte is read before every part and every few thousand top
// entries, and a cancelled layout stops with nodes and indices incomplete, for the caller to
// discard. With workers, this thread only gives every part its place, and the workers copy the
// parts there (the same bytes as the one-thread layout's).
void layOut(const Fragment& top, std::vector<Fragment>& parts, bool rootSlotZeroFirst, bool meshFormat,
            const Cancelable& cancel, std::vector<VNode>& nodes, std::vector<uint32_t>& indices,
            BuildWorkers* workers = nullptr);
} // namespace Bvh
