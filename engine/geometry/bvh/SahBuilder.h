#pragma once
// The binned surface-area-heuristic builder of instance hierarchies, on the calling thread or
// with up to 8 workers "Sah thread <n>". Work items are ranges of element references with the
// parent slot they fill. With workers, the calling thread builds the top of the tree while the
// workers bin its large ranges, then the workers build the subtrees below it, each whole and
// without a lock; the result is laid out as the calling thread alone lays it out, so the tree
// and its node and leaf order depend only on the input.

#include <cstddef>

#include "geometry/bvh/BvhBuilder.h"

namespace SahBuilder
{
// Runs the build into builder (nodes, indices; bounds and leaf sizes already set) with
// threadCount workers, or on the calling thread when threadCount < 2.
void run(Bvh::Builder& builder, const Aabb* boxes, size_t count, int threadCount);
} // namespace SahBuilder
