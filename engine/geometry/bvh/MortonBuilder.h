#pragma once
// The Morton-code builder of instance hierarchies: 63-bit codes of the box centres, ranges of the
// code-sorted elements split bit by bit from the top, small or exhausted ranges finished by a
// midpoint builder, and all child boxes set by one bottom-up refit at the end.

#include <cstddef>
#include <cstdint>

#include "geometry/bvh/BvhBuilder.h"

namespace MortonBuilder
{
// The interleaved code of a box centre within bounds: bit 3i from x, 3i + 1 from y, 3i + 2 from z.
uint64_t codeOf(const Aabb& box, const Aabb& bounds);
// Builds into builder (bounds and leaf sizes already set, nodes and indices empty).
void run(Bvh::Builder& builder, const Aabb* boxes, size_t count);
} // namespace MortonBuilder
