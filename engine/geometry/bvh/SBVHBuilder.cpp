#include "geometry/bvh/SBVHBuilder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <type_traits>
#include <utility>

#include <sys/mman.h>

#include "base/Log.h"
#include "geometry/DeferredRelease.h"
#include "geometry/bvh/BuildWorkers.h"
#include "geometry/primitives/GeoPrimitive.h"
#include "geometry/primitives/TriangleClipper.h"

namespace sbvhBuilderDetail
{
constexpr int maxBins = 16;
static_assert(maxBins < 128, "planes are stored in bytes");
constexpr int32_t maxLeafDepth = 24;
// Past this depth a range whose every reference straddles the plane stops splitting.
constexpr int32_t straddleDepth = 9;
// Ranges binned by the workers together come in chunks of this many references.
constexpr int32_t binChunk = 2048;
// Pairs of misplaced references swapped, and references copied, by one task of the workers.
constexpr int32_t swapChunk = 1 << 15;
constexpr int32_t copyChunk = 1 << 15;
constexpr size_t hugePageBytes = size_t(2) << 20;
constexpr size_t hugeArrayBytes = size_t(8) << 20;
// References boxed, clipped or partitioned between two looks at the cancel byte: a loaded machine
// takes a few milliseconds over them (the first pass over a mesh's references touches their
// fresh pages).
constexpr int32_t cancelBatch = 1 << 14;
// References binned between two looks: a reference may be clipped at every plane of every axis.
constexpr int32_t binCancelStride = 32;
// References placed in leaves or added as duplicates by one thread before the shared progress
// counters hear of them.
constexpr int32_t progressBatch = 1 << 13;

// n × 1.3 in float32, truncated: the spare room for duplicates.
int32_t grownSize(int32_t n)
{
    return int32_t(float(n) * 1.3f);
}

// A float truncated to an int in [0, limit]; NaN gives 0.
int32_t truncatedBin(float value, int32_t limit)
{
    if (!(value > 0.0f))
        return 0;
    return value < float(limit) ? int32_t(value) : limit;
}

// The bin count of a range: twice its references up to 8 of them, else 16.
int32_t binCountOf(int32_t count)
{
    return std::max(count, 1) <= 8 ? 2 * std::max(count, 1) : maxBins;
}

// Axes shorter than a hundredth of the longest take no part.
bool axisUsed(const Aabb& box, int axis)
{
    const Float3 extent = {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
    const float largest = std::max(extent.x, std::max(extent.y, extent.z));
    return !(0.01f * largest > extent[axis] || !(extent[axis] >= 0.0f));
}

// The checks and growth of binning, on boxes in memory and in registers alike.
inline bool isUnusable(const Aabb& box)
{
    return Bvh::isUnusableBox(box);
}

inline bool isUnusable(const TriangleClipper::Box& box)
{
    return box.isUnusable();
}

inline void growBy(Aabb& box, const Aabb& other)
{
    Bvh::growBox(box, other);
}

// Binning grows by usable boxes only, which are not empty.
inline void growBy(Aabb& box, const TriangleClipper::Box& other)
{
    other.growInto(box);
}
} // namespace sbvhBuilderDetail

using namespace sbvhBuilderDetail;

struct SBVHBuilder::SplitChoice
{
    float cost = 1e30f;
    int axis = -1;
    int32_t plane = 0;
    int32_t binCount = 0;
    int32_t left = 0, right = 0;
    Aabb leftBox, rightBox;
};

// The references of a range on one axis: the boxes starting and ending at every plane and their
// counts, and the references excluded on the axis. Parts of a range merge exactly.
struct SBVHBuilder::AxisBins
{
    Aabb startBox[maxBins + 1], endBox[maxBins + 1];
    int32_t startCount[maxBins + 1] = {}, endCount[maxBins + 1] = {};
    int32_t excluded = 0;

    void merge(const AxisBins& other)
    {
        for (int p = 0; p <= maxBins; ++p)
        {
            Bvh::growBox(startBox[p], other.startBox[p]);
            Bvh::growBox(endBox[p], other.endBox[p]);
            startCount[p] += other.startCount[p];
            endCount[p] += other.endCount[p];
        }
        excluded += other.excluded;
    }
};

SBVHBuilder::SBVHBuilder(Bvh::Builder& builder, const std::vector<GeoPrimitive*>& primitives,
                         Bvh::ProgressCallback progress, uint64_t progressData)
    : builder(builder), progress(progress), progressData(progressData)
{
    const int32_t n = int32_t(primitives.size());
    total = n;
    Part top;
    const int32_t size = grownSize(n);
    SbvhRef* refs = allocateRefs(top, size);
    const int workerCount = std::min(Bvh::Builder::splitThreadCount(primitives.size()), int(builder.threadLimit));
    std::unique_ptr<BuildWorkers> workers;
    if (workerCount > 1)
        workers = std::make_unique<BuildWorkers>("BVH thread ", workerCount, builder.workerNames);
    // Without a thread the system would give, the build is the calling thread's alone.
    if (workers && workers->size() == 0)
        workers.reset();
    Aabb bounds;
    const int32_t kept = collectReferences(primitives, refs, bounds, workers.get());
    builder.bounds = bounds;
    const SbvhItem root{kept, size, refs, bounds, 1, buildRoot, 0};
    if (!workers && !builder.isCanceled())
        runAlone(top, root);
    else if (!builder.isCanceled())
        runThreaded(top, root, *workers);
    // A cancelled build's references are given back on the release helper: the cancel does not
    // wait for them.
    if (builder.isCanceled())
        DeferredRelease::hand(std::move(top));
}

SBVHBuilder::~SBVHBuilder() = default;

SBVHBuilder::SbvhRef* SBVHBuilder::allocateRefs(Part& part, int32_t size)
{
    static_assert(std::is_trivially_copyable<SbvhRef>::value && std::is_trivially_destructible<SbvhRef>::value,
                  "references are moved as bytes and dropped with their storage");
    static_assert(sizeof(SbvhRef) == 40, "a reference takes 40 bytes");
    const size_t bytes = sizeof(SbvhRef) * size_t(std::max(size, 1));
    void* memory = nullptr;
    if (bytes >= hugeArrayBytes)
    {
        // Large arrays on huge pages: workers that fill them at once fault in a few hundred
        // pages instead of a hundred thousand.
        const size_t rounded = (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
        memory = std::aligned_alloc(hugePageBytes, rounded);
        if (memory)
            madvise(memory, rounded, MADV_HUGEPAGE);
    }
    if (!memory)
        memory = std::malloc(bytes);
    if (!memory)
        throw std::bad_alloc();
    part.arrays.emplace_back(static_cast<unsigned char*>(memory), std::free);
    return reinterpret_cast<SbvhRef*>(memory);
}

void SBVHBuilder::forEachChunk(BuildWorkers* workers, size_t chunks, const std::function<void(size_t)>& task)
{
    if (workers)
        workers->run(chunks, task);
    else
        for (size_t c = 0; c < chunks; ++c)
            task(c);
}

int32_t SBVHBuilder::collectReferences(const std::vector<GeoPrimitive*>& primitives, SbvhRef* refs, Aabb& bounds,
                                       BuildWorkers* workers) const
{
    // Each chunk boxes its primitives into the slots of their own index, a flat one leaving a
    // hole; the holes are then closed in order, so the references keep the primitives' order.
    const size_t n = primitives.size();
    const size_t chunks = (n + size_t(cancelBatch) - 1) / size_t(cancelBatch);
    std::vector<int32_t> keptIn(chunks, 0);
    std::vector<Aabb> boundsOf(chunks);
    forEachChunk(workers, chunks, [&](size_t c) {
        if (builder.isCanceled())
            return;
        const size_t begin = c * size_t(cancelBatch), end = std::min(n, begin + size_t(cancelBatch));
        for (size_t i = begin; i < end; ++i)
        {
            Aabb box;
            primitives[i]->bounds(box);
            // Flat boxes (and NaN) cannot be hit from a box walk; they stay out.
            const bool usable = Bvh::halfArea(box) > 0.0f;
            new (refs + i) SbvhRef{usable ? primitives[i] : nullptr, box, {0, 0, 0}, {0, 0, 0}};
            if (!usable)
                continue;
            Bvh::growBox(boundsOf[c], box);
            ++keptIn[c];
        }
    });
    if (builder.isCanceled())
        return 0;
    int32_t kept = 0;
    for (size_t c = 0; c < chunks; ++c)
    {
        Bvh::growBox(bounds, boundsOf[c]);
        const size_t begin = c * size_t(cancelBatch), end = std::min(n, begin + size_t(cancelBatch));
        if (size_t(kept) == begin && size_t(keptIn[c]) == end - begin)
        {
            kept += keptIn[c];
            continue;
        }
        for (size_t i = begin; i < end; ++i)
            if (refs[i].primitive)
                refs[kept++] = refs[i];
    }
    return kept;
}

void SBVHBuilder::copyRefs(SbvhRef* to, const SbvhRef* from, int32_t count, BuildWorkers* workers)
{
    const size_t chunks = workers ? size_t((count + copyChunk - 1) / copyChunk) : 1;
    if (chunks <= 1)
    {
        std::memmove(to, from, sizeof(SbvhRef) * size_t(std::max(count, 0)));
        return;
    }
    // Callers hand over ranges that do not overlap.
    workers->run(chunks, [&](size_t c) {
        const int32_t begin = int32_t(c) * copyChunk, size = std::min(copyChunk, count - begin);
        std::memcpy(to + begin, from + begin, sizeof(SbvhRef) * size_t(size));
    });
}

void SBVHBuilder::runAlone(Part& top, const SbvhItem& root)
{
    Stack stack{root};
    drain(stack, top, nullptr);
    builder.nodes.assign(top.out.nodes.begin(), top.out.nodes.end());
    builder.indices.assign(top.out.indices.begin(), top.out.indices.end());
    top.out = Bvh::Fragment();
}

void SBVHBuilder::drain(Stack& stack, Part& part, BuildWorkers* workers)
{
    while (!stack.empty())
    {
        const SbvhItem item = stack.back();
        stack.pop_back();
        splitItem(item, part, stack, workers);
        publishProgress(part, false);
    }
    publishProgress(part, true);
}

// The top of the tree on this thread, with the workers binning its large ranges; every non-empty
// range of deferLimit references or fewer is left for the workers to build whole, each into a
// part of its own; then the parts are laid out in the one-thread order.
void SBVHBuilder::runThreaded(Part& top, const SbvhItem& root, BuildWorkers& workers)
{
    const int threadCount = workers.size();
    reportProgress();
    const int32_t deferLimit = std::max(root.count / (threadCount * 16), 64);
    Stack stack{root}, deferred;
    while (!stack.empty() && !builder.isCanceled())
    {
        const SbvhItem item = stack.back();
        stack.pop_back();
        if (item.parent == buildRoot || item.count == 0 || item.count > deferLimit)
        {
            splitItem(item, top, stack, &workers);
            publishProgress(top, true);
            continue;
        }
        top.out.defer(item.parent, item.side, int32_t(deferred.size()));
        deferred.push_back(item);
        deferred.back().parent = fragmentRoot;
    }
    std::vector<Part> parts(deferred.size());
    // The largest first, so that no worker is left with a big one at the end.
    std::vector<size_t> order(deferred.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return deferred[a].count > deferred[b].count; });
    workers.run(
        order.size(),
        [&](size_t i) {
            Stack local{deferred[order[i]]};
            drain(local, parts[order[i]], nullptr);
        },
        [this] { reportProgress(); });
    if (builder.isCanceled())
    {
        DeferredRelease::hand(std::move(parts));
        return;
    }
    std::vector<Bvh::Fragment> fragments;
    fragments.reserve(parts.size());
    for (Part& part : parts)
        fragments.push_back(std::move(part.out));
    Bvh::layOut(top.out, fragments, false, true, Cancelable(builder.cancelFlag), builder.nodes, builder.indices);
    if (builder.isCanceled())
        DeferredRelease::hand(std::move(fragments));
}

void SBVHBuilder::reportProgress() const
{
    if (progress)
        progress(progressData, int32_t(int64_t(placed.load()) * 100 / std::max(total.load(), 1)), "Compiling mesh");
}

// One axis of a range as binning reads it: the plane positions and the scale from a centre to
// its bin.
struct SBVHBuilder::AxisPlanes
{
    int axis;
    float pos[maxBins + 1];
    float tolerance;
    float binScale;
};

bool SBVHBuilder::binRange(const SbvhItem& item, int32_t begin, int32_t end, AxisBins* bins) const
{
    const int32_t c = item.count;
    const int32_t nb = binCountOf(c);
    const float s = c > 0 ? std::min(1.0f, 30.0f / float(c)) : 1.0f;
    AxisPlanes planes[3];
    int usedAxes = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!axisUsed(item.box, axis))
            continue;
        AxisPlanes& axisPlanes = planes[usedAxes++];
        const float e = item.box.max[axis] - item.box.min[axis];
        axisPlanes.axis = axis;
        axisPlanes.tolerance = s * s * e;
        for (int p = 0; p <= nb; ++p)
            axisPlanes.pos[p] = float(p) * e / float(nb) + item.box.min[axis];
        axisPlanes.pos[nb] = item.box.max[axis];
        axisPlanes.binScale = std::min(float(nb) / std::max(e, FLT_MIN), FLT_MAX);
    }
    // One pass over the references for all axes: large ranges are read from memory once, not
    // once an axis.
    for (int32_t r = begin; r < end; ++r)
    {
        if ((r - begin) % binCancelStride == 0 && builder.isCanceled())
            return false;
        SbvhRef& ref = item.first[r];
        for (int u = 0; u < usedAxes; ++u)
            binOnAxis(item, nb, planes[u], ref, bins[planes[u].axis]);
    }
    return true;
}

void SBVHBuilder::binOnAxis(const SbvhItem& item, int32_t nb, const AxisPlanes& planes, SbvhRef& ref, AxisBins& bin)
{
    const int axis = planes.axis;
    const float* pos = planes.pos;
    const float tolerance = planes.tolerance;
    if (ref.startPlane[axis] == -1)
    {
        ++bin.excluded;
        return;
    }
    const float centre = (ref.box.min[axis] + ref.box.max[axis]) * 0.5f;
    const int32_t centreBin = truncatedBin((centre - item.box.min[axis]) * planes.binScale, nb - 1);
    int32_t start = centreBin;
    while (start > 0 && !(pos[start] - tolerance <= ref.box.min[axis]))
        --start;
    int32_t stop = centreBin + 1;
    while (stop < nb && !(pos[stop] + tolerance >= ref.box.max[axis]))
        ++stop;
    // A part clipped away at a plane moves the reference's start or stop there; both parts gone
    // exclude it on the axis. False when excluded.
    const auto binPlanes = [&](const auto& clipAt) {
        for (int32_t p = start + 1; p < stop; ++p)
        {
            auto [lower, upper] = clipAt(pos[p]);
            const bool lowerUnusable = isUnusable(lower), upperUnusable = isUnusable(upper);
            if (lowerUnusable && upperUnusable)
            {
                ref.startPlane[axis] = -1;
                ++bin.excluded;
                return false;
            }
            if (lowerUnusable)
                start = p;
            else if (upperUnusable)
            {
                stop = p;
                break;
            }
            else
            {
                growBy(bin.endBox[p], lower);
                growBy(bin.startBox[p], upper);
            }
        }
        return true;
    };
    if (stop - start >= 2)
    {
        bool kept;
        if (const Float3* corners = ref.primitive->fixedTriangleCorners())
        {
            const TriangleClipper triangle(corners);
            const TriangleClipper::Box clip = TriangleClipper::Box::of(ref.box);
            kept = binPlanes([&](float position) {
                std::pair<TriangleClipper::Box, TriangleClipper::Box> parts;
                triangle.clip(clip, axis, position, parts.first, parts.second);
                return parts;
            });
        }
        else
            kept = binPlanes([&](float position) {
                std::pair<Aabb, Aabb> parts;
                ref.primitive->clippedSplit(ref.box, axis, parts.first, parts.second, position);
                return parts;
            });
        if (!kept)
            return;
    }
    Bvh::growBox(bin.startBox[start], ref.box);
    Bvh::growBox(bin.endBox[stop], ref.box);
    ++bin.startCount[start];
    ++bin.endCount[stop];
    ref.startPlane[axis] = int8_t(start);
    ref.endPlane[axis] = int8_t(stop);
}

// Left side of plane j: references starting below j; right side: those ending above j. Ties
// keep the earlier candidate.
void SBVHBuilder::chooseOnAxis(const SbvhItem& item, int axis, const AxisBins& bins, SplitChoice& best)
{
    const int32_t nb = binCountOf(item.count);
    Aabb rightBoxes[maxBins + 1];
    int32_t rightCounts[maxBins + 1] = {};
    Aabb right;
    int32_t rightCount = 0;
    for (int32_t j = nb; j >= 1; --j)
    {
        Bvh::growBox(right, bins.startBox[j]);
        rightBoxes[j] = right;
        if (j < nb)
            rightCount += bins.endCount[j + 1];
        rightCounts[j] = rightCount;
    }
    Aabb left;
    int32_t leftCount = 0;
    for (int32_t j = 1; j < nb; ++j)
    {
        Bvh::growBox(left, bins.endBox[j - 1]);
        Bvh::growBox(left, bins.endBox[j]);
        leftCount += bins.startCount[j - 1];
        const float cost = (leftCount ? float(leftCount) * Bvh::halfArea(left) : 0.0f)
                           + (rightCounts[j] ? float(rightCounts[j]) * Bvh::halfArea(rightBoxes[j]) : 0.0f);
        if (best.cost > cost)
        {
            best.cost = cost;
            best.axis = axis;
            best.plane = j;
            best.binCount = nb;
            best.left = leftCount;
            best.right = rightCounts[j];
            best.leftBox = left;
            best.rightBox = rightBoxes[j];
        }
    }
}

// The workers bin large ranges in chunks. excluded receives the references excluded on the
// chosen axis. False when the build was cancelled.
bool SBVHBuilder::binsInChunks(const SbvhItem& item, const BuildWorkers* workers)
{
    return workers && item.count >= 2 * binChunk;
}

bool SBVHBuilder::findBestSplit(const SbvhItem& item, SplitChoice& best, int32_t& excluded, BuildWorkers* workers)
{
    AxisBins bins[3];
    if (!binsInChunks(item, workers))
    {
        if (!binRange(item, 0, item.count, bins))
            return false;
    }
    else
    {
        const size_t chunks = size_t((item.count + binChunk - 1) / binChunk);
        chunkBins.assign(3 * chunks, AxisBins());
        workers->run(chunks, [&](size_t c) {
            binRange(item, int32_t(c) * binChunk, std::min(int32_t(c + 1) * binChunk, item.count), &chunkBins[3 * c]);
        });
        if (builder.isCanceled())
            return false;
        for (size_t c = 0; c < chunks; ++c)
            for (int axis = 0; axis < 3; ++axis)
                bins[axis].merge(chunkBins[3 * c + size_t(axis)]);
    }
    for (int axis = 0; axis < 3; ++axis)
        if (axisUsed(item.box, axis))
            chooseOnAxis(item, axis, bins[axis], best);
    excluded = best.axis >= 0 ? bins[best.axis].excluded : 0;
    return true;
}

void SBVHBuilder::splitItem(SbvhItem item, Part& part, Stack& stack, BuildWorkers* workers)
{
    if (builder.isCanceled())
        return;
    SplitChoice choice;
    int32_t excluded = 0;
    if (!findBestSplit(item, choice, excluded, workers))
        return;
    int32_t kept = item.count;
    if (choice.axis >= 0 && excluded > 0)
    {
        const int axis = choice.axis;
        SbvhRef* end = std::stable_partition(item.first, item.first + item.count,
                                             [axis](const SbvhRef& ref) { return ref.startPlane[axis] != -1; });
        kept = int32_t(end - item.first);
    }
    item.count = kept;
    const float nodeArea = Bvh::halfArea(item.box);
    const bool worthSplitting = float(kept) - choice.cost / nodeArea > 2.0f && kept >= 2 && item.depth <= maxLeafDepth
                                && choice.left > 0 && choice.right > 0
                                && !(choice.left == kept && choice.right == kept && item.depth >= straddleDepth);
    if (!worthSplitting && item.parent != buildRoot)
        return makeLeaf(item, part);
    if (choice.axis < 0)
    {
        // A root without any candidate plane (no reference at all, or none binned) keeps
        // everything on its left, so no reference is lost.
        choice.left = kept;
        choice.right = 0;
        choice.leftBox = item.box;
    }
    if (choice.left == 0)
        Log::warning("SBVHBuilder: left element count is zero\n");
    if (choice.right == 0)
        Log::warning("SBVHBuilder: right element count is zero\n");
    // The chunks' bins still describe the references unless excluded ones were moved out.
    const bool binnedInChunks = binsInChunks(item, workers) && excluded == 0;
    if (choice.axis >= 0 && !duplicateAndPartition(item, choice, part, workers, binnedInChunks))
        return;
    const int32_t l = choice.left, r = choice.right;
    const int32_t k = shareCapacity(item.first, l, r, item.capacity, workers);
    const Aabb leftBox = l > 0 ? choice.leftBox : Bvh::zeroBox();
    const Aabb rightBox = r > 0 ? choice.rightBox : Bvh::zeroBox();
    const int32_t m = int32_t(part.out.nodes.size());
    part.out.nodes.push_back(Bvh::innerNode(leftBox, rightBox));
    writeChild(part.out, item.parent, item.side, m * 4);
    stack.push_back({l, k, item.first, leftBox, item.depth + 1, m, 0});
    stack.push_back({r, item.capacity - k, item.first + k, rightBox, item.depth + 1, m, 1});
}

int32_t SBVHBuilder::shareCapacity(SbvhRef* first, int32_t left, int32_t right, int32_t capacity,
                                   BuildWorkers* workers)
{
    const int32_t total = left + right;
    const int32_t k = total > 0 ? int32_t(int64_t(left) * int64_t(capacity) / int64_t(total)) : 0;
    // Only the references that would sit below k move, to just behind the right block; since
    // left <= k, the block moved never overlaps where it goes.
    if (k <= total)
        copyRefs(first + total, first + left, k - left, workers);
    else
        copyRefs(first + k, first + left, right, workers);
    return k;
}

float SBVHBuilder::planePosition(const SbvhItem& item, const SplitChoice& choice)
{
    const int axis = choice.axis;
    const float e = item.box.max[axis] - item.box.min[axis];
    return float(choice.plane) * e / float(choice.binCount) + item.box.min[axis];
}

void SBVHBuilder::splitAtPlane(SbvhRef& ref, int axis, int32_t plane, float position, SbvhRef* duplicate)
{
    Aabb lower, upper;
    ref.primitive->clippedSplit(ref.box, axis, lower, upper, position);
    SbvhRef copy = ref;
    ref.box = lower;
    ref.endPlane[axis] = int8_t(plane);
    copy.box = upper;
    copy.startPlane[axis] = int8_t(plane);
    new (duplicate) SbvhRef(copy);
}

bool SBVHBuilder::duplicateAndPartition(SbvhItem& item, SplitChoice& choice, Part& part, BuildWorkers* workers,
                                        bool binnedInChunks)
{
    const int32_t t = choice.left + choice.right;
    part.addedSincePublish += t - item.count;
    if (t > item.capacity)
    {
        const int32_t size = grownSize(t);
        SbvhRef* grown = allocateRefs(part, size);
        copyRefs(grown, item.first, item.count, workers);
        item.first = grown;
        item.capacity = size;
    }
    if (workers && binnedInChunks)
        return duplicateAndPartitionInChunks(item, choice, *workers);
    const int axis = choice.axis;
    const int32_t j = choice.plane;
    if (t > item.count)
    {
        const float plane = planePosition(item, choice);
        int32_t appended = item.count;
        for (int32_t r = 0; r < item.count && appended < t; ++r)
        {
            if (r % cancelBatch == 0 && builder.isCanceled())
                return false;
            SbvhRef& ref = item.first[r];
            if (!(ref.startPlane[axis] < j && j < ref.endPlane[axis]))
                continue;
            splitAtPlane(ref, axis, j, plane, item.first + appended++);
        }
        item.count = appended;
    }
    // Left side first: two cursors swapping misplaced references.
    int32_t front = 0, back = item.count - 1;
    for (int32_t swaps = 1;; ++swaps)
    {
        if (swaps % cancelBatch == 0 && builder.isCanceled())
            return false;
        while (front <= back && item.first[front].startPlane[axis] < j)
            ++front;
        while (back >= front && !(item.first[back].startPlane[axis] < j))
            --back;
        if (front >= back)
            break;
        std::swap(item.first[front], item.first[back]);
    }
    // The counts come from the walk: they equal the binned ones unless a part clipped away.
    choice.left = front;
    choice.right = item.count - front;
    return true;
}

// The same references in the same order as the one-thread walk above, in chunks: those the
// range was binned in, whose counts say where every chunk's duplicates and misplaced references
// go, so that one pass over the references writes the duplicates and finds the misplaced ones
// and a second swaps these. The two cursors pair the i-th reference of the right side met from the front below L
// (the left side's count) with the i-th of the left side met from the back at or above L; the
// chunks find both lists in order and swap the pairs. Duplicates go behind the range in the
// order of their originals and belong to the right side, past L.
bool SBVHBuilder::duplicateAndPartitionInChunks(SbvhItem& item, SplitChoice& choice, BuildWorkers& workers)
{
    const int axis = choice.axis;
    const int32_t j = choice.plane;
    const int32_t n = item.count;
    const int32_t spare = choice.left + choice.right - n;
    const size_t chunks = size_t((n + binChunk - 1) / binChunk);
    auto rangeOf = [n](size_t c) {
        return std::make_pair(int32_t(c) * binChunk, std::min(int32_t(c + 1) * binChunk, n));
    };
    auto isLeft = [axis, j](const SbvhRef& ref) { return ref.startPlane[axis] < j; };
    auto straddles = [axis, j](const SbvhRef& ref) { return ref.startPlane[axis] < j && j < ref.endPlane[axis]; };
    // Every reference of a chunk starts below j, ends above it, or both: its bins count both
    // sides without another pass over the references.
    std::vector<int32_t> leftIn(chunks, 0), straddlingIn(chunks, 0);
    for (size_t c = 0; c < chunks; ++c)
    {
        const AxisBins& bins = chunkBins[3 * c + size_t(axis)];
        int32_t right = 0;
        for (int32_t p = 0; p < j; ++p)
            leftIn[c] += bins.startCount[p];
        for (int32_t p = j + 1; p <= maxBins; ++p)
            right += bins.endCount[p];
        const auto range = rangeOf(c);
        straddlingIn[c] = leftIn[c] + right - (range.second - range.first);
    }
    const int32_t leftCount = std::accumulate(leftIn.begin(), leftIn.end(), int32_t(0));
    // Per chunk: where its first duplicate goes, and the ranks of its first misplaced
    // reference below L (counted from the front) and at or above L (counted from the back).
    std::vector<int32_t> duplicateRank(chunks), frontRank(chunks), backRank(chunks), backIn(chunks);
    int32_t duplicates = 0, front = 0;
    for (size_t c = 0; c < chunks; ++c)
    {
        const auto range = rangeOf(c);
        duplicateRank[c] = duplicates;
        duplicates += straddlingIn[c];
        int32_t leftBelow = 0;
        if (range.second <= leftCount)
            leftBelow = leftIn[c];
        else if (range.first < leftCount)
            for (int32_t r = range.first; r < leftCount; ++r)
                leftBelow += isLeft(item.first[r]);
        frontRank[c] = front;
        front += std::max(0, std::min(range.second, leftCount) - range.first) - leftBelow;
        backIn[c] = leftIn[c] - leftBelow;
    }
    const int32_t misplaced = front;
    for (size_t c = chunks, back = 0; c-- > 0;)
    {
        backRank[c] = int32_t(back);
        back += size_t(backIn[c]);
    }
    const int32_t made = std::min(duplicates, std::max(spare, 0));
    if (misplacedFront.size() < size_t(misplaced))
    {
        misplacedFront.resize(size_t(misplaced));
        misplacedBack.resize(size_t(misplaced));
    }
    int32_t* frontAt = misplacedFront.data();
    int32_t* backAt = misplacedBack.data();
    const float plane = planePosition(item, choice);
    workers.run(chunks, [&](size_t c) {
        if (builder.isCanceled())
            return;
        const auto range = rangeOf(c);
        int32_t duplicate = duplicateRank[c], frontSlot = frontRank[c], backSlot = backRank[c];
        for (int32_t r = range.first; r < range.second; ++r)
        {
            SbvhRef& ref = item.first[r];
            if (r < leftCount && !isLeft(ref))
                frontAt[size_t(frontSlot++)] = r;
            if (!straddles(ref) || duplicate >= made)
                continue;
            splitAtPlane(ref, axis, j, plane, item.first + n + duplicate++);
        }
        for (int32_t r = range.second; r-- > std::max(range.first, leftCount);)
            if (isLeft(item.first[r]))
                backAt[size_t(backSlot++)] = r;
    });
    if (builder.isCanceled())
        return false;
    const size_t swapChunks = size_t((misplaced + swapChunk - 1) / swapChunk);
    workers.run(swapChunks, [&](size_t c) {
        const int32_t begin = int32_t(c) * swapChunk, end = std::min(begin + swapChunk, misplaced);
        for (int32_t i = begin; i < end; ++i)
            std::swap(item.first[frontAt[size_t(i)]], item.first[backAt[size_t(i)]]);
    });
    item.count = n + made;
    choice.left = leftCount;
    choice.right = item.count - leftCount;
    return true;
}

void SBVHBuilder::writeChild(Bvh::Fragment& out, int32_t parent, int32_t side, int32_t value)
{
    if (parent == buildRoot || parent == fragmentRoot)
        out.rootValue = value;
    else
        out.nodes[size_t(parent)].child[side] = value;
}

void SBVHBuilder::publishProgress(Part& part, bool always)
{
    if (!always && part.placedSincePublish < progressBatch && std::abs(part.addedSincePublish) < progressBatch)
        return;
    if (part.addedSincePublish != 0)
        total += part.addedSincePublish;
    if (part.placedSincePublish != 0)
        placed += part.placedSincePublish;
    part.addedSincePublish = part.placedSincePublish = 0;
}

void SBVHBuilder::makeLeaf(const SbvhItem& item, Part& part)
{
    if (item.count == 0)
    {
        // Without the zero box the reference would read as the leaf at position 0.
        Bvh::VNode& parent = part.out.nodes[size_t(item.parent)];
        parent.child[item.side] = int32_t(Bvh::emptyChild);
        Bvh::setChildBox(parent, item.side, Bvh::zeroBox());
        return;
    }
    Bvh::Fragment& out = part.out;
    part.placedSincePublish += item.count;
    writeChild(out, item.parent, item.side, ~int32_t(out.indices.size()));
    for (int32_t r = 0; r < item.count; ++r)
        out.indices.push_back(item.first[r].primitive->reference());
    out.indices.push_back(Bvh::emptyChild);
}
