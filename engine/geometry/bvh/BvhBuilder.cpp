/*
 * Runs one hierarchy build on the record, choosing the algorithm by entry point and method. The
 * builders get the record itself and write their output into it. Afterwards both entry points
 * check nodes: if the builder made none, a fallback root is appended, so a finished build has at
 * least one node to start from.
 */
#include "geometry/bvh/BvhBuilder.h"

#include <algorithm>
#include <utility>

#include "base/UsableCpus.h"
#include "geometry/bvh/BvhDump.h"
#include "geometry/bvh/MortonBuilder.h"
#include "geometry/bvh/SBVHBuilder.h"
#include "geometry/bvh/SahBuilder.h"

namespace Bvh
{
void Builder::build(const Aabb* boxes, size_t count, int32_t buildMode)
{
    workerNames.clear();
    bounds = Aabb();
    for (size_t i = 0; i < count; ++i)
        growBox(bounds, boxes[i]);
    // Bounds must be complete before a builder runs, because the fallback root takes its first box
    // from them.
    mode = buildMode;
    if (mode == INSTANCE_MODE)
        minLeafSize = maxLeafSize = 1;
    if (method == SAH)
        buildSah(boxes, count);
    else if (method == MORTON)
        buildMorton(boxes, count);
    if (nodes.empty())
        appendFallbackRoot();
}

void Builder::buildSah(const Aabb* boxes, size_t count)
{
    SahBuilder::run(*this, boxes, count, std::min(sahThreadCount(count), int(threadLimit)));
}

void Builder::buildMorton(const Aabb* boxes, size_t count)
{
    MortonBuilder::run(*this, boxes, count);
}

void Builder::buildSplit(std::vector<GeoPrimitive*> primitives, ProgressCallback progress, uint64_t progressData)
{
    workerNames.clear();
    {
        // The scope ends the builder object's life here, so its constructor and destructor have
        // both run before nodes is inspected.
        SBVHBuilder build(*this, std::move(primitives), progress, progressData);
    }
    if (nodes.empty())
        appendFallbackRoot();
}

void Builder::clear()
{
    nodes.clear();
    indices.clear();
}

void Builder::appendFallbackRoot()
{
    VNode root = innerNode(bounds, zeroBox());
    // -1 is ~0, the leaf reference for position 0.
    root.child[0] = root.child[1] = -1;
    nodes.push_back(root);
}

void Builder::logTree() const
{
    BvhDump::logTree(*this);
}

void Builder::writeBoxDump(const char* caption) const
{
    BvhDump::writeBoxDump(*this, caption);
}

int Builder::sahThreadCount(size_t boxCount)
{
    // Integer division sets the steps: 999 boxes give 1, 1000 give 2, and 4000 or more give 8.
    return int(std::min<size_t>(boxCount / 500, 8));
}

int Builder::splitThreadCount(size_t primitiveCount)
{
    const size_t wanted = std::min<size_t>(primitiveCount / 500 + 1, 8);
    // Workers past the processors the process may use only wait their turn; a single worker
    // needs no look at the affinity mask, which small meshes would pay for on every build.
    return wanted == 1 ? 1 : int(std::min<size_t>(wanted, usableCpus::count()));
}
} // namespace Bvh
