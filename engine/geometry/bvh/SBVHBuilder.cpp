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
// References binned between two looks: a reference may be clipped at every plane of every axis;
// binning by centre alone is cheap.
constexpr int32_t binCancelStride = 32;
constexpr int32_t objectCancelStride = 1024;
// References placed in leaves or added as duplicates by one thread before the shared progress
// counters hear of them.
constexpr int32_t progressBatch = 1 << 13;

// Ranges of this many references or fewer, next on a build's stack, have their primitives fetched
// ahead for the leaves they mostly become.
constexpr int32_t prefetchedLeafSize = 6;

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

// Below this share of the root's half area, the overlap of the best object split's children
// leaves a spatial split nothing to gain: the test of the split hierarchy's paper.
constexpr float spatialOverlapShare = 1e-5f;
// Ranges of this many references or fewer bin by centre alone: their tolerance spans the range.
constexpr int32_t centreBinnedCount = 30;
// The resolution of the summed extents of a range's references, in steps a bin.
constexpr int32_t extentUnits = 1 << 16;
// A reference whose extent on both other axes is at most this share of the range's is split at a
// plane as its box is, without clipping its primitive: clipping could make its parts smaller by
// no more than that extent, which the boxes of its neighbours in the bin mostly hold anyway.
constexpr float insideShare = 1.0f / float(maxBins);

using Box = TriangleClipper::Box;

// Bvh::halfArea of a register box, summed in the same order.
inline float halfAreaOf(const Box& box)
{
    const __m128 d = _mm_sub_ps(box.max, box.min);
    const __m128 products = _mm_mul_ps(d, _mm_shuffle_ps(d, d, _MM_SHUFFLE(3, 0, 2, 1)));
    float lanes[4];
    _mm_storeu_ps(lanes, products);
    return lanes[0] + lanes[1] + lanes[2];
}

// The half area two boxes share; 0 where they do not meet.
// About what a spatial split at an object split's plane would cost: the object split's children
// cut at the plane (what clipping could at most take off them on that axis), each reference that
// crosses the plane counted on both sides. crossing: how many references a plane of the range
// meets on average.
float spatialEstimate(int axis, int32_t left, int32_t right, const Aabb& leftBox, const Aabb& rightBox,
                      float position, float crossing)
{
    Aabb below = leftBox, above = rightBox;
    below.max[axis] = std::min(below.max[axis], position);
    above.min[axis] = std::max(above.min[axis], position);
    const float belowArea = Bvh::halfArea(below), aboveArea = Bvh::halfArea(above);
    return (float(left) + 0.5f * crossing) * belowArea + (float(right) + 0.5f * crossing) * aboveArea;
}

inline float overlapArea(const Aabb& a, const Aabb& b)
{
    Aabb common;
    for (unsigned axis = 0; axis < 3; ++axis)
    {
        common.min[axis] = std::max(a.min[axis], b.min[axis]);
        common.max[axis] = std::min(a.max[axis], b.max[axis]);
        if (!(common.min[axis] <= common.max[axis]))
            return 0.0f;
    }
    return Bvh::halfArea(common);
}

// Asks for huge pages under the whole huge pages of a large array about to be filled: a tree of
// millions of nodes written through small pages faults once every 64 of them. The pages of its
// unwritten tail are never faulted in, whole or small.
void adviseHugePages(const void* data, size_t bytes)
{
    if (bytes < hugeArrayBytes)
        return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) / hugePageBytes * hugePageBytes;
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

template <typename Vector>
void reserveOnHugePages(Vector& array, size_t count)
{
    array.reserve(count);
    adviseHugePages(array.data(), array.capacity() * sizeof(array[0]));
}

Aabb aabbOf(const Box& box)
{
    Aabb out;
    box.storeTo(out);
    return out;
}

// Swaps two references through registers: std::swap goes through a copy on the stack, whose
// 40 bytes it reads back in pieces that straddle its own stores, and the processor then waits for
// those stores to land before each read.
inline void swapRefs(SBVHBuilder::SbvhRef& a, SBVHBuilder::SbvhRef& b)
{
    static_assert(sizeof(SBVHBuilder::SbvhRef) == 40 && std::is_trivially_copyable_v<SBVHBuilder::SbvhRef>,
                  "the swap moves a reference's 40 bytes as two vectors and a word");
    auto* pa = reinterpret_cast<unsigned char*>(&a);
    auto* pb = reinterpret_cast<unsigned char*>(&b);
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + 16));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 16));
    uint64_t a2, b2;
    std::memcpy(&a2, pa + 32, sizeof a2);
    std::memcpy(&b2, pb + 32, sizeof b2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pa), b0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pa + 16), b1);
    std::memcpy(pa + 32, &b2, sizeof b2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pb), a0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pb + 16), a1);
    std::memcpy(pb + 32, &a2, sizeof a2);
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
    // The children's boxes in register lanes: a choice is written and copied in whole lanes,
    // which its copies then read as they were written (boxes stored field by field and copied
    // in other pieces made every copy wait for the stores). Set by every offer taken and read
    // only after one, they are left unset before: a range's three fresh choices were cleared
    // through the string store, whose start-up took longer than the rest of a small range's choice.
    Box leftBounds, rightBounds;
    // A spatial split sends the references starting below the plane left and those ending above
    // it right, clipping those that do both; an object split sends each reference to the side of
    // its centre's bin.
    bool spatial = false;
    // The range's count when it was binned, which placed its bins.
    int32_t binnedCount = 0;

    // Takes the candidate when it is cheaper; ties keep the earlier one.
    void offer(float candidateCost, int candidateAxis, int32_t candidatePlane, int32_t bins, int32_t leftCount,
               int32_t rightCount, const Box& left, const Box& right, bool isSpatial)
    {
        if (!(cost > candidateCost))
            return;
        cost = candidateCost;
        axis = candidateAxis;
        plane = candidatePlane;
        binCount = bins;
        this->left = leftCount;
        this->right = rightCount;
        leftBounds = left;
        rightBounds = right;
        spatial = isSpatial;
    }
    Aabb leftBox() const { return aabbOf(leftBounds); }
    Aabb rightBox() const { return aabbOf(rightBounds); }
};

// Where a range's bins lie: the bin count, the axes that take part, and on every axis the planes,
// the tolerance by which a reference may cross a plane unsplit, and the map from a centre to its
// bin (in register lanes, one an axis, as the binning and the partition both read it). The
// planes are placed only for a range that may be clipped at them: most ranges are small, and the
// partition reads the centres' map alone.
struct SBVHBuilder::BinLayout
{
    int32_t binCount = 0;
    int usedAxes = 0;
    int axes[3] = {};
    float pos[3][maxBins + 1];
    float tolerance[3] = {};
    // A reference no larger than this on an axis lies well inside the range there.
    float insideExtent[3] = {};
    __m128 origin, scale, lastBin, binLimit;

    BinLayout(const Aabb& box, int32_t c, bool placePlanes)
    {
        binCount = binCountOf(c);
        const float s = c > 0 ? std::min(1.0f, float(centreBinnedCount) / float(c)) : 1.0f;
        float scales[4] = {0, 0, 0, 0};
        for (int axis = 0; axis < 3; ++axis)
        {
            const float e = box.max[axis] - box.min[axis];
            scales[axis] = std::min(float(binCount) / std::max(e, FLT_MIN), FLT_MAX);
            insideExtent[axis] = e * insideShare;
            if (!axisUsed(box, axis))
                continue;
            axes[usedAxes++] = axis;
            tolerance[axis] = s * s * e;
            if (!placePlanes)
                continue;
            for (int p = 0; p <= binCount; ++p)
                pos[axis][p] = float(p) * e / float(binCount) + box.min[axis];
            pos[axis][binCount] = box.max[axis];
        }
        origin = _mm_setr_ps(box.min.x, box.min.y, box.min.z, 0.0f);
        scale = _mm_loadu_ps(scales);
        lastBin = _mm_set1_ps(float(binCount - 1));
        binLimit = _mm_set1_ps(float(binCount));
    }

    // The box's extents in bins, at most the range's; NaN gives 0.
    __m128 extents(const Box& box) const
    {
        const __m128 bins = _mm_mul_ps(_mm_sub_ps(box.max, box.min), scale);
        return _mm_min_ps(_mm_max_ps(bins, _mm_setzero_ps()), binLimit);
    }

    // The bins of the box's centre on the three axes: (centre - min) × bins / extent truncated
    // into [0, bins - 1], NaN giving 0.
    void centreBins(const Box& box, int32_t bins[4]) const
    {
        const __m128 centre = _mm_mul_ps(_mm_add_ps(box.min, box.max), _mm_set1_ps(0.5f));
        const __m128 at = _mm_mul_ps(_mm_sub_ps(centre, origin), scale);
        // maxps gives its second operand for NaN, minps for equal values.
        const __m128 clamped = _mm_min_ps(_mm_max_ps(at, _mm_setzero_ps()), lastBin);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bins), _mm_cvttps_epi32(clamped));
    }
};

// The references of a range on one axis as an object split reads them: the boxes and counts of
// the references whose centres fall in every bin, and those excluded on the axis.
struct SBVHBuilder::ObjectBins
{
    // Only the first bins of a range's count are set and read.
    Box box[maxBins];
    int32_t count[maxBins];
    int32_t excluded = 0;
    // The references' extents summed, in extentUnits a bin: in integers, so that parts summed in
    // any order give the same; and the largest, in bins.
    int64_t extentSum = 0;
    float extentMax = 0.0f;

    explicit ObjectBins(int32_t bins = maxBins)
    {
        // All counts, in a few wide stores: the range's own count of them was cleared through the
        // string store, whose start-up costs more than the stores.
        std::fill(count, count + maxBins, 0);
        for (int32_t b = 0; b < bins; ++b)
            box[b] = Box::empty();
    }
    void merge(const ObjectBins& other)
    {
        for (int b = 0; b < maxBins; ++b)
        {
            box[b].grow(other.box[b]);
            count[b] += other.count[b];
        }
        excluded += other.excluded;
        extentSum += other.extentSum;
        extentMax = std::max(extentMax, other.extentMax);
    }
};

// The references of a range on one axis as a spatial split reads them: the boxes starting and
// ending at every plane and their counts, and the references excluded on the axis. Parts of a
// range merge exactly.
struct SBVHBuilder::AxisBins
{
    Box startBox[maxBins + 1], endBox[maxBins + 1];
    int32_t startCount[maxBins + 1] = {}, endCount[maxBins + 1] = {};
    int32_t excluded = 0;

    AxisBins()
    {
        for (int p = 0; p <= maxBins; ++p)
            startBox[p] = endBox[p] = Box::empty();
    }
    void merge(const AxisBins& other)
    {
        for (int p = 0; p <= maxBins; ++p)
        {
            startBox[p].grow(other.startBox[p]);
            endBox[p].grow(other.endBox[p]);
            startCount[p] += other.startCount[p];
            endCount[p] += other.endCount[p];
        }
        excluded += other.excluded;
    }
};

// Which side of a chosen split each reference goes to.
class SBVHBuilder::Sides
{
public:
    Sides(const SbvhItem& item, const SplitChoice& choice)
        : layout(item.box, choice.binnedCount, false), axis(choice.axis), plane(choice.plane), spatial(choice.spatial)
    {
    }
    bool isLeft(const SbvhRef& ref) const
    {
        if (spatial)
            return ref.startPlane[axis] < plane;
        int32_t at[4];
        layout.centreBins(Box::of(ref.box), at);
        return at[axis] < plane;
    }
    bool straddles(const SbvhRef& ref) const
    {
        return spatial && ref.startPlane[axis] < plane && plane < ref.endPlane[axis];
    }

private:
    BinLayout layout;
    int axis;
    int32_t plane;
    bool spatial;
};

// The huge pages of a large reference array, from its first whole one to its last: a page is
// given back to the system only whole, since one split for a part of it would cost more than it
// gives. An array too small, or not on huge-page bounds, has none.
struct SBVHBuilder::HugePages
{
    uintptr_t begin = 0;
    size_t count = 0;

    HugePages(const SbvhRef* first, int32_t capacity)
    {
        const auto at = reinterpret_cast<uintptr_t>(first);
        const size_t bytes = sizeof(SbvhRef) * size_t(std::max(capacity, 0));
        if (bytes >= hugeArrayBytes && at % hugePageBytes == 0)
        {
            begin = at;
            count = bytes / hugePageBytes;
        }
    }
    uintptr_t address(size_t page) const { return begin + page * hugePageBytes; }
    // The pages [first, last] a range of references lies on, clipped to the array's; false when
    // it lies on none of them.
    bool span(const SbvhRef* first, int32_t capacity, size_t& firstPage, size_t& lastPage) const
    {
        const auto from = reinterpret_cast<uintptr_t>(first);
        const uintptr_t end = from + sizeof(SbvhRef) * size_t(std::max(capacity, 0));
        if (capacity <= 0 || from < begin || from >= address(count))
            return false;
        firstPage = (from - begin) / hugePageBytes;
        lastPage = std::min((end - 1 - begin) / hugePageBytes, count - 1);
        return true;
    }
    void release(size_t firstPage, size_t endPage) const
    {
        if (endPage > firstPage)
            madvise(reinterpret_cast<void*>(address(firstPage)), (endPage - firstPage) * hugePageBytes, MADV_DONTNEED);
    }
};

// The pages of the root reference array given back from its end down, as a build on one thread is
// done with them. That build takes the right child of every split from the stack first, and a
// split's children lie inside their parent's range, so no range still on the stack lies behind
// the end of the range just taken (in the same array): those pages will not be read again. Giving
// them back while the fragment grows keeps the build's peak near the larger of the two instead of
// their sum. Ranges in arrays grown for duplicates are left alone: those arrays are rare and go
// with their part at the end.
class SBVHBuilder::ReleasedTail
{
public:
    ReleasedTail(const SbvhRef* first, int32_t capacity) : pages(first, capacity), releasedFrom(pages.count) {}

    void took(const SbvhRef* first, int32_t capacity)
    {
        size_t firstPage = 0, lastPage = 0;
        if (!pages.span(first, capacity, firstPage, lastPage) || lastPage + 1 >= releasedFrom)
            return;
        pages.release(lastPage + 1, releasedFrom);
        releasedFrom = lastPage + 1;
    }

private:
    HugePages pages;
    // The first page given back.
    size_t releasedFrom;
};

// The pages of the root reference array as the workers build the deferred ranges on it: each page
// counts the ranges lying on it, and goes back to the system when the last of them is built (or
// at once, when none does: the top of the tree is done with it). The ranges do not overlap.
class SBVHBuilder::SharedPages
{
public:
    SharedPages(const SbvhRef* first, int32_t capacity, const Stack& ranges)
        : pages(first, capacity), users(new std::atomic<int32_t>[pages.count])
    {
        std::vector<int32_t> counts(pages.count, 0);
        for (const SbvhItem& range : ranges)
        {
            size_t firstPage = 0, lastPage = 0;
            if (pages.span(range.first, range.capacity, firstPage, lastPage))
                for (size_t page = firstPage; page <= lastPage; ++page)
                    ++counts[page];
        }
        for (size_t page = 0; page < pages.count; ++page)
        {
            users[page] = counts[page];
            if (counts[page] == 0)
                pages.release(page, page + 1);
        }
    }

    // The range's references were built; safe from any thread.
    void built(const SbvhRef* first, int32_t capacity)
    {
        size_t firstPage = 0, lastPage = 0;
        if (!pages.span(first, capacity, firstPage, lastPage))
            return;
        for (size_t page = firstPage; page <= lastPage; ++page)
            if (users[page].fetch_sub(1, std::memory_order_acq_rel) == 1)
                pages.release(page, page + 1);
    }

private:
    HugePages pages;
    std::unique_ptr<std::atomic<int32_t>[]> users;
};

SBVHBuilder::SBVHBuilder(Bvh::Builder& builder, std::vector<GeoPrimitive*> primitives,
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
    // The references name the primitives from here on: the list goes before the tree grows.
    std::vector<GeoPrimitive*>().swap(primitives);
    builder.bounds = bounds;
    rootArea = kept > 0 ? Bvh::halfArea(bounds) : 0.0f;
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
        // Summed here and stored once: neighbouring chunks' sums share cache lines.
        Aabb chunkBounds;
        int32_t chunkKept = 0;
        for (size_t i = begin; i < end; ++i)
        {
            Aabb box;
            primitives[i]->bounds(box);
            // Flat boxes (and NaN) cannot be hit from a box walk; they stay out.
            const bool usable = Bvh::halfArea(box) > 0.0f;
            new (refs + i) SbvhRef{usable ? primitives[i] : nullptr, box, {0, 0, 0}, {0, 0, 0}};
            if (!usable)
                continue;
            Bvh::growBox(chunkBounds, box);
            ++chunkKept;
        }
        boundsOf[c] = chunkBounds;
        keptIn[c] = chunkKept;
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
    reserveFor(top, root.count);
    ReleasedTail tail(root.first, root.capacity);
    drain(stack, top, nullptr, &tail);
    // The references are done with: the tree is copied out without them beside it.
    top.arrays.clear();
    reserveOnHugePages(builder.nodes, top.out.nodes.size());
    reserveOnHugePages(builder.indices, top.out.indices.size());
    builder.nodes.assign(top.out.nodes.begin(), top.out.nodes.end());
    builder.indices.assign(top.out.indices.begin(), top.out.indices.end());
    top.out = Bvh::Fragment();
}

void SBVHBuilder::reserveFor(Part& part, int32_t count)
{
    // About what a mesh's tree of count references takes (leaves of two or three references, one
    // end mark each): the fragment then rarely grows, and grows once at most, instead of copying
    // itself to fresh pages at every doubling. Pages reserved and never written cost nothing.
    reserveOnHugePages(part.out.nodes, size_t(count) / 2 + 1);
    reserveOnHugePages(part.out.indices, size_t(count) + size_t(count) / 2 + 2);
}

void SBVHBuilder::drain(Stack& stack, Part& part, BuildWorkers* workers, ReleasedTail* tail)
{
    while (!stack.empty())
    {
        const SbvhItem item = stack.back();
        stack.pop_back();
        if (tail)
            tail->took(item.first, item.capacity);
        // The next two ranges are mostly leaves, whose primitives lie apart in memory and have not
        // been read since they were boxed: their misses overlap the work on this range.
        for (size_t back = 1; back <= 2 && back <= stack.size(); ++back)
        {
            const SbvhItem& next = stack[stack.size() - back];
            if (next.count <= prefetchedLeafSize)
                for (int32_t r = 0; r < next.count; ++r)
                    __builtin_prefetch(next.first[r].primitive);
        }
        splitItem(item, part, stack, workers);
        publishProgress(part, false);
    }
    publishProgress(part, true);
}

// The top of the tree level by level: the largest ranges of a level are split by this thread
// with the workers binning them in chunks, the rest side by side, one a worker. Every non-empty
// range of deferLimit references or fewer is left for the workers to build whole, each into a part
// of its own; then the parts are laid out in the one-thread order. A range splits the same however
// it is split, so the order ranges are taken in changes nothing but the time.
void SBVHBuilder::runThreaded(Part& top, const SbvhItem& root, BuildWorkers& workers)
{
    const int threadCount = workers.size();
    reportProgress();
    const int32_t deferLimit = std::max(root.count / (threadCount * 16), 64);
    Stack level{root}, deferred;
    while (!level.empty() && !builder.isCanceled())
    {
        Stack toSplit;
        for (const SbvhItem& item : level)
        {
            if (item.parent == buildRoot || item.count == 0 || item.count > deferLimit)
            {
                toSplit.push_back(item);
                continue;
            }
            top.out.defer(item.parent, item.side, int32_t(deferred.size()));
            deferred.push_back(item);
            deferred.back().parent = fragmentRoot;
        }
        level.clear();
        splitLevel(toSplit, top, level, workers);
    }
    SharedPages pages(root.first, root.capacity, deferred);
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
            reserveFor(parts[order[i]], deferred[order[i]].count);
            drain(local, parts[order[i]], nullptr);
            // The range's references are done with, in the arrays it grew as on the root's pages.
            parts[order[i]].arrays.clear();
            pages.built(deferred[order[i]].first, deferred[order[i]].capacity);
        },
        [this] { reportProgress(); });
    if (builder.isCanceled())
    {
        DeferredRelease::hand(std::move(parts));
        return;
    }
    // The tree is laid out without the references beside it.
    top.arrays.clear();
    std::vector<Bvh::Fragment> fragments;
    fragments.reserve(parts.size());
    for (Part& part : parts)
        fragments.push_back(std::move(part.out));
    Bvh::layOut(top.out, fragments, false, true, Cancelable(builder.cancelFlag), builder.nodes, builder.indices,
                &workers);
    if (builder.isCanceled())
        DeferredRelease::hand(std::move(fragments));
}

// Ranges larger than their share of the level (with room for the spread of sizes) are split
// first, each by all the workers; then the others side by side, the largest first, each by one
// worker into a part of its own, merged into the top as this thread would have written it.
void SBVHBuilder::splitLevel(Stack& items, Part& top, Stack& next, BuildWorkers& workers)
{
    // An empty range only marks its slot in the parent, which lies in the top.
    const auto empty =
        std::stable_partition(items.begin(), items.end(), [](const SbvhItem& item) { return item.count > 0; });
    for (auto item = empty; item != items.end(); ++item)
        splitItem(*item, top, next, &workers);
    items.erase(empty, items.end());
    std::stable_sort(items.begin(), items.end(),
                     [](const SbvhItem& a, const SbvhItem& b) { return a.count > b.count; });
    int64_t left = 0;
    for (const SbvhItem& item : items)
        left += item.count;
    const int64_t threads = workers.size();
    size_t shared = 0;
    for (; shared < items.size() && !builder.isCanceled(); ++shared)
    {
        const SbvhItem& item = items[shared];
        // The root is always split, which a part would not know; a range beyond two thirds of a
        // worker's share would leave the others waiting.
        if (item.parent != buildRoot && 2 * threads * int64_t(item.count) <= 3 * left)
            break;
        left -= item.count;
        splitItem(item, top, next, &workers);
        publishProgress(top, true);
    }
    const size_t apart = items.size() - shared;
    if (apart == 0 || builder.isCanceled())
        return;
    struct Split
    {
        Part part;
        Stack children;
    };
    std::vector<Split> splits(apart);
    workers.run(apart, [&](size_t i) {
        SbvhItem item = items[shared + i];
        item.parent = fragmentRoot;
        splitItem(item, splits[i].part, splits[i].children, nullptr);
        publishProgress(splits[i].part, true);
    });
    for (size_t i = 0; i < apart; ++i)
    {
        const SbvhItem& item = items[shared + i];
        Part& part = splits[i].part;
        for (auto& array : part.arrays)
            top.arrays.push_back(std::move(array));
        if (builder.isCanceled())
            continue;
        if (!part.out.nodes.empty())
        {
            const int32_t m = int32_t(top.out.nodes.size());
            top.out.nodes.push_back(part.out.nodes.front());
            writeChild(top.out, item.parent, item.side, m * 4);
            for (SbvhItem child : splits[i].children)
            {
                child.parent = m;
                next.push_back(child);
            }
            continue;
        }
        const int32_t first = int32_t(top.out.indices.size());
        top.out.indices.insert(top.out.indices.end(), part.out.indices.begin(), part.out.indices.end());
        writeChild(top.out, item.parent, item.side, ~first);
    }
}

void SBVHBuilder::reportProgress() const
{
    if (progress)
        progress(progressData, int32_t(int64_t(placed.load()) * 100 / std::max(total.load(), 1)), "Compiling mesh");
}

bool SBVHBuilder::binObjects(const SbvhItem& item, const BinLayout& layout, int32_t begin, int32_t end,
                             ObjectBins* bins) const
{
    // The extents add up in registers, block by block of binChunk references from the range's
    // start: the one-thread build sums the same blocks as the workers' chunks.
    __m128 extentSum = _mm_setzero_ps(), extentMax = _mm_setzero_ps();
    const auto flush = [&] {
        float sums[4], maxima[4];
        _mm_storeu_ps(sums, extentSum);
        _mm_storeu_ps(maxima, extentMax);
        for (int axis = 0; axis < 3; ++axis)
        {
            bins[axis].extentSum += int64_t(std::llrint(double(sums[axis]) * double(extentUnits)));
            bins[axis].extentMax = std::max(bins[axis].extentMax, maxima[axis]);
        }
        extentSum = _mm_setzero_ps();
    };
    const auto binOne = [&](const SbvhRef& ref) {
        const Box box = Box::of(ref.box);
        int32_t at[4];
        layout.centreBins(box, at);
        const __m128 extent = layout.extents(box);
        extentSum = _mm_add_ps(extentSum, extent);
        extentMax = _mm_max_ps(extent, extentMax);
        const bool anyExcluded = (ref.startPlane[0] == -1) | (ref.startPlane[1] == -1) | (ref.startPlane[2] == -1);
        for (int u = 0; u < layout.usedAxes; ++u)
        {
            const int axis = layout.axes[u];
            ObjectBins& bin = bins[axis];
            if (anyExcluded && ref.startPlane[axis] == -1)
            {
                ++bin.excluded;
                continue;
            }
            bin.box[at[axis]].grow(box);
            ++bin.count[at[axis]];
        }
    };
    // Two references at a time: neighbours mostly share their bins, and one growth of a bin by
    // both costs half the chain of loads and stores through it. Both grow first, the earlier one
    // kept where they tie, as the bin growing by one and then the other would.
    const auto binTwo = [&](const SbvhRef& first, const SbvhRef& second) {
        const Box box = Box::of(first.box), next = Box::of(second.box);
        int32_t at[4], nextAt[4];
        layout.centreBins(box, at);
        layout.centreBins(next, nextAt);
        const __m128 extent = layout.extents(box), nextExtent = layout.extents(next);
        extentSum = _mm_add_ps(_mm_add_ps(extentSum, extent), nextExtent);
        extentMax = _mm_max_ps(nextExtent, _mm_max_ps(extent, extentMax));
        Box both = box;
        both.grow(next);
        for (int u = 0; u < layout.usedAxes; ++u)
        {
            const int axis = layout.axes[u];
            ObjectBins& bin = bins[axis];
            if (at[axis] == nextAt[axis])
            {
                bin.box[at[axis]].grow(both);
                bin.count[at[axis]] += 2;
                continue;
            }
            bin.box[at[axis]].grow(box);
            ++bin.count[at[axis]];
            bin.box[nextAt[axis]].grow(next);
            ++bin.count[nextAt[axis]];
        }
    };
    const auto excludedAnywhere = [](const SbvhRef& ref) {
        return (ref.startPlane[0] == -1) | (ref.startPlane[1] == -1) | (ref.startPlane[2] == -1);
    };
    // Pairs start at even offsets from the range's start, which the chunks' bounds and the cancel
    // stride are too.
    int32_t r = begin;
    for (; r + 1 < end; r += 2)
    {
        if ((r - begin) % objectCancelStride == 0 && builder.isCanceled())
            return false;
        const SbvhRef& first = item.first[r];
        const SbvhRef& second = item.first[r + 1];
        if (excludedAnywhere(first) | excludedAnywhere(second))
        {
            binOne(first);
            binOne(second);
        }
        else
            binTwo(first, second);
        if ((r + 2) % binChunk == 0)
            flush();
    }
    if (r < end)
    {
        if ((r - begin) % objectCancelStride == 0 && builder.isCanceled())
            return false;
        binOne(item.first[r]);
    }
    flush();
    return true;
}

bool SBVHBuilder::binRange(const SbvhItem& item, const BinLayout& layout, unsigned axes, int32_t begin, int32_t end,
                           AxisBins* bins) const
{
    // One pass over the references for all axes: large ranges are read from memory once, not
    // once an axis.
    for (int32_t r = begin; r < end; ++r)
    {
        if ((r - begin) % binCancelStride == 0 && builder.isCanceled())
            return false;
        SbvhRef& ref = item.first[r];
        int32_t at[4];
        layout.centreBins(Box::of(ref.box), at);
        for (int u = 0; u < layout.usedAxes; ++u)
            if (axes & (1u << layout.axes[u]))
                binOnAxis(layout, layout.axes[u], at[layout.axes[u]], ref, bins[layout.axes[u]]);
    }
    return true;
}

void SBVHBuilder::binOnAxis(const BinLayout& layout, int axis, int32_t centreBin, SbvhRef& ref, AxisBins& bin)
{
    if (ref.startPlane[axis] == -1)
    {
        ++bin.excluded;
        return;
    }
    const int32_t nb = layout.binCount;
    const float* pos = layout.pos[axis];
    const float tolerance = layout.tolerance[axis];
    int32_t start = centreBin;
    while (start > 0 && !(pos[start] - tolerance <= ref.box.min[axis]))
        --start;
    int32_t stop = centreBin + 1;
    while (stop < nb && !(pos[stop] + tolerance >= ref.box.max[axis]))
        ++stop;
    if (stop - start >= 2 && !binStraddledPlanes(layout, axis, ref, start, stop, bin))
    {
        ref.startPlane[axis] = -1;
        ++bin.excluded;
        return;
    }
    const Box whole = Box::of(ref.box);
    bin.startBox[start].grow(whole);
    bin.endBox[stop].grow(whole);
    ++bin.startCount[start];
    ++bin.endCount[stop];
    ref.startPlane[axis] = int8_t(start);
    ref.endPlane[axis] = int8_t(stop);
}

bool SBVHBuilder::binStraddledPlanes(const BinLayout& layout, int axis, const SbvhRef& ref, int32_t& start,
                                     int32_t& stop, AxisBins& bin)
{
    const float* pos = layout.pos[axis];
    const int32_t first = start + 1, count = stop - first;
    // The parts below and above each plane p = first + i.
    Box lower[maxBins], upper[maxBins];
    const int b = axis == 0 ? 1 : 0, c = axis == 2 ? 1 : 2;
    const bool inside = ref.box.max[b] - ref.box.min[b] <= layout.insideExtent[b] &&
                        ref.box.max[c] - ref.box.min[c] <= layout.insideExtent[c];
    const Float3* corners = inside ? nullptr : ref.primitive->fixedTriangleCorners();
    if (inside)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            Aabb below = ref.box, above = ref.box;
            below.max[axis] = pos[first + i];
            above.min[axis] = pos[first + i];
            lower[i] = Box::of(below);
            upper[i] = Box::of(above);
        }
    }
    else if (corners)
    {
        // A triangle is cut at all its planes at once; the parts below a plane are those of the
        // slabs under it together, the parts above those over it.
        Box slabs[maxBins + 1];
        TriangleClipper(corners).clipAtPlanes(Box::of(ref.box), axis, pos + first, count, slabs);
        Box below = Box::empty(), above = Box::empty();
        for (int32_t i = 0; i < count; ++i)
        {
            below.grow(slabs[i]);
            lower[i] = below;
        }
        for (int32_t i = count; i-- > 0;)
        {
            above.grow(slabs[i + 1]);
            upper[i] = above;
        }
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t p = first + i;
        if (!inside && !corners)
        {
            Aabb below, above;
            ref.primitive->clippedSplit(ref.box, axis, below, above, pos[p]);
            lower[i] = Box::of(below);
            upper[i] = Box::of(above);
        }
        // A part clipped away moves the reference's start or stop to the plane; both gone
        // exclude it on the axis.
        const bool lowerUnusable = lower[i].isUnusable(), upperUnusable = upper[i].isUnusable();
        if (lowerUnusable && upperUnusable)
            return false;
        if (lowerUnusable)
            start = p;
        else if (upperUnusable)
        {
            stop = p;
            break;
        }
        else
        {
            bin.endBox[p].grow(lower[i]);
            bin.startBox[p].grow(upper[i]);
        }
    }
    return true;
}

// Left side of plane j: the references whose centres lie in the bins below it. Ties keep the
// earlier candidate. Planes between empty bins repeat the candidate of the plane after the last
// bin that holds references, so only those planes are priced.
void SBVHBuilder::chooseObjectSplit(int axis, int32_t nb, const ObjectBins& bins, SplitChoice& best)
{
    int32_t filled[maxBins];
    int32_t filledCount = 0;
    // Without a branch: a small range's bins are filled about every other one.
    for (int32_t b = 0; b < nb; ++b)
    {
        filled[filledCount] = b;
        filledCount += int32_t(bins.count[b] != 0);
    }
    if (filledCount < 2)
        return;
    Box rightBoxes[maxBins];
    int32_t rightCounts[maxBins];
    Box right = Box::empty();
    int32_t rightCount = 0;
    for (int32_t f = filledCount - 1; f >= 1; --f)
    {
        right.grow(bins.box[filled[f]]);
        rightCount += bins.count[filled[f]];
        rightBoxes[f] = right;
        rightCounts[f] = rightCount;
    }
    // The cheapest plane is found first and offered alone: an offer stores its boxes, and the
    // next plane's offer waited on those stores.
    Box left = Box::empty(), bestLeft = left;
    int32_t leftCount = 0, bestLeftCount = 0, bestF = 0;
    float bestCost = best.cost;
    for (int32_t f = 1; f < filledCount; ++f)
    {
        left.grow(bins.box[filled[f - 1]]);
        leftCount += bins.count[filled[f - 1]];
        const float cost = float(leftCount) * halfAreaOf(left) + float(rightCounts[f]) * halfAreaOf(rightBoxes[f]);
        // Ties keep the earlier plane, as offer does.
        if (bestCost > cost)
        {
            bestCost = cost;
            bestF = f;
            bestLeft = left;
            bestLeftCount = leftCount;
        }
    }
    if (bestF > 0)
        best.offer(bestCost, axis, filled[bestF - 1] + 1, nb, bestLeftCount, rightCounts[bestF], bestLeft,
                   rightBoxes[bestF], false);
}

// Left side of plane j: references starting below j; right side: those ending above j. Ties
// keep the earlier candidate.
void SBVHBuilder::chooseOnAxis(int axis, int32_t nb, const AxisBins& bins, SplitChoice& best)
{
    Box rightBoxes[maxBins + 1];
    int32_t rightCounts[maxBins + 1] = {};
    Box right = Box::empty();
    int32_t rightCount = 0;
    for (int32_t j = nb; j >= 1; --j)
    {
        right.grow(bins.startBox[j]);
        rightBoxes[j] = right;
        if (j < nb)
            rightCount += bins.endCount[j + 1];
        rightCounts[j] = rightCount;
    }
    Box left = Box::empty();
    int32_t leftCount = 0;
    for (int32_t j = 1; j < nb; ++j)
    {
        left.grow(bins.endBox[j - 1]);
        left.grow(bins.endBox[j]);
        leftCount += bins.startCount[j - 1];
        const float cost = (leftCount ? float(leftCount) * halfAreaOf(left) : 0.0f)
                           + (rightCounts[j] ? float(rightCounts[j]) * halfAreaOf(rightBoxes[j]) : 0.0f);
        best.offer(cost, axis, j, nb, leftCount, rightCounts[j], left, rightBoxes[j], true);
    }
}

// The workers bin large ranges in chunks.
bool SBVHBuilder::binsInChunks(const SbvhItem& item, const BuildWorkers* workers)
{
    return workers && item.count >= 2 * binChunk;
}

// The axes on which spatial binning may find a split cheaper than the best object split. Small
// ranges bin by centre alone, where both kinds of split are the same. Past the overlap test of the
// split hierarchy's paper (the best object split's children overlap by more than a small share of
// the root's area), an axis is binned only where a spatial split at its best object split's plane
// would be about as cheap as the best object split: a surface of small triangles, whose object
// children overlap in a slab one triangle thin and which would be duplicated along the whole cut,
// is never clipped; a few long triangles across a range of small ones are.
unsigned SBVHBuilder::spatialAxes(const SbvhItem& item, const BinLayout& layout, const ObjectBins* objectBins,
                                  const SplitChoice (&perAxis)[3], const SplitChoice& best) const
{
    if (item.count <= centreBinnedCount)
        return 0;
    unsigned used = 0;
    for (int u = 0; u < layout.usedAxes; ++u)
        used |= 1u << layout.axes[u];
    // No object split that leaves both sides something: only a spatial one may.
    if (best.axis < 0 || best.left == 0 || best.right == 0)
        return used;
    if (!(overlapArea(best.leftBox(), best.rightBox()) > spatialOverlapShare * rootArea))
        return 0;
    unsigned axes = 0;
    for (int u = 0; u < layout.usedAxes; ++u)
    {
        const int axis = layout.axes[u];
        const SplitChoice& split = perAxis[axis];
        const float crossing =
            float(double(objectBins[axis].extentSum) / (double(extentUnits) * double(layout.binCount)));
        // A reference across half the range may also shrink on the other axes when clipped, which
        // the estimate leaves out.
        const bool longReferences = 2.0f * objectBins[axis].extentMax >= float(layout.binCount);
        if (split.axis < 0 || split.left == 0 || split.right == 0 || longReferences ||
            spatialEstimate(axis, split.left, split.right, split.leftBox(), split.rightBox(),
                            layout.pos[axis][split.plane], crossing) < best.cost)
            axes |= 1u << axis;
    }
    return axes;
}

bool SBVHBuilder::findBestSplit(const SbvhItem& item, SplitChoice& best, int32_t& excluded, BuildWorkers* workers)
{
    // Ranges binned by centres alone never reach the planes.
    const BinLayout layout(item.box, item.count, item.count > centreBinnedCount);
    const bool inChunks = binsInChunks(item, workers);
    const size_t chunks = size_t((item.count + binChunk - 1) / binChunk);
    const auto chunkOf = [&](size_t c) {
        return std::make_pair(int32_t(c) * binChunk, std::min(int32_t(c + 1) * binChunk, item.count));
    };
    ObjectBins objectBins[3] = {ObjectBins(layout.binCount), ObjectBins(layout.binCount),
                                ObjectBins(layout.binCount)};
    if (!inChunks)
    {
        if (!binObjects(item, layout, 0, item.count, objectBins))
            return false;
    }
    else
    {
        chunkObjectBins.assign(3 * chunks, ObjectBins());
        workers->run(chunks, [&](size_t c) {
            const auto range = chunkOf(c);
            binObjects(item, layout, range.first, range.second, &chunkObjectBins[3 * c]);
        });
        if (builder.isCanceled())
            return false;
        for (size_t c = 0; c < chunks; ++c)
            for (int axis = 0; axis < 3; ++axis)
                objectBins[axis].merge(chunkObjectBins[3 * c + size_t(axis)]);
    }
    SplitChoice perAxis[3];
    for (int u = 0; u < layout.usedAxes; ++u)
    {
        const int axis = layout.axes[u];
        chooseObjectSplit(axis, layout.binCount, objectBins[axis], perAxis[axis]);
        // Ties keep the earlier axis.
        if (best.cost > perAxis[axis].cost)
            best = perAxis[axis];
    }
    excluded = best.axis >= 0 ? objectBins[best.axis].excluded : 0;
    best.binnedCount = item.count;
    const unsigned axes = spatialAxes(item, layout, objectBins, perAxis, best);
    if (axes == 0)
        return true;

    AxisBins bins[3];
    if (!inChunks)
    {
        if (!binRange(item, layout, axes, 0, item.count, bins))
            return false;
    }
    else
    {
        chunkBins.assign(3 * chunks, AxisBins());
        workers->run(chunks, [&](size_t c) {
            const auto range = chunkOf(c);
            binRange(item, layout, axes, range.first, range.second, &chunkBins[3 * c]);
        });
        if (builder.isCanceled())
            return false;
        for (size_t c = 0; c < chunks; ++c)
            for (int axis = 0; axis < 3; ++axis)
                bins[axis].merge(chunkBins[3 * c + size_t(axis)]);
    }
    SplitChoice spatial;
    for (int u = 0; u < layout.usedAxes; ++u)
        if (axes & (1u << layout.axes[u]))
            chooseOnAxis(layout.axes[u], layout.binCount, bins[layout.axes[u]], spatial);
    const bool objectSplits = best.axis >= 0 && best.left > 0 && best.right > 0;
    if (spatial.axis >= 0 && (!objectSplits || spatial.cost < best.cost))
        best = spatial;
    // The spatial binning may have excluded more references on the axis than the object binning
    // saw excluded.
    if (best.axis >= 0 && (axes & (1u << best.axis)))
        excluded = bins[best.axis].excluded;
    best.binnedCount = item.count;
    return true;
}

// Whether the range would become a leaf whatever its best split: most ranges near the leaves are
// told without binning them. A range binned by centres alone splits only by objects, and an object
// split's children each hold the boxes of their references, so the split costs at least the sum
// of the references' areas; where even that leaves the split not worth its node, the range is a
// leaf. A reference excluded on an axis would leave the leaf on the binned path: such ranges bin.
bool SBVHBuilder::surelyLeaf(const SbvhItem& item)
{
    if (item.parent == buildRoot)
        return false;
    if (item.count <= 1)
        return true;
    if (item.count > centreBinnedCount)
        return false;
    float areas = 0.0f;
    for (int32_t r = 0; r < item.count; ++r)
    {
        const SbvhRef& ref = item.first[r];
        if (ref.startPlane[0] == -1 || ref.startPlane[1] == -1 || ref.startPlane[2] == -1)
            return false;
        areas += Bvh::halfArea(ref.box);
    }
    if (item.depth > maxLeafDepth)
        return true;
    // The sums round by far less than the margin: a split worth its node never reads as a leaf.
    const float nodeArea = Bvh::halfArea(item.box);
    return nodeArea > 0.0f && float(item.count) - 0.999f * areas / nodeArea <= 2.0f;
}

void SBVHBuilder::splitItem(SbvhItem item, Part& part, Stack& stack, BuildWorkers* workers)
{
    if (builder.isCanceled())
        return;
    if (surelyLeaf(item))
        return makeLeaf(item, part);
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
        choice.leftBounds = Box::of(item.box);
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
    const Aabb leftBox = l > 0 ? choice.leftBox() : Bvh::zeroBox();
    const Aabb rightBox = r > 0 ? choice.rightBox() : Bvh::zeroBox();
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
    // An object split makes no duplicates.
    const int32_t t = choice.spatial ? choice.left + choice.right : item.count;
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
    const Sides sides(item, choice);
    if (t > item.count)
    {
        const float plane = planePosition(item, choice);
        int32_t appended = item.count;
        for (int32_t r = 0; r < item.count && appended < t; ++r)
        {
            if (r % cancelBatch == 0 && builder.isCanceled())
                return false;
            SbvhRef& ref = item.first[r];
            if (!sides.straddles(ref))
                continue;
            splitAtPlane(ref, choice.axis, choice.plane, plane, item.first + appended++);
        }
        item.count = appended;
    }
    // An object split's bins count its sides unless spatial binning excluded more references on
    // its axis after them, which the splitting then left out.
    if (!choice.spatial && choice.left + choice.right == item.count)
        return partitionByCentres(item, choice, sides);
    // Left side first: two cursors swapping misplaced references.
    int32_t front = 0, back = item.count - 1;
    for (int32_t swaps = 1;; ++swaps)
    {
        if (swaps % cancelBatch == 0 && builder.isCanceled())
            return false;
        while (front <= back && sides.isLeft(item.first[front]))
            ++front;
        while (back >= front && !sides.isLeft(item.first[back]))
            --back;
        if (front >= back)
            break;
        swapRefs(item.first[front], item.first[back]);
    }
    // The counts come from the walk: they equal the binned ones unless a part clipped away.
    choice.left = front;
    choice.right = item.count - front;
    return true;
}

// The walk of two cursors above, where the left side's count is known beforehand (an object
// split's bins counted it): the references of the right side below it are met in order from the
// front and those of the left side at or above it from the back, a block of each at a time, and
// the i-th of one list swaps with the i-th of the other, as the cursors pair them. The lists are
// gathered without a branch on the side, which the cursors mispredicted at about every
// other reference.
bool SBVHBuilder::partitionByCentres(SbvhItem& item, SplitChoice& choice, const Sides& sides) const
{
    constexpr int32_t block = 256;
    static_assert(cancelBatch % block == 0, "the cancel byte is read at block bounds");
    const int32_t n = item.count, leftCount = choice.left;
    SbvhRef* refs = item.first;
    int32_t frontAt[block], backAt[block];
    int32_t front = 0, back = n, frontTaken = 0, frontCount = 0, backTaken = 0, backCount = 0;
    for (int32_t scanned = 0;;)
    {
        while (frontTaken == frontCount && front < leftCount)
        {
            if ((scanned += block) % cancelBatch == 0 && builder.isCanceled())
                return false;
            const int32_t end = std::min(front + block, leftCount);
            frontTaken = frontCount = 0;
            for (; front < end; ++front)
            {
                frontAt[frontCount] = front;
                frontCount += !sides.isLeft(refs[front]);
            }
        }
        while (backTaken == backCount && back > leftCount)
        {
            if ((scanned += block) % cancelBatch == 0 && builder.isCanceled())
                return false;
            const int32_t begin = std::max(back - block, leftCount);
            backTaken = backCount = 0;
            while (back > begin)
            {
                --back;
                backAt[backCount] = back;
                backCount += sides.isLeft(refs[back]);
            }
        }
        const int32_t pairs = std::min(frontCount - frontTaken, backCount - backTaken);
        if (pairs == 0)
            break;
        for (int32_t i = 0; i < pairs; ++i)
            swapRefs(refs[frontAt[frontTaken + i]], refs[backAt[backTaken + i]]);
        frontTaken += pairs;
        backTaken += pairs;
    }
    choice.right = n - leftCount;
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
    const int32_t spare = choice.spatial ? choice.left + choice.right - n : 0;
    const size_t chunks = size_t((n + binChunk - 1) / binChunk);
    auto rangeOf = [n](size_t c) {
        return std::make_pair(int32_t(c) * binChunk, std::min(int32_t(c + 1) * binChunk, n));
    };
    const Sides sides(item, choice);
    auto isLeft = [&sides](const SbvhRef& ref) { return sides.isLeft(ref); };
    // Every reference of a chunk starts below j, ends above it, or both (or lies on one side of
    // it by its centre): its bins count both sides without another pass over the references.
    std::vector<int32_t> leftIn(chunks, 0), straddlingIn(chunks, 0);
    for (size_t c = 0; c < chunks; ++c)
    {
        if (!choice.spatial)
        {
            const ObjectBins& bins = chunkObjectBins[3 * c + size_t(axis)];
            for (int32_t b = 0; b < j; ++b)
                leftIn[c] += bins.count[b];
            continue;
        }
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
            if (duplicate >= made || !sides.straddles(ref))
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
            swapRefs(item.first[frontAt[size_t(i)]], item.first[backAt[size_t(i)]]);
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
