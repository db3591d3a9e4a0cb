#include "geometry/bvh/SahBuilder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

namespace SahBuilder
{
constexpr int binCount = 8;
constexpr float leafCostFactor = 2000.0f;
constexpr float traversalCost = 10.0f;
// Elements above this share of the bounds' half-area go to their own subtree at once.
constexpr float largeShare = 0.333f;
constexpr size_t cancelCheckInterval = 65536;

struct SahRef
{
    Aabb box;
    uint32_t inputNumber;
};

struct SahItem
{
    size_t begin, end;
    int32_t parent;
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

class SahBuildState
{
public:
    SahBuildState(Bvh::Builder& builder, const Aabb* boxes, size_t count) : builder(builder), refs(count)
    {
        builder.indices.reserve(count);
        builder.nodes.reserve(count);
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
        pushInitialItems();
        if (threadCount < 2)
        {
            while (!stack.empty() && !builder.isCanceled())
            {
                const SahItem item = stack.back();
                stack.pop_back();
                processItem(item);
            }
            return;
        }
        runWorkers(threadCount);
    }

    // Pops and processes items until the build is over; the body of every worker.
    void workerLoop(juce::Thread& thread)
    {
        {
            const juce::ScopedLock hold(lock);
            builder.workerNames.push_back(thread.getThreadName().toStdString());
        }
        while (!stop.load())
        {
            SahItem item{0, 0, 0};
            bool found = false;
            {
                const juce::ScopedLock hold(lock);
                if (!stack.empty())
                {
                    item = stack.back();
                    stack.pop_back();
                    ++inProgress;
                    found = true;
                }
            }
            if (!found)
            {
                thread.wait(1000);
                continue;
            }
            processItem(item);
            const juce::ScopedLock hold(lock);
            --inProgress;
            if (inProgress == 0 && stack.empty())
            {
                stop.store(true);
                wakeAll();
            }
        }
    }

private:
    class SahThread : public juce::Thread
    {
    public:
        SahThread(SahBuildState& state, int number) : juce::Thread("Sah thread " + juce::String(number)), state(state) {}
        ~SahThread() override { stopThread(-1); }
        void run() override { state.workerLoop(*this); }

    private:
        SahBuildState& state;
    };

    void pushInitialItems()
    {
        const size_t count = refs.size();
        if (smallCount > 0 && smallCount < count)
        {
            // Large elements meet everything else high up: the root's boxes stay the bounds.
            builder.nodes.push_back(Bvh::innerNode(builder.bounds, builder.bounds));
            stack.push_back({0, smallCount, ~0});
            stack.push_back({smallCount, count, 0});
        }
        else
            stack.push_back({0, count, Bvh::rootParent});
    }

    void runWorkers(int threadCount)
    {
        {
            const juce::ScopedLock hold(lock);
            stop.store(builder.isCanceled());
            for (int i = 0; i < threadCount; ++i)
                threads.push_back(std::make_unique<SahThread>(*this, i));
            for (auto& thread : threads)
                thread->startThread();
        }
        while (threads[0]->isThreadRunning())
        {
            threads[0]->waitForThreadToExit(300);
            if (builder.isCanceled())
            {
                stop.store(true);
                wakeAll();
            }
        }
        for (size_t i = 1; i < threads.size(); ++i)
            threads[i]->waitForThreadToExit(-1);
        threads.clear();
    }

    void wakeAll()
    {
        for (auto& thread : threads)
            thread->notify();
    }

    Aabb nodeBoxOf(int32_t parent)
    {
        if (parent == Bvh::rootParent)
            return builder.bounds;
        const juce::ScopedLock hold(lock);
        return parent >= 0 ? Bvh::childBox(builder.nodes[size_t(parent)], 0)
                           : Bvh::childBox(builder.nodes[size_t(~parent)], 1);
    }

    struct Split
    {
        int axis = -1;
        int position = 0;
        float scale = 0.0f;
    };

    // The best binned split of the range, or axis -1; false when the build was cancelled.
    bool findSplit(const SahItem& item, const Aabb& nodeBox, Split& best)
    {
        const size_t n = item.end - item.begin;
        float bestCost = Bvh::halfArea(nodeBox) * leafCostFactor * float(n) * float(n);
        const Float3 extent = {nodeBox.max.x - nodeBox.min.x, nodeBox.max.y - nodeBox.min.y,
                               nodeBox.max.z - nodeBox.min.z};
        const float extentSum = extent.x + extent.y + extent.z;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float e = extent[axis];
            if (e == 0.0f || extentSum > 100.0f * e)
                continue;
            Aabb binBoxes[binCount];
            size_t binCounts[binCount] = {};
            const float scale = float(binCount) / e;
            for (size_t i = item.begin; i < item.end; ++i)
            {
                if ((item.end - i) % cancelCheckInterval == 0 && builder.isCanceled())
                    return false;
                const int bin = std::clamp(binOf(centreOn(refs[i], axis), nodeBox.min[axis], scale), 0, binCount - 1);
                Bvh::growBox(binBoxes[bin], refs[i].box);
                ++binCounts[bin];
            }
            // Right sides accumulated from the top so every split position costs one step.
            float rightAreas[binCount];
            size_t rightCounts[binCount];
            Aabb right;
            size_t rightCount = 0;
            for (int k = binCount - 1; k > 0; --k)
            {
                Bvh::growBox(right, binBoxes[k]);
                rightCount += binCounts[k];
                rightAreas[k] = rightCount ? Bvh::halfArea(right) : 0.0f;
                rightCounts[k] = rightCount;
            }
            Aabb left;
            size_t leftCount = 0;
            for (int k = 0; k < binCount - 1; ++k)
            {
                Bvh::growBox(left, binBoxes[k]);
                leftCount += binCounts[k];
                const float leftArea = leftCount ? Bvh::halfArea(left) : 0.0f;
                const float cost = leafCostFactor * (float(leftCount) * leftArea + float(rightCounts[k + 1]) * rightAreas[k + 1])
                                   + traversalCost;
                if (bestCost > cost && leftCount > 0 && rightCounts[k + 1] > 0)
                {
                    bestCost = cost;
                    best = {axis, k, scale};
                }
            }
        }
        return true;
    }

    // Moves the references right of the split to the back; returns the end of the left part.
    size_t partition(const SahItem& item, const Aabb& nodeBox, const Split& split)
    {
        size_t walk = item.begin, last = item.end;
        while (walk < last)
        {
            if (binOf(centreOn(refs[walk], split.axis), nodeBox.min[split.axis], split.scale) > split.position)
                std::swap(refs[walk], refs[--last]);
            else
                ++walk;
        }
        return walk;
    }

    size_t medianSplit(const SahItem& item, const Aabb& nodeBox)
    {
        int axis = 0;
        const Float3 extent = {nodeBox.max.x - nodeBox.min.x, nodeBox.max.y - nodeBox.min.y,
                               nodeBox.max.z - nodeBox.min.z};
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

    void processItem(const SahItem& item)
    {
        const Aabb nodeBox = nodeBoxOf(item.parent);
        const size_t n = item.end - item.begin;
        if (n <= size_t(std::max(builder.minLeafSize, 0)))
            return makeLeaf(item);
        Split split;
        if (!findSplit(item, nodeBox, split))
            return;
        size_t middle = item.begin;
        if (split.axis >= 0)
        {
            middle = partition(item, nodeBox, split);
            if (middle == item.begin || middle == item.end)
                split.axis = -1;
        }
        if (split.axis < 0)
        {
            if (n <= size_t(std::max(builder.maxLeafSize, 0)))
                return makeLeaf(item);
            middle = medianSplit(item, nodeBox);
        }
        makeInnerNode(item, middle);
    }

    Aabb unionOf(size_t begin, size_t end) const
    {
        Aabb box;
        for (size_t i = begin; i < end; ++i)
            Bvh::growBox(box, refs[i].box);
        return box;
    }

    void makeInnerNode(const SahItem& item, size_t middle)
    {
        const Aabb left = unionOf(item.begin, middle);
        const Aabb right = unionOf(middle, item.end);
        const juce::ScopedLock hold(lock);
        const int32_t k = int32_t(builder.nodes.size());
        builder.nodes.push_back(Bvh::innerNode(left, right));
        stack.push_back({item.begin, middle, k});
        stack.push_back({middle, item.end, ~k});
        wakeAll();
        writeParent(item.parent, k * 4);
    }

    void makeLeaf(const SahItem& item)
    {
        const juce::ScopedLock hold(lock);
        const int32_t value = ~int32_t(builder.indices.size());
        for (size_t i = item.begin; i < item.end; ++i)
            builder.indices.push_back(refs[i].inputNumber);
        if (item.end > item.begin)
            builder.indices.back() = ~builder.indices.back();
        writeParent(item.parent, value);
    }

    // Called with the lock held.
    void writeParent(int32_t parent, int32_t value)
    {
        if (parent == Bvh::rootParent)
            return;
        if (parent >= 0)
            builder.nodes[size_t(parent)].child[0] = value;
        else
            builder.nodes[size_t(~parent)].child[1] = value;
    }

    Bvh::Builder& builder;
    std::vector<SahRef> refs;
    size_t smallCount = 0;
    std::vector<SahItem> stack;
    int inProgress = 0;
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<SahThread>> threads;
    juce::CriticalSection lock;
};
void run(Bvh::Builder& builder, const Aabb* boxes, size_t count, int threadCount)
{
    SahBuildState state(builder, boxes, count);
    state.run(threadCount);
}
} // namespace SahBuilder
