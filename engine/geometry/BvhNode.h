#pragma once
// One node of every kernel hierarchy: the boxes of its two children and their references. A
// reference of 0 or more is the child's node index times 4 (its place in 16-byte units); a
// negative one is the bitwise inverse of the leaf's first position in the index array.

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
} // namespace Bvh
