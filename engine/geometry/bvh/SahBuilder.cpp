#include "geometry/bvh/SahBuilder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <vector>

#include "geometry/bvh/BuildWorkers.h"
#include "geometry/bvh/BvhFragment.h"

namespace SahBuilder
{
constexpr int binCount = 8;
constexpr float leafCostFactor = 2000.0f;
constexpr float traversalCost = 10.0f;
// Elements above this share of the bounds' half-area go to their own subtree at once.
constexpr float largeShare = 0.333f;
constexpr size_t cancelCheckInterval = 65536;
// The parent of a threaded build's subtree root: its value goes to the fragment's root.
constexpr int32_t fragmentRoot = 0x7FFFFFFE;
// Ranges binned by the workers together come in chunks of this many references.
constexpr size_t binChunk = 4096;

struct SahRef
{
    Aabb box;
    uint32_t inputNumber;
};

// A range of references, the slot its subtree fills, and the box of its node (the parent's
// child box, or the bounds at the root).
struct SahItem
{
    size_t begin, end;
    int32_t parent;
    Aabb box;
};

// The bin of a centre; NaN and values beyond int range saturate instead of being undefined.
int binOf(float centre, float boxMin, float scale)
{
    const float position = std::floor((centre - boxMin) * scale);
    if (!(position > -1e9f))
        return position != position ? 0 : -1000000000;
    return position < 1e9f ? int(position) : 1000000000;
}

float centreOn(const SahRef& ref, int axis) { return (ref.box.min[axis] + ref.box.max[axis]) * 0.5f; }

Float3 extentOf(const Aabb& box) { return {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z}; }

// Axes whose extent is 0 or under a hundredth of the three together take no part.
bool axisUsed(const Aabb& box, int axis)
{
    const Float3 extent = extentOf(box);
    const float e = extent[axis];
    return !(e == 0.0f || extent.x + extent.y + extent.z > 100.0f * e);
}

// The references of a range binned on every used axis of the node box; boxes and counts merge
// exactly, whatever the order of the parts.
struct Bins
{
    Aabb boxes[3][binCount];
    size_t counts[3][binCount] = {};

    void merge(const Bins& other)
    {
        for (int axis = 0; axis < 3; ++axis)
            for (int k = 0; k < binCount; ++k)
            {
                Bvh::growBox(boxes[axis][k], other.boxes[axis][k]);
                counts[axis][k] += other.counts[axis][k];
            }
    }
};

struct Split
{
    int axis = -1;
    int position = 0;
    float scale = 0.0f;
    Aabb left, right;
};

class SahBuildState
{
public:
    SahBuildState(Bvh::Builder& builder, const Aabb* boxes, size_t count)
        : builder(builder), refs(count), scratch(count)
    {
        const float largeArea = largeShare * Bvh::halfArea(builder.bounds);
        size_t front = 0, back = count;
        for (size_t i = 0; i < count; ++i)
        {
            SahRef& slot = Bvh::halfArea(boxes[i]) > largeArea ? refs[--back] : refs[front++];
            slot = {boxes[i], uint32_t(i)};
        }
        smallCount = front;
    }

    void run(int threadCount)
    {
        if (builder.isCanceled())
            return;
        if (threadCount < 2)
            runAlone();
        else
            runThreaded(threadCount);
    }

private:
    using Stack = std::vector<SahItem>;

    bool splitsAtTheRoot() const { return smallCount > 0 && smallCount < refs.size(); }

    void pushInitialItems(Bvh::Fragment& out, Stack& stack)
    {
        const size_t count = refs.size();
        if (splitsAtTheRoot())
        {
            // Large elements meet everything else high up: the root's boxes stay the bounds.
            out.nodes.push_back(Bvh::innerNode(builder.bounds, builder.bounds));
            out.rootValue = 0;
            stack.push_back({0, smallCount, ~0, builder.bounds});
            stack.push_back({smallCount, count, 0, builder.bounds});
        }
        else
            stack.push_back({0, count, Bvh::rootParent, builder.bounds});
    }

    void runAlone()
    {
        Bvh::Fragment out;
        out.nodes.reserve(refs.size());
        out.indices.reserve(refs.size());
        Stack stack;
        pushInitialItems(out, stack);
        drain(stack, out, nullptr);
        builder.nodes.assign(out.nodes.begin(), out.nodes.end());
        builder.indices.assign(out.indices.begin(), out.indices.end());
    }

    void drain(Stack& stack, Bvh::Fragment& out, BuildWorkers* workers)
    {
        while (!stack.empty() && !builder.isCanceled())
        {
            const SahItem item = stack.back();
            stack.pop_back();
            processItem(item, out, stack, workers);
        }
    }

    // The top of the tree on this thread, with the workers binning its large ranges; every range
    // of deferLimit references or fewer is left for the workers to build whole, each into a
    // fragment of its own; then the fragments are laid out in the one-thread order.
    void runThreaded(int threadCount)
    {
        BuildWorkers workers("Sah thread ", threadCount, builder.workerNames);
        // Each level of the top passes over every reference with a wake-up and a merge per job,
        // which costs more than a worker building a subtree whole; no subtree holds more than
        // half of one thread's share, so one large subtree cannot keep the others waiting long.
        const size_t deferLimit = std::max<size_t>(refs.size() / (size_t(threadCount) * 2), 64);
        Bvh::Fragment top;
        Stack stack, deferred;
        pushInitialItems(top, stack);
        while (!stack.empty() && !builder.isCanceled())
        {
            const SahItem item = stack.back();
            stack.pop_back();
            if (item.end - item.begin > deferLimit)
            {
                processItem(item, top, stack, &workers);
                continue;
            }
            const int32_t part = int32_t(deferred.size());
            if (item.parent == Bvh::rootParent)
                top.rootPart = part;
            else
                top.defer(item.parent >= 0 ? item.parent : ~item.parent, item.parent >= 0 ? 0 : 1, part);
            deferred.push_back(item);
        }
        std::vector<Bvh::Fragment> parts(deferred.size());
        // The largest first, so that no worker is left with a big one at the end.
        std::vector<size_t> order(deferred.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return deferred[a].end - deferred[a].begin > deferred[b].end - deferred[b].begin;
        });
        workers.run(order.size(), [&](size_t i) {
            const size_t id = order[i];
            const size_t n = deferred[id].end - deferred[id].begin;
            parts[id].nodes.reserve(n);
            parts[id].indices.reserve(n);
            Stack local{deferred[id]};
            local.back().parent = fragmentRoot;
            drain(local, parts[id], nullptr);
        });
        if (builder.isCanceled())
            return;
        Bvh::layOut(top, parts, splitsAtTheRoot(), false, Cancelable(builder.cancelFlag), builder.nodes,
                    builder.indices);
    }

    // False when the build was cancelled.
    bool binRange(size_t begin, size_t end, const Aabb& nodeBox, Bins& bins) const
    {
        bool used[3];
        float scale[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            used[axis] = axisUsed(nodeBox, axis);
            scale[axis] = float(binCount) / (nodeBox.max[axis] - nodeBox.min[axis]);
        }
        for (size_t i = begin; i < end; ++i)
        {
            if ((end - i) % cancelCheckInterval == 0 && builder.isCanceled())
                return false;
            for (int axis = 0; axis < 3; ++axis)
            {
                if (!used[axis])
                    continue;
                const int bin = std::clamp(binOf(centreOn(refs[i], axis), nodeBox.min[axis], scale[axis]), 0, binCount - 1);
                Bvh::growBox(bins.boxes[axis][bin], refs[i].box);
                ++bins.counts[axis][bin];
            }
        }
        return true;
    }

    // The workers bin large ranges in chunks; false when the build was cancelled.
    bool binItem(const SahItem& item, Bins& bins, BuildWorkers* workers) const
    {
        const size_t n = item.end - item.begin;
        if (!workers || n < 2 * binChunk)
            return binRange(item.begin, item.end, item.box, bins);
        const size_t chunks = (n + binChunk - 1) / binChunk;
        std::vector<Bins> partial(chunks);
        std::atomic<bool> cancelled{false};
        workers->run(chunks, [&](size_t c) {
            const size_t begin = item.begin + c * binChunk;
            if (!binRange(begin, std::min(begin + binChunk, item.end), item.box, partial[c]))
                cancelled = true;
        });
        for (const Bins& part : partial)
            bins.merge(part);
        return !cancelled && !builder.isCanceled();
    }

    // The cheapest binned split with both sides occupied, if any is cheaper than a leaf; ties keep
    // the earlier candidate (x before y before z, the smaller position first).
    Split chooseSplit(const SahItem& item, const Bins& bins) const
    {
        const size_t n = item.end - item.begin;
        float bestCost = Bvh::halfArea(item.box) * leafCostFactor * float(n) * float(n);
        Split best;
        for (int axis = 0; axis < 3; ++axis)
        {
            if (!axisUsed(item.box, axis))
                continue;
            const Aabb* binBoxes = bins.boxes[axis];
            const size_t* binCounts = bins.counts[axis];
            // Right sides accumulated from the top so every split position costs one step.
            Aabb rightBoxes[binCount];
            size_t rightCounts[binCount];
            Aabb right;
            size_t rightCount = 0;
            for (int k = binCount - 1; k > 0; --k)
            {
                Bvh::growBox(right, binBoxes[k]);
                rightCount += binCounts[k];
                rightBoxes[k] = right;
                rightCounts[k] = rightCount;
            }
            Aabb left;
            size_t leftCount = 0;
            for (int k = 0; k < binCount - 1; ++k)
            {
                Bvh::growBox(left, binBoxes[k]);
                leftCount += binCounts[k];
                const float leftArea = leftCount ? Bvh::halfArea(left) : 0.0f;
                const float rightArea = rightCounts[k + 1] ? Bvh::halfArea(rightBoxes[k + 1]) : 0.0f;
                const float cost = leafCostFactor * (float(leftCount) * leftArea + float(rightCounts[k + 1]) * rightArea)
                                   + traversalCost;
                if (bestCost > cost && leftCount > 0 && rightCounts[k + 1] > 0)
                {
                    bestCost = cost;
                    best.axis = axis;
                    best.position = k;
                    best.scale = float(binCount) / (item.box.max[axis] - item.box.min[axis]);
                    // The bins' unions are exactly the unions of the references on either side.
                    best.left = left;
                    best.right = rightBoxes[k + 1];
                }
            }
        }
        return best;
    }

    bool goesRight(const SahRef& ref, const SahItem& item, const Split& split) const
    {
        return binOf(centreOn(ref, split.axis), item.box.min[split.axis], split.scale) > split.position;
    }

    // Moves the references right of the split behind those left of it, both sides keeping their
    // order, so that a threaded and a one-thread build lay out the same tree; returns the end of
    // the left part. Ranges stay inside scratch's part of [begin, end), which no other task of a
    // threaded build touches.
    size_t partition(const SahItem& item, const Split& split, BuildWorkers* workers)
    {
        if (workers && item.end - item.begin >= 2 * binChunk)
            return partitionTogether(item, split, *workers);
        size_t left = item.begin, right = item.begin;
        for (size_t i = item.begin; i < item.end; ++i)
        {
            if (goesRight(refs[i], item, split))
                scratch[right++] = refs[i];
            else
                refs[left++] = refs[i];
        }
        std::copy(scratch.begin() + ptrdiff_t(item.begin), scratch.begin() + ptrdiff_t(right),
                  refs.begin() + ptrdiff_t(left));
        return left;
    }

    // The same partition by the workers: each chunk counts its left references, then writes both
    // sides at the places the counts before it give, and the result is copied back.
    size_t partitionTogether(const SahItem& item, const Split& split, BuildWorkers& workers)
    {
        const size_t n = item.end - item.begin;
        const size_t chunks = (n + binChunk - 1) / binChunk;
        std::vector<size_t> lefts(chunks);
        auto chunkBegin = [&](size_t c) { return item.begin + c * binChunk; };
        auto chunkEnd = [&](size_t c) { return std::min(chunkBegin(c) + binChunk, item.end); };
        workers.run(chunks, [&](size_t c) {
            size_t count = 0;
            for (size_t i = chunkBegin(c); i < chunkEnd(c); ++i)
                count += goesRight(refs[i], item, split) ? 0 : 1;
            lefts[c] = count;
        });
        std::vector<size_t> leftStart(chunks), rightStart(chunks);
        size_t leftTotal = 0;
        for (size_t c = 0; c < chunks; ++c)
        {
            leftStart[c] = leftTotal;
            leftTotal += lefts[c];
        }
        for (size_t c = 0, rights = 0; c < chunks; ++c)
        {
            rightStart[c] = leftTotal + rights;
            rights += (chunkEnd(c) - chunkBegin(c)) - lefts[c];
        }
        workers.run(chunks, [&](size_t c) {
            size_t left = item.begin + leftStart[c], right = item.begin + rightStart[c];
            for (size_t i = chunkBegin(c); i < chunkEnd(c); ++i)
                scratch[goesRight(refs[i], item, split) ? right++ : left++] = refs[i];
        });
        workers.run(chunks, [&](size_t c) {
            std::copy(scratch.begin() + ptrdiff_t(chunkBegin(c)), scratch.begin() + ptrdiff_t(chunkEnd(c)),
                      refs.begin() + ptrdiff_t(chunkBegin(c)));
        });
        return item.begin + leftTotal;
    }

    size_t medianSplit(const SahItem& item)
    {
        int axis = 0;
        const Float3 extent = extentOf(item.box);
        if (extent.y > extent[axis])
            axis = 1;
        if (extent.z > extent[axis])
            axis = 2;
        const size_t mid = item.begin + (item.end - item.begin) / 2;
        std::nth_element(refs.begin() + ptrdiff_t(item.begin), refs.begin() + ptrdiff_t(mid),
                         refs.begin() + ptrdiff_t(item.end), [axis](const SahRef& a, const SahRef& b) {
                             return a.box.min[axis] + a.box.max[axis] < b.box.min[axis] + b.box.max[axis];
                         });
        return mid;
    }

    void processItem(const SahItem& item, Bvh::Fragment& out, Stack& stack, BuildWorkers* workers)
    {
        const size_t n = item.end - item.begin;
        if (n <= size_t(std::max(builder.minLeafSize, 0)))
            return makeLeaf(item, out);
        Bins bins;
        if (!binItem(item, bins, workers))
            return;
        Split split = chooseSplit(item, bins);
        size_t middle = item.begin;
        if (split.axis >= 0)
        {
            middle = partition(item, split, workers);
            if (middle == item.begin || middle == item.end)
                split.axis = -1;
        }
        if (split.axis < 0)
        {
            if (n <= size_t(std::max(builder.maxLeafSize, 0)))
                return makeLeaf(item, out);
            middle = medianSplit(item);
            split.left = unionOf(item.begin, middle);
            split.right = unionOf(middle, item.end);
        }
        const int32_t k = int32_t(out.nodes.size());
        out.nodes.push_back(Bvh::innerNode(split.left, split.right));
        stack.push_back({item.begin, middle, k, split.left});
        stack.push_back({middle, item.end, ~k, split.right});
        writeParent(out, item.parent, k * 4);
    }

    Aabb unionOf(size_t begin, size_t end) const
    {
        Aabb box;
        for (size_t i = begin; i < end; ++i)
            Bvh::growBox(box, refs[i].box);
        return box;
    }

    void makeLeaf(const SahItem& item, Bvh::Fragment& out)
    {
        const int32_t value = ~int32_t(out.indices.size());
        for (size_t i = item.begin; i < item.end; ++i)
            out.indices.push_back(refs[i].inputNumber);
        if (item.end > item.begin)
            out.indices.back() = ~out.indices.back();
        writeParent(out, item.parent, value);
    }

    static void writeParent(Bvh::Fragment& out, int32_t parent, int32_t value)
    {
        if (parent == Bvh::rootParent || parent == fragmentRoot)
            out.rootValue = value;
        else if (parent >= 0)
            out.nodes[size_t(parent)].child[0] = value;
        else
            out.nodes[size_t(~parent)].child[1] = value;
    }

    Bvh::Builder& builder;
    std::vector<SahRef> refs;
    // Room for one side of a partition, at the places of the range being partitioned.
    std::vector<SahRef> scratch;
    size_t smallCount = 0;
};

void run(Bvh::Builder& builder, const Aabb* boxes, size_t count, int threadCount)
{
    SahBuildState state(builder, boxes, count);
    state.run(threadCount);
}
} // namespace SahBuilder
