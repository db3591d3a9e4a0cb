#include "geometry/bvh/SBVHBuilder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <type_traits>

#include "base/Log.h"
#include "geometry/DeferredRelease.h"
#include "geometry/bvh/BuildWorkers.h"
#include "geometry/primitives/GeoPrimitive.h"

namespace sbvhBuilderDetail
{
constexpr int maxBins = 16;
constexpr int32_t maxLeafDepth = 24;
// Past this depth a range whose every reference straddles the plane stops splitting.
constexpr int32_t straddleDepth = 9;
// Ranges binned by the workers together come in chunks of this many references.
constexpr int32_t binChunk = 2048;
// References boxed, clipped or partitioned between two looks at the cancel byte: a loaded machine
// takes a few milliseconds over them (the first pass over a mesh's references touches their
// fresh pages).
constexpr int32_t cancelBatch = 1 << 14;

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
    int32_t kept = 0;
    Aabb bounds;
    for (size_t i = 0; i < primitives.size(); ++i)
    {
        if (i % cancelBatch == 0 && builder.isCanceled())
            break;
        GeoPrimitive* primitive = primitives[i];
        Aabb box;
        primitive->bounds(box);
        // Flat boxes (and NaN) cannot be hit from a box walk; they stay out.
        if (!(Bvh::halfArea(box) > 0.0f) || kept >= size)
            continue;
        new (refs + kept++) SbvhRef{primitive, box, {0, 0, 0}, {0, 0, 0}};
        Bvh::growBox(bounds, box);
    }
    builder.bounds = bounds;
    const SbvhItem root{kept, size, refs, bounds, 1, buildRoot, 0};
    const int workers = std::min(Bvh::Builder::splitThreadCount(primitives.size()), int(builder.threadLimit));
    if (workers <= 1 && !builder.isCanceled())
        runAlone(top, root);
    else if (!builder.isCanceled())
        runThreaded(top, root, workers);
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
    part.arrays.emplace_back(new unsigned char[sizeof(SbvhRef) * size_t(std::max(size, 1))]);
    return reinterpret_cast<SbvhRef*>(part.arrays.back().get());
}

void SBVHBuilder::runAlone(Part& top, const SbvhItem& root)
{
    Stack stack{root};
    drain(stack, top, nullptr);
    builder.nodes = std::move(top.out.nodes);
    builder.indices = std::move(top.out.indices);
}

void SBVHBuilder::drain(Stack& stack, Part& part, BuildWorkers* workers)
{
    while (!stack.empty())
    {
        const SbvhItem item = stack.back();
        stack.pop_back();
        splitItem(item, part, stack, workers);
    }
}

// The top of the tree on this thread, with the workers binning its large ranges; every non-empty
// range of deferLimit references or fewer is left for the workers to build whole, each into a
// part of its own; then the parts are laid out in the one-thread order.
void SBVHBuilder::runThreaded(Part& top, const SbvhItem& root, int threadCount)
{
    BuildWorkers workers("BVH thread ", threadCount, builder.workerNames);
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

bool SBVHBuilder::binRange(const SbvhItem& item, int32_t begin, int32_t end, AxisBins* bins) const
{
    const int32_t c = item.count;
    const int32_t nb = binCountOf(c);
    const float s = c > 0 ? std::min(1.0f, 30.0f / float(c)) : 1.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!axisUsed(item.box, axis))
            continue;
        AxisBins& bin = bins[axis];
        const float e = item.box.max[axis] - item.box.min[axis];
        const float tolerance = s * s * e;
        float pos[maxBins + 1];
        for (int p = 0; p <= nb; ++p)
            pos[p] = float(p) * e / float(nb) + item.box.min[axis];
        pos[nb] = item.box.max[axis];
        const float binScale = std::min(float(nb) / std::max(e, FLT_MIN), FLT_MAX);
        for (int32_t r = begin; r < end; ++r)
        {
            if (builder.isCanceled())
                return false;
            SbvhRef& ref = item.first[r];
            if (ref.startPlane[axis] == -1)
            {
                ++bin.excluded;
                continue;
            }
            const float centre = (ref.box.min[axis] + ref.box.max[axis]) * 0.5f;
            const int32_t centreBin = truncatedBin((centre - item.box.min[axis]) * binScale, nb - 1);
            int32_t start = centreBin;
            while (start > 0 && !(pos[start] - tolerance <= ref.box.min[axis]))
                --start;
            int32_t stop = centreBin + 1;
            while (stop < nb && !(pos[stop] + tolerance >= ref.box.max[axis]))
                ++stop;
            bool excluded = false;
            const bool straddles = stop - start >= 2;
            for (int32_t p = start + 1; straddles && p < stop; ++p)
            {
                Aabb lower, upper;
                ref.primitive->clippedSplit(ref.box, axis, lower, upper, pos[p]);
                const bool lowerUnusable = Bvh::isUnusableBox(lower), upperUnusable = Bvh::isUnusableBox(upper);
                if (lowerUnusable && upperUnusable)
                {
                    excluded = true;
                    break;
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
                    Bvh::growBox(bin.endBox[p], lower);
                    Bvh::growBox(bin.startBox[p], upper);
                }
            }
            if (excluded)
            {
                ref.startPlane[axis] = -1;
                ++bin.excluded;
                continue;
            }
            Bvh::growBox(bin.startBox[start], ref.box);
            Bvh::growBox(bin.endBox[stop], ref.box);
            ++bin.startCount[start];
            ++bin.endCount[stop];
            ref.startPlane[axis] = start;
            ref.endPlane[axis] = stop;
        }
    }
    return true;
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
bool SBVHBuilder::findBestSplit(const SbvhItem& item, SplitChoice& best, int32_t& excluded, BuildWorkers* workers)
{
    AxisBins bins[3];
    if (!workers || item.count < 2 * binChunk)
    {
        if (!binRange(item, 0, item.count, bins))
            return false;
    }
    else
    {
        const size_t chunks = size_t((item.count + binChunk - 1) / binChunk);
        std::vector<AxisBins> partial(3 * chunks);
        workers->run(chunks, [&](size_t c) {
            binRange(item, int32_t(c) * binChunk, std::min(int32_t(c + 1) * binChunk, item.count), &partial[3 * c]);
        });
        if (builder.isCanceled())
            return false;
        for (size_t c = 0; c < chunks; ++c)
            for (int axis = 0; axis < 3; ++axis)
                bins[axis].merge(partial[3 * c + size_t(axis)]);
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
        return makeLeaf(item, part.out);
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
    if (choice.axis >= 0 && !duplicateAndPartition(item, choice, part))
        return;
    const int32_t l = choice.left, r = choice.right;
    const int32_t k = shareCapacity(item.first, l, r, item.capacity);
    const Aabb leftBox = l > 0 ? choice.leftBox : Bvh::zeroBox();
    const Aabb rightBox = r > 0 ? choice.rightBox : Bvh::zeroBox();
    const int32_t m = int32_t(part.out.nodes.size());
    part.out.nodes.push_back(Bvh::innerNode(leftBox, rightBox));
    writeChild(part.out, item.parent, item.side, m * 4);
    stack.push_back({l, k, item.first, leftBox, item.depth + 1, m, 0});
    stack.push_back({r, item.capacity - k, item.first + k, rightBox, item.depth + 1, m, 1});
}

int32_t SBVHBuilder::shareCapacity(SbvhRef* first, int32_t left, int32_t right, int32_t capacity)
{
    const int32_t total = left + right;
    const int32_t k = total > 0 ? int32_t(int64_t(left) * int64_t(capacity) / int64_t(total)) : 0;
    // Only the references that would sit below k move, to just behind the right block.
    if (k <= total)
        std::memmove(first + total, first + left, sizeof(SbvhRef) * size_t(k - left));
    else
        std::memmove(first + k, first + left, sizeof(SbvhRef) * size_t(right));
    return k;
}

bool SBVHBuilder::duplicateAndPartition(SbvhItem& item, SplitChoice& choice, Part& part)
{
    const int axis = choice.axis;
    const int32_t j = choice.plane;
    const int32_t t = choice.left + choice.right;
    total += t - item.count;
    if (t > item.capacity)
    {
        const int32_t size = grownSize(t);
        SbvhRef* grown = allocateRefs(part, size);
        std::uninitialized_copy(item.first, item.first + item.count, grown);
        item.first = grown;
        item.capacity = size;
    }
    if (t > item.count)
    {
        const float e = item.box.max[axis] - item.box.min[axis];
        const float plane = float(j) * e / float(choice.binCount) + item.box.min[axis];
        int32_t appended = item.count;
        for (int32_t r = 0; r < item.count && appended < t; ++r)
        {
            if (r % cancelBatch == 0 && builder.isCanceled())
                return false;
            SbvhRef& ref = item.first[r];
            if (!(ref.startPlane[axis] < j && j < ref.endPlane[axis]))
                continue;
            Aabb lower, upper;
            ref.primitive->clippedSplit(ref.box, axis, lower, upper, plane);
            SbvhRef copy = ref;
            ref.box = lower;
            ref.endPlane[axis] = j;
            copy.box = upper;
            copy.startPlane[axis] = j;
            new (item.first + appended++) SbvhRef(copy);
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

void SBVHBuilder::writeChild(Bvh::Fragment& out, int32_t parent, int32_t side, int32_t value)
{
    if (parent == buildRoot || parent == fragmentRoot)
        out.rootValue = value;
    else
        out.nodes[size_t(parent)].child[side] = value;
}

void SBVHBuilder::makeLeaf(const SbvhItem& item, Bvh::Fragment& out)
{
    if (item.count == 0)
    {
        // Without the zero box the reference would read as the leaf at position 0.
        Bvh::VNode& parent = out.nodes[size_t(item.parent)];
        parent.child[item.side] = int32_t(Bvh::emptyChild);
        Bvh::setChildBox(parent, item.side, Bvh::zeroBox());
        return;
    }
    placed += item.count;
    writeChild(out, item.parent, item.side, ~int32_t(out.indices.size()));
    for (int32_t r = 0; r < item.count; ++r)
        out.indices.push_back(item.first[r].primitive->reference());
    out.indices.push_back(Bvh::emptyChild);
}
