#pragma once
// One node of every kernel hierarchy: the boxes of its two children and their references. A
// reference of 0 or more is the child's node index times 4 (its place in 16-byte units); a
// negative one is the bitwise inverse of the leaf's first position in the index array. In a
// mesh hierarchy's index array each leaf's primitive references end in one emptyChild.
//
// A child whose box is a point (or inverted) is no child, whatever its reference says: the
// reference 0xFFFFFFFF is also the leaf at position 0, so the box tells the two apart.

#include <cstddef>
#include <cstdint>

#include "contract/GeometryTypes.h"

namespace Bvh
{
struct VNode
{
    // Per child: minimum x, y, z, then maximum x, y, z.
    Float3 childBounds[2][2] = {{{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}};
    int32_t child[2] = {0x7FFFFFFF, 0x7FFFFFFF};
    // Filled by the scene compile on the nodes it adds for instances.
    int32_t instanceSlot = -1;
    int32_t instanceFlag = 0;
};

static_assert(sizeof(VNode) == 64, "the kernels read 64-byte nodes");
static_assert(offsetof(VNode, child) == 48, "child references follow the 48 box bytes");
static_assert(offsetof(VNode, instanceSlot) == 56, "instance words close the node");

constexpr uint32_t emptyChild = 0xFFFFFFFFu;

// Inverted on some axis, or both corners equal: the builders' mark of a missing child.
inline bool isUnusableBox(const Aabb& box)
{
    return box.isEmpty() || (box.min.x == box.max.x && box.min.y == box.max.y && box.min.z == box.max.z);
}

inline Aabb childBox(const VNode& node, int child)
{
    Aabb box;
    box.min = node.childBounds[child][0];
    box.max = node.childBounds[child][1];
    return box;
}

inline void setChildBox(VNode& node, int child, const Aabb& box)
{
    node.childBounds[child][0] = box.min;
    node.childBounds[child][1] = box.max;
}
} // namespace Bvh
