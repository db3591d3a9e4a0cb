#include "geometry/bvh/SBVHBuilder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/Log.h"
#include "geometry/primitives/GeoPrimitive.h"

namespace sbvhBuilderDetail
{
constexpr int maxBins = 16;
constexpr int32_t maxLeafDepth = 24;
// Past this depth a range whose every reference straddles the plane stops splitting.
constexpr int32_t straddleDepth = 9;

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

SBVHBuilder::BVHThread::BVHThread(SBVHBuilder& owner, int number)
    : juce::Thread("BVH thread " + juce::String(number)), owner(owner)
{
}

SBVHBuilder::BVHThread::~BVHThread()
{
    stopThread(-1);
}

void SBVHBuilder::BVHThread::run()
{
    {
        const juce::ScopedLock hold(owner.stackLock);
        owner.builder.workerNames.push_back(getThreadName().toStdString());
    }
    while (!threadShouldExit())
        if (!owner.processNextItem())
            wait(1000);
}

SBVHBuilder::SBVHBuilder(Bvh::Builder& builder, const std::vector<GeoPrimitive*>& primitives,
                         Bvh::ProgressCallback progress, uint64_t progressData)
    : builder(builder), progress(progress), progressData(progressData)
{
    const int32_t n = int32_t(primitives.size());
    total = n;
    const int32_t size = grownSize(n);
    SbvhRef* refs = allocateRefs(size);
    int32_t kept = 0;
    Aabb bounds;
    for (GeoPrimitive* primitive : primitives)
    {
        Aabb box;
        primitive->bounds(box);
        // Flat boxes (and NaN) cannot be hit from a box walk; they stay out.
        if (!(Bvh::halfArea(box) > 0.0f) || kept >= size)
            continue;
        refs[kept++] = {primitive, box, {0, 0, 0}, {0, 0, 0}};
        Bvh::growBox(bounds, box);
    }
    builder.bounds = bounds;
    const SbvhItem root{kept, size, refs, bounds, 1, -1, 0};
    const int workers = std::min(Bvh::Builder::splitThreadCount(primitives.size()), int(builder.threadLimit));
    if (workers <= 1)
    {
        pushItem(root);
        while (processNextItem())
        {
        }
    }
    else
        runWorkers(workers, root);
    arrays.clear();
}

SBVHBuilder::~SBVHBuilder() = default;

SBVHBuilder::SbvhRef* SBVHBuilder::allocateRefs(int32_t size)
{
    auto array = std::make_unique<SbvhRef[]>(size_t(std::max(size, 1)));
    SbvhRef* refs = array.get();
    const juce::ScopedLock hold(stackLock);
    arrays.push_back(std::move(array));
    return refs;
}

void SBVHBuilder::runWorkers(int workers, const SbvhItem& root)
{
    threadCount = workers;
    for (int i = 0; i < workers; ++i)
        threads.push_back(std::make_unique<BVHThread>(*this, i));
    for (auto& thread : threads)
        thread->startThread();
    pushItem(root);
    while (threads[0]->isThreadRunning())
    {
        if (progress)
            progress(progressData, int32_t(int64_t(placed.load()) * 100 / std::max(total.load(), 1)), "Compiling mesh");
        threads[0]->waitForThreadToExit(300);
        if (builder.isCanceled())
        {
            tellAllToExit();
            break;
        }
    }
    for (size_t i = 1; i < threads.size(); ++i)
        threads[i]->waitForThreadToExit(-1);
    threads.clear();
}

void SBVHBuilder::wakeAll()
{
    for (auto& thread : threads)
        thread->notify();
}

void SBVHBuilder::tellAllToExit()
{
    for (auto& thread : threads)
        thread->signalThreadShouldExit();
    wakeAll();
}

void SBVHBuilder::pushItem(const SbvhItem& item)
{
    {
        const juce::ScopedLock hold(stackLock);
        stack.push_back(item);
        ++pending;
    }
    wakeAll();
}

bool SBVHBuilder::processNextItem()
{
    SbvhItem item;
    {
        const juce::ScopedLock hold(stackLock);
        if (stack.empty())
            return false;
        item = stack.back();
        stack.pop_back();
    }
    splitItem(item);
    bool finished;
    {
        const juce::ScopedLock hold(stackLock);
        finished = --pending == 0;
    }
    if (finished)
        tellAllToExit();
    return true;
}

bool SBVHBuilder::binAxis(const SbvhItem& item, int axis, SplitChoice& best)
{
    const int32_t c = item.count;
    const int32_t nb = std::max(c, 1) <= 8 ? 2 * std::max(c, 1) : maxBins;
    const float s = c > 0 ? std::min(1.0f, 30.0f / float(c)) : 1.0f;
    const float tolerance = s * s * (item.box.max[axis] - item.box.min[axis]);
    const float e = item.box.max[axis] - item.box.min[axis];
    float pos[maxBins + 1];
    for (int p = 0; p <= nb; ++p)
        pos[p] = float(p) * e / float(nb) + item.box.min[axis];
    pos[nb] = item.box.max[axis];
    Aabb startBox[maxBins + 1], endBox[maxBins + 1];
    int32_t startCount[maxBins + 1] = {}, endCount[maxBins + 1] = {};
    const float binScale = std::min(float(nb) / std::max(e, FLT_MIN), FLT_MAX);
    for (int32_t r = 0; r < c; ++r)
    {
        if (builder.isCanceled())
            return false;
        SbvhRef& ref = item.first[r];
        if (ref.startPlane[axis] == -1)
            continue;
        const float centre = (ref.box.min[axis] + ref.box.max[axis]) * 0.5f;
        const int32_t bin = truncatedBin((centre - item.box.min[axis]) * binScale, nb - 1);
        int32_t start = bin;
        while (start > 0 && !(pos[start] - tolerance <= ref.box.min[axis]))
            --start;
        int32_t end = bin + 1;
        while (end < nb && !(pos[end] + tolerance >= ref.box.max[axis]))
            ++end;
        bool excluded = false;
        if (end - start >= 2)
        {
            for (int32_t p = start + 1; p < end; ++p)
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
                    end = p;
                    break;
                }
                else
                {
                    Bvh::growBox(endBox[p], lower);
                    Bvh::growBox(startBox[p], upper);
                }
            }
        }
        if (excluded)
        {
            ref.startPlane[axis] = -1;
            continue;
        }
        Bvh::growBox(startBox[start], ref.box);
        Bvh::growBox(endBox[end], ref.box);
        ++startCount[start];
        ++endCount[end];
        ref.startPlane[axis] = start;
        ref.endPlane[axis] = end;
    }
    // Left side of plane j: references starting below j; right side: those ending above j.
    Aabb rightBoxes[maxBins + 1];
    int32_t rightCounts[maxBins + 1] = {};
    Aabb right;
    int32_t rightCount = 0;
    for (int32_t j = nb; j >= 1; --j)
    {
        Bvh::growBox(right, startBox[j]);
        rightBoxes[j] = right;
        if (j < nb)
            rightCount += endCount[j + 1];
        rightCounts[j] = rightCount;
    }
    Aabb left;
    int32_t leftCount = 0;
    for (int32_t j = 1; j < nb; ++j)
    {
        Bvh::growBox(left, endBox[j - 1]);
        Bvh::growBox(left, endBox[j]);
        leftCount += startCount[j - 1];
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
    return true;
}

bool SBVHBuilder::findBestSplit(const SbvhItem& item, SplitChoice& best)
{
    const Float3 extent = {item.box.max.x - item.box.min.x, item.box.max.y - item.box.min.y,
                           item.box.max.z - item.box.min.z};
    const float largest = std::max(extent.x, std::max(extent.y, extent.z));
    for (int axis = 0; axis < 3; ++axis)
    {
        if (0.01f * largest > extent[axis] || !(extent[axis] >= 0.0f))
            continue;
        if (!binAxis(item, axis, best))
            return false;
    }
    return true;
}

void SBVHBuilder::splitItem(SbvhItem item)
{
    if (builder.isCanceled())
        return;
    SplitChoice choice;
    if (!findBestSplit(item, choice))
        return;
    int32_t kept = item.count;
    if (choice.axis >= 0)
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
    if (!worthSplitting && item.parent != -1)
        return makeLeaf(item);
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
    if (choice.axis >= 0)
        duplicateAndPartition(item, choice);
    const int32_t l = choice.left, r = choice.right;
    const int32_t k = shareCapacity(item.first, l, r, item.capacity);
    const Aabb leftBox = l > 0 ? choice.leftBox : Bvh::zeroBox();
    const Aabb rightBox = r > 0 ? choice.rightBox : Bvh::zeroBox();
    int32_t m;
    {
        const juce::ScopedLock hold(nodeLock);
        m = int32_t(builder.nodes.size());
        if (item.parent != -1)
            builder.nodes[size_t(item.parent)].child[item.side] = m * 4;
        builder.nodes.push_back(Bvh::innerNode(leftBox, rightBox));
    }
    pushItem({l, k, item.first, leftBox, item.depth + 1, m, 0});
    pushItem({r, item.capacity - k, item.first + k, rightBox, item.depth + 1, m, 1});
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

void SBVHBuilder::duplicateAndPartition(SbvhItem& item, SplitChoice& choice)
{
    const int axis = choice.axis;
    const int32_t j = choice.plane;
    const int32_t t = choice.left + choice.right;
    total += t - item.count;
    if (t > item.capacity)
    {
        const int32_t size = grownSize(t);
        SbvhRef* grown = allocateRefs(size);
        std::copy(item.first, item.first + item.count, grown);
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
            item.first[appended++] = copy;
        }
        item.count = appended;
    }
    // Left side first: two cursors swapping misplaced references.
    int32_t front = 0, back = item.count - 1;
    while (true)
    {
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
}

void SBVHBuilder::makeLeaf(const SbvhItem& item)
{
    const juce::ScopedLock hold(nodeLock);
    Bvh::VNode& parent = builder.nodes[size_t(item.parent)];
    if (item.count == 0)
    {
        // Without the zero box the reference would read as the leaf at position 0.
        parent.child[item.side] = int32_t(Bvh::emptyChild);
        Bvh::setChildBox(parent, item.side, Bvh::zeroBox());
        return;
    }
    placed += item.count;
    parent.child[item.side] = ~int32_t(builder.indices.size());
    for (int32_t r = 0; r < item.count; ++r)
        builder.indices.push_back(item.first[r].primitive->reference());
    builder.indices.push_back(Bvh::emptyChild);
}
