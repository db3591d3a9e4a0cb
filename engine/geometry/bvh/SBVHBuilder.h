#pragma once
// The split hierarchy of one mesh: besides sorting whole primitives to one side of a plane it may
// clip a primitive at the plane and let both children refer to it, each with the box of its own
// part. Ranges carry spare capacity so that duplicates are made in place; meshes of 500
// primitives or more are built by workers "BVH thread <n>" while the calling thread reports
// progress. Constructing one runs the whole build into the given record.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

#include "geometry/bvh/BvhBuilder.h"

class SBVHBuilder
{
public:
    SBVHBuilder(Bvh::Builder& builder, const std::vector<GeoPrimitive*>& primitives, Bvh::ProgressCallback progress,
                uint64_t progressData);
    ~SBVHBuilder();
    SBVHBuilder(const SBVHBuilder&) = delete;
    SBVHBuilder& operator=(const SBVHBuilder&) = delete;

    struct SbvhRef
    {
        GeoPrimitive* primitive;
        Aabb box;
        // Per axis; a start plane of -1 excludes the reference on that axis for good.
        int32_t startPlane[3];
        int32_t endPlane[3];
    };

    struct SbvhItem
    {
        int32_t count;
        int32_t capacity;
        SbvhRef* first;
        Aabb box;
        int32_t depth;
        int32_t parent;
        int32_t side;
    };

    class BVHThread : public juce::Thread
    {
    public:
        BVHThread(SBVHBuilder& owner, int number);
        ~BVHThread() override;
        void run() override;

    private:
        SBVHBuilder& owner;
    };

    void pushItem(const SbvhItem& item);
    // False when the stack was empty.
    bool processNextItem();
    void splitItem(SbvhItem item);
    // Gives the left child capacity k = floor(left × capacity / (left + right)) and moves the
    // right block [left, left + right) to start at k; returns k.
    static int32_t shareCapacity(SbvhRef* first, int32_t left, int32_t right, int32_t capacity);

private:
    struct SplitChoice;

    SbvhRef* allocateRefs(int32_t size);
    void runWorkers(int threadCount, const SbvhItem& root);
    void wakeAll();
    void tellAllToExit();
    bool findBestSplit(const SbvhItem& item, SplitChoice& best);
    bool binAxis(const SbvhItem& item, int axis, SplitChoice& best);
    void duplicateAndPartition(SbvhItem& item, SplitChoice& choice);
    void makeLeaf(const SbvhItem& item);
    void writeChild(int32_t parent, int32_t side, int32_t value);

    Bvh::Builder& builder;
    Bvh::ProgressCallback progress;
    uint64_t progressData;
    std::atomic<int32_t> total{0};
    std::atomic<int32_t> placed{0};
    juce::CriticalSection nodeLock;
    juce::CriticalSection stackLock;
    std::vector<SbvhItem> stack;
    std::vector<std::unique_ptr<SbvhRef[]>> arrays;
    std::vector<std::unique_ptr<BVHThread>> threads;
    int32_t threadCount = 0;
    int32_t pending = 0;
};
