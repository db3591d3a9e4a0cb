#pragma once
// The split hierarchy of one mesh: besides sorting whole primitives to one side of a plane it may
// clip a primitive at the plane and let both children refer to it, each with the box of its own
// part. Ranges carry spare capacity so that duplicates are made in place. Meshes of 500
// primitives or more are built with workers "BVH thread <n>": the workers box the references,
// the calling thread builds the top of the tree level by level, the workers binning, clipping,
// partitioning and copying a level's largest ranges in chunks (one pass over the references to
// bin them on all axes, one to partition them in place) and splitting its other ranges side by
// side, a range each; then the workers build the subtrees below it, each whole into a fragment
// of its own and without a lock, while the calling thread reports progress. The fragments are
// laid out as the calling thread alone lays the tree out, so the tree and its node and leaf order
// depend only on the input. Constructing one runs the whole build into the given record.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/bvh/BvhBuilder.h"
#include "geometry/bvh/BvhFragment.h"

class BuildWorkers;

class SBVHBuilder
{
public:
    SBVHBuilder(Bvh::Builder& builder, std::vector<GeoPrimitive*> primitives, Bvh::ProgressCallback progress,
                uint64_t progressData);
    ~SBVHBuilder();
    SBVHBuilder(const SBVHBuilder&) = delete;
    SBVHBuilder& operator=(const SBVHBuilder&) = delete;

    struct SbvhRef
    {
        GeoPrimitive* primitive;
        Aabb box;
        // Per axis; a start plane of -1 excludes the reference on that axis for good. Planes
        // number at most 16: bytes keep a reference at 40 bytes, which the top levels stream
        // through memory at every level.
        int8_t startPlane[3];
        int8_t endPlane[3];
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
    // Copies by the workers when given.
    static int32_t shareCapacity(SbvhRef* first, int32_t left, int32_t right, int32_t capacity,
                                 BuildWorkers* workers = nullptr);

private:
    struct SplitChoice;
    struct BinLayout;
    struct ObjectBins;
    struct AxisBins;
    class Sides;
    struct HugePages;
    class ReleasedTail;
    class SharedPages;
    // What one thread builds into: a fragment and the reference arrays it had to grow. The
    // arrays are storage only: a reference exists once it is written, so the spare room for
    // duplicates is never touched unless it is used. A cache line each: workers building parts
    // side by side write their vectors' ends at every node.
    struct alignas(64) Part
    {
        Bvh::Fragment out;
        std::vector<std::unique_ptr<unsigned char, void (*)(void*)>> arrays;
        // Progress counted here and added to the shared counters now and then: workers that
        // wrote the shared ones at every leaf would fight over their cache line.
        int32_t placedSincePublish = 0;
        int32_t addedSincePublish = 0;
    };
    using Stack = std::vector<SbvhItem>;

    static SbvhRef* allocateRefs(Part& part, int32_t size);
    // Runs task(c) for every chunk c, by the workers when given.
    static void forEachChunk(BuildWorkers* workers, size_t chunks, const std::function<void(size_t)>& task);
    // Moves count references between ranges that do not overlap.
    static void copyRefs(SbvhRef* to, const SbvhRef* from, int32_t count, BuildWorkers* workers);
    // The references of the primitives whose boxes have area, in their order, into refs (room
    // for every primitive); returns their count. bounds receives their union.
    int32_t collectReferences(const std::vector<GeoPrimitive*>& primitives, SbvhRef* refs, Aabb& bounds,
                              BuildWorkers* workers) const;
    void runAlone(Part& top, const SbvhItem& root);
    void runThreaded(Part& top, const SbvhItem& root, BuildWorkers& workers);
    // Splits the items of one level of the top once each into top, their children into next.
    void splitLevel(Stack& items, Part& top, Stack& next, BuildWorkers& workers);
    // Room in part for the tree of a range of count references.
    static void reserveFor(Part& part, int32_t count);
    // Splits the stack's ranges until none is left; tail, when given, is told of every range
    // taken from the stack.
    void drain(Stack& stack, Part& part, BuildWorkers* workers, ReleasedTail* tail = nullptr);
    void splitItem(SbvhItem item, Part& part, Stack& stack, BuildWorkers* workers);
    // Whether the range becomes a leaf however it would split, told without binning it.
    static bool surelyLeaf(const SbvhItem& item);
    // Whether the workers bin the item in chunks, each into chunkObjectBins and chunkBins.
    static bool binsInChunks(const SbvhItem& item, const BuildWorkers* workers);
    // The cheapest object split, and where spatial binning may find a cheaper one, the cheapest
    // spatial split if it is cheaper; excluded receives the references excluded on its axis.
    bool findBestSplit(const SbvhItem& item, SplitChoice& best, int32_t& excluded, BuildWorkers* workers);
    // Bit a set for every axis a that spatial binning looks at.
    unsigned spatialAxes(const SbvhItem& item, const BinLayout& layout, const ObjectBins* objectBins,
                         const SplitChoice (&perAxis)[3], const SplitChoice& best) const;
    // Bin references [begin, end) of the item on its used axes into bins[0 .. 2], by their
    // centres (binObjects) or clipped at the planes they span (binRange); false when the build was
    // cancelled.
    bool binObjects(const SbvhItem& item, const BinLayout& layout, int32_t begin, int32_t end, ObjectBins* bins) const;
    bool binRange(const SbvhItem& item, const BinLayout& layout, unsigned axes, int32_t begin, int32_t end,
                  AxisBins* bins) const;
    static void binOnAxis(const BinLayout& layout, int axis, int32_t centreBin, SbvhRef& ref, AxisBins& bin);
    // The parts of ref below and above every plane in (start, stop) into the planes' end and start
    // boxes; a part clipped away moves start or stop to its plane. False when both parts are gone
    // at a plane.
    static bool binStraddledPlanes(const BinLayout& layout, int axis, const SbvhRef& ref, int32_t& start,
                                   int32_t& stop, AxisBins& bin);
    static void chooseObjectSplit(int axis, int32_t nb, const ObjectBins& bins, SplitChoice& best);
    static void chooseOnAxis(int axis, int32_t nb, const AxisBins& bins, SplitChoice& best);
    // False when the build was cancelled on the way; the item is then left half partitioned.
    // binnedInChunks: the references are still where findBestSplit binned them in chunks.
    bool duplicateAndPartition(SbvhItem& item, SplitChoice& choice, Part& part, BuildWorkers* workers,
                               bool binnedInChunks);
    // An object split's partition; false when the build was cancelled.
    bool partitionByCentres(SbvhItem& item, SplitChoice& choice, const Sides& sides) const;
    bool duplicateAndPartitionInChunks(SbvhItem& item, SplitChoice& choice, BuildWorkers& workers);
    // Where the chosen plane of the item lies on its axis.
    static float planePosition(const SbvhItem& item, const SplitChoice& choice);
    // Clips ref at plane (at position on axis): ref keeps the part below, duplicate (storage)
    // receives the part above.
    static void splitAtPlane(SbvhRef& ref, int axis, int32_t plane, float position, SbvhRef* duplicate);
    void makeLeaf(const SbvhItem& item, Part& part);
    void publishProgress(Part& part, bool always);
    static void writeChild(Bvh::Fragment& out, int32_t parent, int32_t side, int32_t value);
    void reportProgress() const;

    Bvh::Builder& builder;
    Bvh::ProgressCallback progress;
    uint64_t progressData;
    // The half area of the build's bounds, which the overlap of an object split is measured against.
    float rootArea = 0.0f;
    alignas(64) std::atomic<int32_t> total{0};
    std::atomic<int32_t> placed{0};
    // Scratch of the chunked partition, kept from range to range: the top ranges are large, and
    // fresh pages for each would cost more than the partition itself.
    std::vector<int32_t> misplacedFront, misplacedBack;
    // The bins of the chunks of the last range binned in chunks, three axes a chunk; the top
    // thread's, as the ranges binned in chunks are.
    std::vector<ObjectBins> chunkObjectBins;
    std::vector<AxisBins> chunkBins;
};
