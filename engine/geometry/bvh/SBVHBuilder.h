#pragma once
// The split hierarchy of one mesh: besides sorting whole primitives to one side of a plane it may
// clip a primitive at the plane and let both children refer to it, each with the box of its own
// part. Ranges carry spare capacity so that duplicates are made in place. Meshes of 500
// primitives or more are built with workers "BVH thread <n>": the calling thread builds the top
// of the tree while the workers bin its large ranges, then the workers build the subtrees below
// it, each whole into a fragment of its own and without a lock, while the calling thread reports
// progress. The fragments are laid out as the calling thread alone lays the tree out, so the tree
// and its node and leaf order depend only on the input. Constructing one runs the whole build
// into the given record.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/bvh/BvhBuilder.h"
#include "geometry/bvh/BvhFragment.h"

class BuildWorkers;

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
        // A node of the fragment being built, buildRoot (the build's root, always split) or
        // fragmentRoot (a subtree built apart, whose value goes to its fragment's root).
        int32_t parent;
        int32_t side;
    };
    static constexpr int32_t buildRoot = -1;
    static constexpr int32_t fragmentRoot = -2;

    // Gives the left child capacity k = floor(left × capacity / (left + right)) and moves the
    // right block [left, left + right) to start at k; returns k.
    static int32_t shareCapacity(SbvhRef* first, int32_t left, int32_t right, int32_t capacity);

private:
    struct SplitChoice;
    struct AxisBins;
    // What one thread builds into: a fragment and the reference arrays it had to grow. The
    // arrays are storage only: a reference exists once it is written, so the spare room for
    // duplicates is never touched unless it is used.
    struct Part
    {
        Bvh::Fragment out;
        std::vector<std::unique_ptr<unsigned char[]>> arrays;
    };
    using Stack = std::vector<SbvhItem>;

    static SbvhRef* allocateRefs(Part& part, int32_t size);
    void runAlone(Part& top, const SbvhItem& root);
    void runThreaded(Part& top, const SbvhItem& root, int threadCount);
    void drain(Stack& stack, Part& part, BuildWorkers* workers);
    void splitItem(SbvhItem item, Part& part, Stack& stack, BuildWorkers* workers);
    bool findBestSplit(const SbvhItem& item, SplitChoice& best, int32_t& excluded, BuildWorkers* workers);
    // Bins references [begin, end) of the item on its used axes into bins[0 .. 2]; false when the
    // build was cancelled.
    bool binRange(const SbvhItem& item, int32_t begin, int32_t end, AxisBins* bins) const;
    static void chooseOnAxis(const SbvhItem& item, int axis, const AxisBins& bins, SplitChoice& best);
    // False when the build was cancelled on the way; the item is then left half partitioned.
    bool duplicateAndPartition(SbvhItem& item, SplitChoice& choice, Part& part);
    void makeLeaf(const SbvhItem& item, Bvh::Fragment& out);
    static void writeChild(Bvh::Fragment& out, int32_t parent, int32_t side, int32_t value);
    void reportProgress() const;

    Bvh::Builder& builder;
    Bvh::ProgressCallback progress;
    uint64_t progressData;
    std::atomic<int32_t> total{0};
    std::atomic<int32_t> placed{0};
};
