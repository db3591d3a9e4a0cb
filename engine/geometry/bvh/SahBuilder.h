#pragma once
// The binned surface-area-heuristic builder of instance hierarchies, on the calling thread or on
// up to 8 workers "Sah thread <n>". Work items are ranges of element references with the parent
// slot they fill; the tree's shape depends only on the input, while with workers the numbering
// of nodes and leaves follows timing.

#include <cstddef>

#include "geometry/bvh/BvhBuilder.h"

namespace SahBuilder
{
// Runs the build into builder (nodes, indices; bounds and leaf sizes already set) with
// threadCount workers, or on the calling thread when threadCount < 2.
void run(Bvh::Builder& builder, const Aabb* boxes, size_t count, int threadCount);
} // namespace SahBuilder
