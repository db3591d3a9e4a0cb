#include "geometry/scene/TriangleMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include "base/Log.h"
#include "base/NeverDestroyed.h"
#include "base/UsableCpus.h"
#include "contract/GeoMath.h"
#include "contract/PrimitiveIntersection.h"
#include "contract/PrimitiveKinds.h"
#include "geometry/DeferredRelease.h"
#include "geometry/bvh/BuildWorkers.h"
#include "geometry/bvh/PageAllocator.h"
#include "geometry/primitives/CompiledTriangle.h"
#include "geometry/primitives/DisplacementTriangle.h"
#include "geometry/primitives/HairPrimitive.h"
#include "geometry/primitives/TriangleSource.h"
#include "shaders/EmitterMaterialData.h"

using namespace geomath;

namespace triangleMeshDetail
{
constexpr double pi = 3.14159265358979323846;

template <typename T>
void releaseShared(TrackedArray<T>& array, uint64_t level)
{
    if (array.isShared())
        array.data.reset();
    array.level = level;
}

// The references of a hierarchy of one primitive, whose record starts among the first float4s,
// are the same in every such mesh of a kind: each mesh of a scene of many one-triangle objects
// holds the one array of its reference, shared and so never written in place (a compile makes a
// mesh its own), rather than an array and its vector of its own. Null for any other references.
constexpr uint32_t sharedReferenceWords = 32;

RefVector<uint32_t>* sharedLoneReference(const std::vector<uint32_t>& references)
{
    if (references.size() != 2 || references[0] >= sharedReferenceWords || references[1] != Bvh::emptyChild)
        return nullptr;
    // Each held here for the life of the process.
    static const NeverDestroyed<std::vector<RefPtr<RefVector<uint32_t>>>> shared([] {
        std::vector<RefPtr<RefVector<uint32_t>>> arrays;
        for (uint32_t word = 0; word < sharedReferenceWords; ++word)
            arrays.emplace_back(new RefVector<uint32_t>(std::vector<uint32_t>{word, Bvh::emptyChild}));
        return arrays;
    }());
    return (*shared)[references[0]].get();
}

bool isSharedLoneReference(const RefVector<uint32_t>* references)
{
    return references && sharedLoneReference(*references) == references;
}

bool sameNode(const Bvh::VNode& a, const Bvh::VNode& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Primitives read between two looks at the cancel byte: a few milliseconds of work.
constexpr size_t cancelBatch = 1024;

// The record room is made for the longest records (seven float4 a triangle) before the read
// tells which the triangles take; most take four. A mesh of up to this many bytes of room gives
// the rest back once read: the room of a small mesh is taken from the heap whole, and one of the
// many small meshes of a scene would keep almost twice its records. A larger mesh keeps it, since
// pages reserved and never written cost nothing and a copy of its records would cost time.
constexpr size_t smallRecordRoomBytes = size_t(1) << 20;

template <typename T>
void giveBackSmallRoom(TrackedArray<T>& array)
{
    const RefVector<T>* held = array.get();
    if (held != nullptr && held->capacity() != held->size() && held->capacity() * sizeof(T) <= smallRecordRoomBytes)
        array.write().shrink_to_fit();
}

// A mesh's triangles are read in runs on threads of their own from two runs of this many triangles
// on, in runs of about that many (more runs than threads, so that none waits long for the last).
constexpr size_t runTriangles = size_t(1) << 14;
constexpr size_t mostRuns = 64;
constexpr int mostReadThreads = 8;
// The pages one worker faults in at a time, and the records of the runs moved in at once.
constexpr size_t faultPieceBytes = size_t(2) << 20;
constexpr size_t recordGroupBytes = size_t(96) << 20;

// Faults in the room an array grows into, a piece ahead of its end at a time, in one call
// rather than a fault at each page: the one-thread read appends to arrays of hundreds of
// megabytes, and with its flat triangles' blocks a fault a page took about a fifth of its time
// (the workers of a read in runs gained nothing measurable from it). Nothing is written; where the
// system cannot, the appends fault the pages in themselves.
template <typename T>
class RoomAhead
{
public:
    RoomAhead(std::vector<T>& array, size_t aheadBytes) : array(array), aheadBytes(aheadBytes) {}

    void keepAhead()
    {
        const auto base = reinterpret_cast<uintptr_t>(array.data());
        const uintptr_t end = base + array.size() * sizeof(T);
        if (base != lastBase)
        {
            // A fresh block: what lies before its end is written already.
            lastBase = base;
            populatedEnd = end;
        }
        if (populatedEnd >= end + aheadBytes / 2)
            return;
        const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
        const uintptr_t start = (std::max(populatedEnd, end) + page - 1) / page * page;
        const uintptr_t limit = std::min(base + array.capacity() * sizeof(T), end + aheadBytes) / page * page;
        if (limit > start)
            madvise(reinterpret_cast<void*>(start), limit - start, MADV_POPULATE_WRITE);
        populatedEnd = std::max(populatedEnd, limit);
    }

private:
    std::vector<T>& array;
    const size_t aheadBytes;
    uintptr_t lastBase = 0;
    uintptr_t populatedEnd = 0;
};
} // namespace triangleMeshDetail

// The flat triangles of one compile, emitted as they are made, in blocks of many: a mesh of
// millions keeps no heap object per triangle, and dropping them (at the end, or when a cancel
// ends the compile early) frees a few blocks. A static triangle that emitted when it was made
// owns nothing, so its destructor, which would do nothing, is not run; a moving one owns its
// corners at shutter close, and those few are destroyed one by one. The blocks are pages of their
// own: made on the workers of a split read, they would otherwise stay with those threads' heaps
// once freed. A mesh that expects fewer triangles than a block holds gets a first block of its
// size: a scene of many small meshes would otherwise map (and fault in) a whole block for each.
class FlatTriangles
{
    struct Unmap
    {
        size_t bytes;
        void operator()(unsigned char* block) const { Bvh::PageAllocator<unsigned char>().deallocate(block, bytes); }
    };

public:
    FlatTriangles() = default;
    FlatTriangles(FlatTriangles&& other) noexcept
        : blocks(std::move(other.blocks)), used(std::exchange(other.used, 0)),
          lastCapacity(std::exchange(other.lastCapacity, 0)), owners(std::move(other.owners))
    {
        other.blocks.clear();
        other.owners.clear();
    }
    FlatTriangles& operator=(FlatTriangles&&) = delete;
    ~FlatTriangles() { clear(); }

    CompiledTriangle* make(const SourceTriangle& source, RefVector<Float4>& records, RefVector<Float2>& uvs)
    {
        if (used == lastCapacity)
            startBlock();
        auto* made = new (blocks.back().get() + sizeof(CompiledTriangle) * used++) CompiledTriangle(source, records, uvs);
        if (made->CompiledTriangle::kind() == MOVING_TRIANGLE)
        {
            try
            {
                owners.push_back(made);
            }
            catch (...)
            {
                // Not listed, it would never be destroyed: it gives its place back instead.
                made->~CompiledTriangle();
                --used;
                throw;
            }
        }
        return made;
    }
    // Each block's pages in one call as it is made, rather than a fault at each: for the one
    // reader of a whole mesh, which leaves at most one block partly unused. The runs of a split
    // read leave theirs to fault page by page: the unused room of their many last blocks would
    // sit on the compile's peak.
    void faultInWholeBlocks() { wholeBlocks = true; }
    // The triangles a mesh's source expects (0 for none known): the first block holds that many
    // when they are fewer than a block's.
    void expect(size_t triangles) { expected = triangles; }

    // The last one made (an invalid one) gives its place to the next.
    void dropLast()
    {
        --used;
        if (!owners.empty() && owners.back() == lastPlace())
        {
            owners.back()->~CompiledTriangle();
            owners.pop_back();
        }
    }
    void clear()
    {
        for (CompiledTriangle* owner : owners)
            owner->~CompiledTriangle();
        owners.clear();
        blocks.clear();
        used = 0;
        lastCapacity = 0;
    }

private:
    void startBlock()
    {
        const size_t capacity = blocks.empty() && expected > 0 ? std::min(expected, blockSize) : blockSize;
        const size_t bytes = sizeof(CompiledTriangle) * capacity;
        blocks.emplace_back(Bvh::PageAllocator<unsigned char>().allocate(bytes), Unmap{bytes});
        // Whole blocks alone: a smaller first one is a small mesh's, from the heap or of a few
        // pages, where the call costs more than the faults it saves.
        if (wholeBlocks && capacity == blockSize)
            madvise(blocks.back().get(), bytes, MADV_POPULATE_WRITE);
        used = 0;
        lastCapacity = capacity;
    }

    // The place dropLast just gave back.
    const void* lastPlace() const { return blocks.back().get() + sizeof(CompiledTriangle) * used; }

    static constexpr size_t blockSize = 16384;
    static constexpr size_t blockBytes = sizeof(CompiledTriangle) * blockSize;
    static_assert(alignof(CompiledTriangle) <= alignof(std::max_align_t), "blocks are allocated for any object");
    // The blocks are most of a large compile's peak, with the records and the builder's references.
    static_assert(sizeof(CompiledTriangle) <= 72, "a flat triangle holds no more than the build needs");
    std::vector<std::unique_ptr<unsigned char[], Unmap>> blocks;
    // The last block's triangles made, of its capacity: equal, the next one starts a block.
    size_t used = 0;
    size_t lastCapacity = 0;
    std::vector<CompiledTriangle*> owners;
    size_t expected = 0;
    bool wholeBlocks = false;
};

using namespace triangleMeshDetail;

// The material indices a mesh's primitives give, checked against its slots; the first one
// outside them is remembered for the compile's one line about it.
struct MaterialCheck
{
    uint32_t slots = 1;
    bool outOfRange = false;
    int64_t firstOutOfRange = 0;

    // The material index to compile, 0 for one outside the slots.
    int32_t checked(int32_t index)
    {
        if (index >= 0 && uint32_t(index) < slots)
            return index;
        if (!outOfRange)
            firstOutOfRange = index;
        outOfRange = true;
        return 0;
    }
    // What a later part of the same read found, after this one.
    void follow(const MaterialCheck& later)
    {
        if (later.outOfRange && !outOfRange)
            *this = later;
    }
};

// The triangles of one run of a split source, read on a worker into arrays of its own, in the
// order the whole source gives them; their record indices count from the run's first record.
struct TriangleRun
{
    RefVector<Float4> records;
    RefVector<Float2> uvs;
    std::vector<GeoPrimitive*, Bvh::PageAllocator<GeoPrimitive*>> primitives;
    std::vector<uint32_t, Bvh::PageAllocator<uint32_t>> materials;
    FlatTriangles flat;
    MaterialCheck materialCheck;
    // A displaced triangle, or one whose record names UVs of the float2 array, cannot be moved
    // into the mesh's arrays as bytes: the source is then read whole.
    bool readWhole = false;
};

// One compile: the primitives between their creation and the hierarchy build, and the material
// index check.
class TriangleMesh::Compilation
{
public:
    Compilation(TriangleMesh& mesh, uint32_t materialSlots) : mesh(mesh) { materials.slots = std::max(materialSlots, 1u); }

    ~Compilation()
    {
        if (materials.outOfRange)
            Log::error("Mesh material index %lld is not one of the mesh's %u material slots; it compiles as 0",
                       static_cast<long long>(materials.firstOutOfRange), materials.slots);
    }

    // The material index to compile, 0 for one outside the slots.
    int32_t checkedMaterial(int32_t index) { return materials.checked(index); }

    // Both readers stop early when the compile is cancelled.
    void readHair(TriangleSource& source, const Cancelable& cancel)
    {
        const float scale = source.scale();
        size_t read = 0;
        while (const SourceHairStrand* given = source.nextHairStrand())
        {
            if (read++ % cancelBatch == 0 && cancel.isCanceled())
                return;
            SourceHairStrand strand = *given;
            strand.materialIndex = checkedMaterial(strand.materialIndex);
            for (int32_t i = 0; i + 1 < strand.pointCount; ++i)
            {
                std::unique_ptr<GeoPrimitive> segment = makeHairSegment(strand, i, scale);
                segment->emit(mesh.primitiveData.write(), mesh.extrasToWrite().uvData.write());
                primitives.push_back(segment.get());
                owned.push_back(std::move(segment));
                growMaterialTables(uint32_t(strand.materialIndex));
                ++mesh.hairSegmentCount;
            }
        }
    }

    void readTriangles(TriangleSource& source, const DisplacementDataCache* cache, const Cancelable& cancel)
    {
        if (readTrianglesInRuns(source, cache, cancel))
            return;
        RefVector<Float4>& records = mesh.primitiveData.write();
        // Most meshes give no extra UVs: the mesh makes its table only for those that do (or
        // keeps the one its hair made).
        RefVector<Float2> ownUvs;
        const bool madeUvs = mesh.uvTable() == nullptr;
        readTrianglesOneByOne(source, cache, cancel, records, madeUvs ? ownUvs : mesh.extras.get()->uvData.write());
        if (madeUvs && !ownUvs.empty())
            static_cast<std::vector<Float2>&>(mesh.extrasToWrite().uvData.write()) =
                std::move(static_cast<std::vector<Float2>&>(ownUvs));
    }

    void readTrianglesOneByOne(TriangleSource& source, const DisplacementDataCache* cache, const Cancelable& cancel,
                               RefVector<Float4>& records, RefVector<Float2>& uvs)
    {
        SourceTriangle fixed;
        size_t read = 0;
        flat.faultInWholeBlocks();
        flat.expect(source.triangleCountEstimate());
        RoomAhead<Float4> recordRoom(records, size_t(1) << 20);
        std::vector<uint32_t>& references = mesh.triangleReferences.values();
        std::vector<uint32_t>& areas = mesh.triangleAreas.values();
        std::vector<uint32_t>& materialWords = mesh.triangleMaterials.values();
        RoomAhead<uint32_t> referenceRoom(references, size_t(64) << 10);
        RoomAhead<uint32_t> areaRoom(areas, size_t(64) << 10);
        RoomAhead<uint32_t> materialRoom(materialWords, size_t(64) << 10);
        RoomAhead<GeoPrimitive*> primitiveRoom(primitives, size_t(128) << 10);
        while (const SourceTriangle* given = source.nextTriangle())
        {
            if (read++ % cancelBatch == 0)
            {
                if (cancel.isCanceled())
                    return;
                recordRoom.keepAhead();
                referenceRoom.keepAhead();
                areaRoom.keepAhead();
                materialRoom.keepAhead();
                primitiveRoom.keepAhead();
            }
            const SourceTriangle* triangle = given;
            if (checkedMaterial(given->materialIndex) != given->materialIndex)
            {
                fixed = *given;
                fixed.materialIndex = 0;
                triangle = &fixed;
            }
            GeoPrimitive* primitive = nullptr;
            PrimitiveKind kind = DISPLACED_TRIANGLE;
            float area = 0.0f;
            if (isDisplaced(*triangle, cache))
            {
                std::unique_ptr<GeoPrimitive> displaced = makeTrianglePrimitive(*triangle, cache);
                if (displaced->isInvalid())
                    continue;
                displaced->emit(records, uvs);
                primitive = displaced.get();
                kind = displaced->kind();
                area = displaced->area();
                owned.push_back(std::move(displaced));
            }
            else
            {
                // Called as the flat triangle's own functions, not through the virtual table: a large
                // mesh makes millions of these calls.
                CompiledTriangle* made = flat.make(*triangle, records, uvs);
                if (made->CompiledTriangle::isInvalid())
                {
                    flat.dropLast();
                    continue;
                }
                primitive = made;
                kind = made->CompiledTriangle::kind();
                area = made->CompiledTriangle::area();
            }
            references.push_back(primitiveReference(uint32_t(primitive->index), kind));
            if (kind == DISPLACED_TRIANGLE)
                ++mesh.displacedTriangleCount;
            else
                ++mesh.triangleCount;
            const uint32_t material = uint32_t(triangle->materialIndex);
            areas.push_back(areaWord(area));
            materialWords.push_back(material);
            growMaterialTables(material);
            materialAreas[material] += area;
            ++mesh.materialTriangleCounts.values()[material];
            primitives.push_back(primitive);
        }
    }

    // True when the source's triangles were read in runs on worker threads, or the compile was
    // cancelled meanwhile; false leaves the source unread and the mesh as it was.
    bool readTrianglesInRuns(TriangleSource& source, const DisplacementDataCache* cache, const Cancelable& cancel)
    {
        const uint32_t estimate = source.triangleCountEstimate();
        // A mesh too small for two runs reads on its own thread whatever the processors: counting
        // them reads the control group's files, a dozen calls to the system for each small mesh.
        if (size_t(estimate) / runTriangles < 2)
            return false;
        const int threads = mesh.readThreadLimit > 0 ? mesh.readThreadLimit
                                                      : int(std::min(usableCpus::count(), unsigned(mostReadThreads)));
        const size_t wanted = threads > 1 ? std::min(mostRuns, size_t(estimate) / runTriangles) : 0;
        std::vector<std::unique_ptr<TriangleSource>> sources = wanted >= 2 ? source.splitTriangles(wanted)
                                                                           : std::vector<std::unique_ptr<TriangleSource>>();
        if (sources.size() < 2)
            return false;
        std::vector<TriangleRun> runs(sources.size());
        for (TriangleRun& run : runs)
            run.materialCheck.slots = materials.slots;
        std::vector<std::string> names;
        BuildWorkers workers("mesh read ", int(std::min<size_t>(sources.size(), size_t(threads))), names);
        runOn(workers, runs.size(), [&](size_t r) { readRun(*sources[r], cache, cancel, runs[r]); });
        const bool whole = std::any_of(runs.begin(), runs.end(), [](const TriangleRun& run) { return run.readWhole; });
        if (cancel.isCanceled())
        {
            DeferredRelease::hand(std::move(runs));
            return true;
        }
        if (whole)
        {
            DeferredRelease::hand(std::move(runs));
            return false;
        }
        takeRuns(runs, workers);
        return true;
    }

    // False when the references could not name every record (29-bit float4 indices).
    bool referencesFit() const { return mesh.primitiveData.size() <= size_t(largestPrimitiveIndex) + 1; }

    void buildHierarchy(Bvh::Builder& builder, Bvh::ProgressCallback progress, uint64_t progressData)
    {
        // The list of primitives is the build's to let go: the references name them.
        builder.buildSplit(std::move(primitives), progress, progressData);
    }

    // Room for the primitives a source estimates, in one block: grown one at a time, the list of
    // a large mesh would be copied a score of times.
    void reservePrimitives(size_t count) { primitives.reserve(count); }

    bool empty() const { return primitives.empty(); }
    // The area of the triangles of each material index read, summed in read order.
    std::vector<float>&& takeMaterialAreas() { return std::move(materialAreas); }
    void dropPrimitives()
    {
        primitives.clear();
        owned.clear();
        flat.clear();
        runFlats.clear();
    }
    // A cancelled compile leaves its flat triangles' blocks to the release helper; they are
    // bytes only. Hair and displaced primitives, which may share data with others, go here.
    void dropPrimitivesLater()
    {
        DeferredRelease::hand(std::make_pair(std::move(primitives), std::move(flat)));
        DeferredRelease::hand(std::move(runFlats));
        primitives.clear();
        owned.clear();
    }

private:
    void readRun(TriangleSource& source, const DisplacementDataCache* cache, const Cancelable& cancel, TriangleRun& out)
    {
        const uint32_t estimate = source.triangleCountEstimate();
        out.records.reserve(size_t(4) * estimate);
        out.primitives.reserve(estimate);
        out.materials.reserve(estimate);
        SourceTriangle fixed;
        size_t read = 0;
        while (const SourceTriangle* given = source.nextTriangle())
        {
            if (read++ % cancelBatch == 0 && cancel.isCanceled())
                return;
            const SourceTriangle* triangle = given;
            if (out.materialCheck.checked(given->materialIndex) != given->materialIndex)
            {
                fixed = *given;
                fixed.materialIndex = 0;
                triangle = &fixed;
            }
            if (isDisplaced(*triangle, cache))
            {
                out.readWhole = true;
                return;
            }
            CompiledTriangle* made = out.flat.make(*triangle, out.records, out.uvs);
            if (made->CompiledTriangle::isInvalid())
            {
                out.flat.dropLast();
                continue;
            }
            if (!out.uvs.empty())
            {
                out.readWhole = true;
                return;
            }
            out.primitives.push_back(made);
            out.materials.push_back(uint32_t(triangle->materialIndex));
        }
    }

    // Appends the runs' triangles as the whole read would have, in the same order (the material
    // areas are summed in it), their records moved after the mesh's own; the workers copy a run
    // each. The records go over in groups of runs, each run's let go once copied, so that the
    // mesh never holds its records twice.
    void takeRuns(std::vector<TriangleRun>& runs, BuildWorkers& workers)
    {
        RefVector<Float4>& records = mesh.primitiveData.write();
        std::vector<size_t> recordBase(runs.size()), triangleBase(runs.size());
        size_t recordCount = records.size(), triangleCount = mesh.triangleReferences.size();
        for (size_t r = 0; r < runs.size(); ++r)
        {
            recordBase[r] = recordCount;
            triangleBase[r] = triangleCount;
            recordCount += runs[r].records.size();
            triangleCount += runs[r].primitives.size();
            materials.follow(runs[r].materialCheck);
        }
        const size_t firstTaken = mesh.triangleReferences.size();
        // The hair segments read before come first among the primitives.
        const size_t firstPrimitive = primitives.size() - firstTaken;
        const size_t primitiveCount = firstPrimitive + triangleCount;
        primitives.reserve(primitiveCount);
        records.reserve(recordCount);
        mesh.triangleReferences.reserve(triangleCount);
        mesh.triangleAreas.reserve(triangleCount);
        mesh.triangleMaterials.reserve(triangleCount);
        for (size_t first = 0, end = 0; first < runs.size(); first = end)
        {
            size_t groupBytes = 0;
            for (end = first; end < runs.size() && groupBytes < recordGroupBytes; ++end)
                groupBytes += runs[end].records.size() * sizeof(Float4);
            const size_t groupEnd = end < runs.size() ? recordBase[end] : recordCount;
            faultInTogether(workers, {spareRoom(records, groupEnd)});
            records.resize(groupEnd);
            runOn(workers, end - first, [&](size_t i) {
                RefVector<Float4>& from = runs[first + i].records;
                std::copy(from.begin(), from.end(), records.begin() + std::ptrdiff_t(recordBase[first + i]));
                RefVector<Float4>().swap(from);
            });
            // The runs' records lie on the workers' heaps in pieces the allocator would keep.
            DeferredRelease::returnFreedMemoryNow();
        }
        // Only now, so that the tables' pages never come on top of a group of records held twice.
        faultInTogether(workers, {spareRoom(mesh.triangleReferences.values(), triangleCount),
                                  spareRoom(mesh.triangleAreas.values(), triangleCount),
                                  spareRoom(mesh.triangleMaterials.values(), triangleCount), spareRoom(primitives, primitiveCount)});
        std::vector<uint32_t>& references = mesh.triangleReferences.values();
        std::vector<uint32_t>& areas = mesh.triangleAreas.values();
        std::vector<uint32_t>& materialWords = mesh.triangleMaterials.values();
        references.resize(triangleCount);
        areas.resize(triangleCount);
        materialWords.resize(triangleCount);
        primitives.resize(primitiveCount);
        runOn(workers, runs.size(), [&](size_t r) {
            TriangleRun& run = runs[r];
            for (size_t i = 0, at = triangleBase[r]; i < run.primitives.size(); ++i, ++at)
            {
                // A run holds flat triangles alone.
                auto* primitive = static_cast<CompiledTriangle*>(run.primitives[i]);
                primitive->index += int32_t(recordBase[r]);
                references[at] = primitiveReference(uint32_t(primitive->index), primitive->CompiledTriangle::kind());
                areas[at] = areaWord(primitive->CompiledTriangle::area());
                materialWords[at] = run.materials[i];
                primitives[firstPrimitive + at] = primitive;
            }
            decltype(run.primitives)().swap(run.primitives);
            decltype(run.materials)().swap(run.materials);
        });
        DeferredRelease::returnFreedMemoryNow();
        for (size_t t = firstTaken; t < triangleCount; ++t)
        {
            const uint32_t material = mesh.triangleMaterials[t];
            growMaterialTables(material);
            materialAreas[material] += mesh.triangleArea(t);
            ++mesh.materialTriangleCounts.values()[material];
        }
        mesh.triangleCount += triangleCount - firstTaken;
        for (TriangleRun& run : runs)
            runFlats.push_back(std::move(run.flat));
    }

    // The bytes an array's elements from its size up to count will take, inside its capacity.
    template <typename T>
    static std::pair<unsigned char*, size_t> spareRoom(std::vector<T>& array, size_t count)
    {
        return {reinterpret_cast<unsigned char*>(array.data() + array.size()), (count - array.size()) * sizeof(T)};
    }

    // The fresh pages of the arrays' spare room are faulted in by the workers at once, before
    // one thread fills them: faulting in hundreds of megabytes takes the one thread longer than
    // writing them. Nothing is written; where the system cannot, the fill faults them in itself.
    static void faultInTogether(BuildWorkers& workers, std::initializer_list<std::pair<unsigned char*, size_t>> rooms)
    {
        const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
        std::vector<std::pair<uintptr_t, uintptr_t>> pieces;
        for (const auto& room : rooms)
        {
            const uintptr_t begin = (uintptr_t(room.first) + page - 1) / page * page;
            const uintptr_t end = (uintptr_t(room.first) + room.second) / page * page;
            for (uintptr_t at = begin; at < end; at += faultPieceBytes)
                pieces.emplace_back(at, std::min<uintptr_t>(end, at + faultPieceBytes));
        }
        runOn(workers, pieces.size(), [&](size_t i) {
            madvise(reinterpret_cast<void*>(pieces[i].first), pieces[i].second - pieces[i].first, MADV_POPULATE_WRITE);
        });
    }

    static void runOn(BuildWorkers& workers, size_t count, const std::function<void(size_t)>& task)
    {
        if (workers.size() > 0)
            workers.run(count, task);
        else
            for (size_t i = 0; i < count; ++i)
                task(i);
    }

    void growMaterialTables(uint32_t material)
    {
        if (materialAreas.size() <= material)
            materialAreas.resize(size_t(material) + 1, 0.0f);
        if (mesh.materialTriangleCounts.size() <= material)
            mesh.materialTriangleCounts.values().resize(size_t(material) + 1, 0);
    }

    TriangleMesh& mesh;
    MaterialCheck materials;
    std::vector<float> materialAreas;
    // Every primitive in the order it was made; hair segments and displaced triangles are
    // owned one by one, flat triangles in large blocks.
    std::vector<GeoPrimitive*> primitives;
    std::vector<std::unique_ptr<GeoPrimitive>> owned;
    FlatTriangles flat;
    // The flat triangles of the runs read on worker threads.
    std::vector<FlatTriangles> runFlats;
};

// A scene may hold a mesh an object: what a mesh of one triangle never uses sits behind a pointer,
// and the tables side by side and the fields beside the lock keep it, with its kept record, in a
// heap chunk of 272 bytes (264 and the chunk's 8).
static_assert(sizeof(SteppedWords) == 12 && alignof(SteppedWords) == 4, "a table is three 32-bit words");
static_assert(sizeof(void*) != 8 || sizeof(TriangleMesh) <= 264, "a mesh outgrew its heap chunk");

TriangleMesh::TriangleMesh() = default;
TriangleMesh::~TriangleMesh() = default;

std::unique_ptr<HairPrimitive> TriangleMesh::makeHairSegment(const SourceHairStrand& strand, int32_t i, float scale)
{
    const Float3* p = strand.points;
    const int32_t n = strand.pointCount;
    const Float3 startTangent = normalize(sub(p[i + 1], p[std::max(i - 1, 0)]));
    const Float3 endTangent = normalize(sub(p[std::min(i + 2, n - 1)], p[i]));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Float3 e0{nan, nan, nan}, e1{nan, nan, nan};
    if (strand.endPoints)
    {
        e0 = geomath::scale(strand.endPoints[i], scale);
        e1 = geomath::scale(strand.endPoints[i + 1], scale);
    }
    const int32_t t0 = strand.perPointThickness ? i : 0, t1 = strand.perPointThickness ? i + 1 : 0;
    return std::make_unique<HairPrimitive>(0.5f * scale * strand.thickness[t0], 0.5f * scale * strand.thickness[t1],
                                           geomath::scale(p[i], scale), geomath::scale(p[i + 1], scale), e0, e1,
                                           geomath::scale(startTangent, -1.0f), endTangent, strand.uv,
                                           strand.materialIndex, strand.objectLayerIndex);
}

bool TriangleMesh::compile(TriangleSource& source, Bvh::ProgressCallback progress, uint64_t progressData,
                           const CancelFlag* cancelFlag, const DisplacementDataCache* displacementCache,
                           uint32_t materialSlots)
{
    std::lock_guard<CompactRecursiveLock> hold(mutex);
    compileFailed = false;
    if (progress)
        progress(progressData, int32_t(0xFFFFFFFFu), "Compiling mesh");
    ++changeLevel;
    releaseShared(primitiveData, changeLevel);
    releaseShared(bvhNodes, changeLevel);
    // Shared by every lone leaf of its kind, and never written in place: kept, as held arrays
    // are, until the compile gives the mesh others.
    if (isSharedLoneReference(primitiveRefs.get()))
        primitiveRefs.level = changeLevel;
    else
        releaseShared(primitiveRefs, changeLevel);
    // Snapshots keep the arrays they hold; an array left unwritten publishes as absent at this level.
    extras.reset();
    try
    {
        hasSoleMaterialArea = false;
        primitiveData.write().clear();
        triangleReferences.clear();
        triangleAreas.clear();
        triangleMaterials.clear();
        materialTriangleCounts.clear();
        triangleCount = displacedTriangleCount = hairSegmentCount = 0;

        const uint64_t t = source.triangleCountEstimate(), h = source.hairStrandCountEstimate();
        if (t + h != 0)
        {
            primitiveData.write().reserve(size_t(7 * t + 6 * h));
            triangleReferences.reserve(size_t(t));
            triangleAreas.reserve(size_t(t + h));
            triangleMaterials.reserve(size_t(t + h));
        }
        Compilation compilation(*this, materialSlots);
        compilation.reservePrimitives(size_t(t + h));
        const Cancelable cancel(cancelFlag);
        compilation.readHair(source, cancel);
        compilation.readTriangles(source, displacementCache, cancel);
        if (cancel.isCanceled())
        {
            compilation.dropPrimitivesLater();
            return false;
        }
        if (compilation.empty())
        {
            reportError("This source doesn't contain any primitives!");
            return false;
        }
        if (!compilation.referencesFit())
        {
            reportError("The mesh's primitive data exceed what primitive references can name");
            compileFailed = true;
            return false;
        }
        source.readingDone();
        // Before the build, so that its peak holds no table a rule gives. The areas were given
        // room for the source's estimate, which counts polygons that give no triangle too.
        triangleReferences.settle();
        triangleMaterials.settle();
        triangleAreas.settle();
        if (!triangleAreas.empty() && !triangleAreas.isStepped())
            triangleAreas.values().shrink_to_fit();
        keepAreasFromRecords();
        keepMaterialAreas(compilation.takeMaterialAreas());
        materialTriangleCounts.settle();
        giveBackSmallRoom(primitiveData);
        Bvh::Builder builder;
        builder.cancelFlag = cancelFlag;
        builder.method = Bvh::Builder::SPLIT;
        compilation.buildHierarchy(builder, progress, progressData);
        if (builder.isCanceled())
        {
            compilation.dropPrimitivesLater();
            DeferredRelease::hand(std::make_pair(std::move(builder.nodes), std::move(builder.indices)));
            return false;
        }
        compilation.dropPrimitives();
        bounds = builder.bounds;
        const bool loneLeaf = builder.nodes.size() == 1 && sameNode(builder.nodes[0], loneLeafNode(bounds));
        RefVector<uint32_t>* shared = sharedLoneReference(builder.indices);
        if (loneLeaf && shared)
        {
            bvhNodes.data.reset();
            bvhNodes.stamp();
        }
        else
            static_cast<std::vector<Bvh::VNode>&>(bvhNodes.write()) = std::move(builder.nodes);
        if (shared)
        {
            primitiveRefs.data = shared;
            primitiveRefs.stamp();
        }
        else
            static_cast<std::vector<uint32_t>&>(primitiveRefs.write()) = std::move(builder.indices);
        keepLoneRecord();
        return true;
    }
    catch (const std::bad_alloc&)
    {
        reportError("Out of memory while compiling a mesh");
    }
    catch (const std::length_error&)
    {
        reportError("Out of memory while compiling a mesh");
    }
    compileFailed = true;
    return false;
}

// Out of line, so that the build's check and every later read run the same instructions on the
// same record: the same bits.
__attribute__((noinline)) bool TriangleMesh::recordArea(size_t t, float& area) const
{
    const uint32_t reference = triangleReferences[t];
    const uint32_t kind = reference & 7u;
    if (kind != STATIC_TRIANGLE && kind != MOVING_TRIANGLE)
        return false;
    const primitiveRecord::Triangle corners = primitiveRecord::triangleAt(records(), reference, 0.0f);
    area = 0.5f * geomath::length(geomath::cross(corners.edge1, corners.edge2));
    return true;
}

float TriangleMesh::areaFromRecords(size_t t) const
{
    const size_t block = t / areaBlock;
    const AreaExceptions& exceptions = *extras.get()->areaExceptions;
    const std::vector<AreaException>& triangles = exceptions.triangles;
    const std::vector<uint32_t>& starts = exceptions.blockStarts;
    const uint32_t end = block + 1 < starts.size() ? starts[block + 1] : uint32_t(triangles.size());
    for (uint32_t i = starts[block]; i < end && triangles[i].triangle <= t; ++i)
        if (triangles[i].triangle == t)
            return areaOfWord(triangles[i].word);
    float area = 0.0f;
    recordArea(t, area);
    return area;
}

const std::shared_ptr<const Bvh::PackedHierarchy>& TriangleMesh::packedForm() const
{
    static const NeverDestroyed<std::shared_ptr<const Bvh::PackedHierarchy>> none;
    const Extras* held = extras.get();
    return held ? held->packedHierarchy : *none;
}

void TriangleMesh::keepMaterialAreas(std::vector<float>&& areas)
{
    if (areas.size() == 1)
    {
        soleMaterialArea = areas[0];
        hasSoleMaterialArea = true;
        return;
    }
    static_cast<std::vector<float>&>(extrasToWrite().materialAreas.write()) = std::move(areas);
}

void TriangleMesh::keepAreasFromRecords()
{
    const size_t count = triangleAreas.size();
    // A table of a rule takes no room; one that is not read as the references are is kept.
    if (triangleAreas.isStepped() || count == 0 || count != triangleReferences.size() || recordCount() == 0)
        return;
    std::vector<AreaException> exceptions;
    for (size_t t = 0; t < count; ++t)
    {
        float area = 0.0f;
        const uint32_t word = triangleAreas[t];
        if (!recordArea(t, area) || areaWord(area) != word)
        {
            exceptions.push_back({uint32_t(t), word});
            // Past a quarter of the table's bytes it is kept as it is.
            if (exceptions.size() * sizeof(AreaException) > count * sizeof(uint32_t) / 4)
                return;
        }
    }
    std::vector<uint32_t> blocks((count + areaBlock - 1) / areaBlock);
    size_t next = 0;
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        while (next < exceptions.size() && exceptions[next].triangle < b * areaBlock)
            ++next;
        blocks[b] = uint32_t(next);
    }
    exceptions.shrink_to_fit();
    auto kept = std::make_unique<AreaExceptions>();
    kept->triangles = std::move(exceptions);
    kept->blockStarts = std::move(blocks);
    extrasToWrite().areaExceptions = std::move(kept);
    triangleAreas.dropWords();
}

void TriangleMesh::releaseHierarchy()
{
    std::lock_guard<CompactRecursiveLock> hold(mutex);
    if (!bvhNodes.get() || !primitiveRefs.get())
        return;
    packHierarchy();
    bvhNodes.data.reset();
    primitiveRefs.data.reset();
}

void TriangleMesh::packHierarchy()
{
    std::lock_guard<CompactRecursiveLock> hold(mutex);
    if (!packedForm() && bvhNodes.get() && primitiveRefs.get())
        extrasToWrite().packedHierarchy =
            std::make_shared<const Bvh::PackedHierarchy>(*bvhNodes.get(), *primitiveRefs.get());
}

Bvh::VNode TriangleMesh::loneLeafNode(const Aabb& box)
{
    Bvh::VNode node;
    Bvh::setChildBox(node, 0, box);
    node.child[0] = node.child[1] = -1;
    return node;
}

size_t TriangleMesh::recordCount() const
{
    if (primitiveData.get())
        return primitiveData.size();
    return triangleCount == 1 && displacedTriangleCount == 0 && hairSegmentCount == 0 ? keptRecordFloat4s : 0;
}

void TriangleMesh::keepLoneRecord()
{
    const RefVector<Float4>* held = primitiveData.get();
    if (!held || held->size() != keptRecordFloat4s || triangleCount != 1 || displacedTriangleCount != 0
        || hairSegmentCount != 0 || (triangleReferences[0] & 7u) != STATIC_TRIANGLE)
        return;
    std::copy(held->begin(), held->end(), keptRecord);
    // Snapshots that hold the array keep it; its level stays the records' level.
    primitiveData.data.reset();
}

bool TriangleMesh::isLoneLeaf() const
{
    return !bvhNodes.get() && isSharedLoneReference(primitiveRefs.get());
}

Bvh::VNode TriangleMesh::rootNode() const
{
    if (const RefVector<Bvh::VNode>* nodes = bvhNodes.get())
        return (*nodes)[0];
    return loneLeafNode(bounds);
}

size_t TriangleMesh::nodeCount() const
{
    return isLoneLeaf() ? 1 : bvhNodes.size();
}

bool TriangleMesh::hasHierarchy()
{
    std::lock_guard<CompactRecursiveLock> hold(mutex);
    return !packedForm() || (bvhNodes.get() && primitiveRefs.get());
}

void TriangleMesh::restoreHierarchy()
{
    std::lock_guard<CompactRecursiveLock> hold(mutex);
    const std::shared_ptr<const Bvh::PackedHierarchy>& packedHierarchy = packedForm();
    if (!packedHierarchy || (bvhNodes.get() && primitiveRefs.get()))
        return;
    // Not written through write(): that would stamp a new level on the same contents.
    bvhNodes.data = GeometryData::unpackedNodes(*packedHierarchy);
    primitiveRefs.data = GeometryData::unpackedReferences(*packedHierarchy);
}

bool TriangleMesh::releaseHierarchyOf(GeometryData& published)
{
    std::lock_guard<CompactRecursiveLock> hold(mutex);
    if (!bvhNodes.get() || published.bvhNodes.ref.get() != bvhNodes.get() ||
        published.primitiveRefs.ref.get() != primitiveRefs.get())
        return false;
    releaseHierarchy();
    published.packedHierarchy = packedForm();
    published.bvhNodes.ref.reset();
    published.primitiveRefs.ref.reset();
    return true;
}

std::shared_mutex& TriangleMesh::hierarchyReaders()
{
    static std::shared_mutex readers;
    return readers;
}

size_t TriangleMesh::packedHierarchyBytes()
{
    std::lock_guard<CompactRecursiveLock> hold(mutex);
    const std::shared_ptr<const Bvh::PackedHierarchy>& packedHierarchy = packedForm();
    return packedHierarchy ? packedHierarchy->bytes() : 0;
}

void TriangleMesh::toGeometryData(GeometryData& out)
{
    std::lock_guard<CompactRecursiveLock> hold(mutex);
    restoreHierarchy();
    out.instanceCount = 1;
    out.triangleCount = uint32_t(triangleCount);
    out.displacedTriangleCount = uint32_t(displacedTriangleCount);
    out.hairSegmentCount = uint32_t(hairSegmentCount);
    out.materialCount = int32_t(materialTriangleCounts.size());
    out.bounds = bounds;
    out.changeLevel = changeLevel;
    primitiveData.publishTo(out.primitiveData);
    if (!primitiveData.get() && recordCount() != 0)
        out.primitiveData.ref = new RefVector<Float4>(std::vector<Float4>(keptRecord, keptRecord + keptRecordFloat4s));
    bvhNodes.publishTo(out.bvhNodes);
    if (isLoneLeaf())
        out.bvhNodes.ref = new RefVector<Bvh::VNode>(std::vector<Bvh::VNode>{loneLeafNode(bounds)});
    primitiveRefs.publishTo(out.primitiveRefs);
    out.instanceTransforms.ref.reset();
    out.instanceTransforms.level = changeLevel;
    out.uvData.ref.reset();
    out.uvData.level = changeLevel;
    out.materialAreas.ref.reset();
    out.materialAreas.level = changeLevel;
    if (const Extras* held = extras.get())
    {
        held->uvData.publishTo(out.uvData);
        held->materialAreas.publishTo(out.materialAreas);
    }
}

TriangleMesh::EmitterTriangle TriangleMesh::emitterTriangle(size_t t) const
{
    EmitterTriangle record{};
    const uint32_t reference = triangleReferences[t];
    const uint32_t kind = reference & 7u;
    if (kind != STATIC_TRIANGLE && kind != MOVING_TRIANGLE)
        return record;
    const primitiveRecord::Triangle corners = primitiveRecord::triangleAt(records(), reference, 0.0f);
    record.vertices[0] = corners.a;
    record.vertices[1] = add(corners.a, corners.edge1);
    record.vertices[2] = add(corners.a, corners.edge2);
    record.reference = reference;
    return record;
}

float TriangleMesh::emittedPower(const EmitterMaterialData& material, float area)
{
    if (material.surfaceBrightness)
        return float(double(material.power) * double(area) * pi / 7.0);
    return material.power;
}

std::pair<float, float> TriangleMesh::emissionWeights(const EmitterMaterialData& material, float area, float powerSum,
                                                      float portalArea, float factor)
{
    const float inverseArea = area > 0.0f ? 1.0f / area : 0.0f;
    const float density = material.surfaceBrightness ? 1.0f / 7.0f : inverseArea * 0.31830987f;
    // A sum of 0 or less has nothing to share out: the weight is 0, never 0/0 in the CDF.
    switch (material.kind)
    {
    case EmitterMaterialData::Portal:
        return {inverseArea, portalArea > 0.0f ? factor / portalArea : 0.0f};
    case EmitterMaterialData::Emitting:
        if (!(powerSum > 0.0f))
            return {density, 0.0f};
        if (material.surfaceBrightness)
            return {density, factor * material.samplingRate * material.power * float(pi) / 7.0f / powerSum};
        return {density, factor * material.samplingRate * inverseArea * material.power / powerSum};
    default:
        return {density, 0.0f};
    }
}

void TriangleMesh::buildEmitterData(const std::vector<EmitterMaterialData>& emitterMaterials, uint64_t level,
                                    TrackedEmitterData& out)
{
    std::lock_guard<CompactRecursiveLock> hold(mutex);
    float powerSum = 0.0f, portalArea = 0.0f;
    for (size_t i = 0; i < materialAreaCount() && i < emitterMaterials.size(); ++i)
    {
        const EmitterMaterialData& material = emitterMaterials[i];
        const float area = materialArea(i);
        if (area == 0.0f)
            continue;
        if (material.kind == EmitterMaterialData::Emitting && material.samplingRate != 0.0f)
            powerSum += emittedPower(material, area);
        else if (material.kind == EmitterMaterialData::Portal)
            portalArea += area;
    }
    fillEmitterData(emitterMaterials, level, out, nullptr, powerSum, portalArea);
}

void TriangleMesh::fillEmitterData(const std::vector<EmitterMaterialData>& emitterMaterials, uint64_t level,
                                   TrackedEmitterData& out, float* totalOut, float powerSum, float portalArea)
{
    std::lock_guard<CompactRecursiveLock> hold(mutex);
    out.reset(level);
    RefVector<float>& cdf = out.cdf.write();
    RefVector<Float2>& emitters = out.emitters.write();
    RefVector<Float2>& weights = out.materialWeights.write();
    static const NeverDestroyed<EmitterMaterialData> notEmitting;
    auto materialOf = [&](size_t index) -> const EmitterMaterialData& {
        return index < emitterMaterials.size() ? emitterMaterials[index] : *notEmitting;
    };
    const size_t materialCount = materialAreaCount();
    size_t emitterCount = 0;
    for (size_t i = 0; i < materialCount; ++i)
    {
        const auto pair = emissionWeights(materialOf(i), materialArea(i), powerSum, portalArea, 1.0f);
        weights.push_back({pair.first, pair.second});
        if (materialOf(i).kind != EmitterMaterialData::NotEmitting && i < materialTriangleCounts.size())
            emitterCount += materialTriangleCounts[i];
    }
    cdf.reserve(emitterCount);
    emitters.reserve(emitterRecord::triangleElements * emitterCount);
    float running = 0.0f;
    // A mesh without a triangle of an emitting or portal material, most meshes, lists none: the
    // walk over its millions of triangles is not made.
    for (size_t t = 0; emitterCount != 0 && t < triangleMaterials.size(); ++t)
    {
        const uint32_t material = triangleMaterials[t];
        if (materialOf(material).kind == EmitterMaterialData::NotEmitting)
            continue;
        const size_t start = emitters.size();
        emitters.resize(start + emitterRecord::triangleElements);
        const EmitterTriangle record = emitterTriangle(t);
        std::memcpy(&emitters[start], &record, sizeof record);
        cdf.push_back(running);
        running += triangleArea(t) * weights[material].y;
    }
    if (totalOut)
        *totalOut = running;
    const float scale = running != 0.0f ? 1.0f / running : 0.0f;
    for (float& value : cdf)
        value *= scale;
    for (Float2& pair : weights)
        pair.y *= scale;
    out.emitterCount = int32_t(cdf.size());
    out.emitterMeshCount = 0;
}
