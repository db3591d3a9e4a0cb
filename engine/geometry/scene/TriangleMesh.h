#pragma once
// The compiled form of one mesh geometry: the primitive records the kernels read (float4 and
// float2 arrays), the mesh's split hierarchy (nodes and primitive references), bounds, counts,
// per-material areas, and what the emitter sampling needs per triangle. Compiled once on the
// render data compiler thread, then only read (copied into GeometryData, asked for emitter data)
// while any snapshot or table entry holds it; only its hierarchy may be let go and laid out again.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "contract/EmitterRecords.h"
#include "geometry/EmitterData.h"
#include "geometry/GeometryData.h"
#include "geometry/bvh/BvhBuilder.h"
#include "geometry/bvh/PackedHierarchy.h"
#include "geometry/scene/CompactRecursiveLock.h"
#include "geometry/scene/SteppedWords.h"
#include "nodes/RefCounter.h"
#include "nodes/TrackedArray.h"

class DisplacementDataCache;
class HairPrimitive;
class TriangleSource;
struct EmitterMaterialData;
struct SourceHairStrand;

class TriangleMesh : public RefCounter
{
public:
    // Copied unchanged into the emitter table.
    using EmitterTriangle = emitterRecord::Triangle;

    TriangleMesh();
    ~TriangleMesh() override;

    // False when the source gave no primitive, the build was cancelled or memory ran out (each
    // with its log line but the cancel); the caller then drops the mesh. materialSlots (at least
    // 1) bounds the material indices: others compile as 0. progress may be null. compileFailed
    // tells the failures that leave primitives out of the scene (memory, too much data) from an
    // empty source and a cancel.
    bool compile(TriangleSource& source, Bvh::ProgressCallback progress, uint64_t progressData,
                 const CancelFlag* cancelFlag, const DisplacementDataCache* displacementCache,
                 uint32_t materialSlots = 1);
    // Lays the hierarchy out again first when it was let go.
    void toGeometryData(GeometryData& out);
    // Lets go of the hierarchy's nodes and primitive references, once the readers that walk them
    // hold their own: the mesh keeps them packed (Bvh::PackedHierarchy, about a sixth of their
    // bytes), and the counts, bounds, records and levels stay. Only where no compile reads the
    // mesh (a table entry may be read by the compilers of several scenes): a compile reads the
    // arrays in place, without the mesh's lock.
    void releaseHierarchy();
    // Makes the packed form a release keeps, letting go of nothing: the slow part of a release,
    // for a caller that holds no lock a render waits for.
    void packHierarchy();
    bool hasHierarchy();
    // The nodes and references let go of, laid out again from the packed form: the same bits at
    // the same levels, which every holder of those levels already has. Nothing when they are held.
    void restoreHierarchy();
    // The bytes of the packed form; 0 before the first release after a compile.
    size_t packedHierarchyBytes();
    // Lets go as releaseHierarchy does where `published` holds this mesh's nodes and references,
    // and has it hold the packed form in their place; false where it holds other arrays.
    bool releaseHierarchyOf(GeometryData& published);
    // Held shared by every compile that reads meshes' hierarchies in place (a scene's compile), and
    // alone by whoever lets one go.
    static std::shared_mutex& hierarchyReaders();

    // A hierarchy of one leaf over the first records (a mesh of one triangle) keeps no node
    // array: its node is the lone leaf's of the bounds (loneLeafNode), read through rootNode and
    // published in an array of its own, and its references are the array every such mesh of its
    // kind shares. A scene of many one-triangle objects holds no node and vector of each.
    static Bvh::VNode loneLeafNode(const Aabb& bounds);
    // The primitive records: the array's, or the one record of a mesh of a single static triangle,
    // which the mesh keeps in itself (keptRecord) where an array would take two heap blocks of
    // each of a scene's many one-triangle objects. Published in an array of its own.
    const Float4* records() const { return primitiveData.get() ? primitiveData.get()->data() : keptRecord; }
    size_t recordCount() const;
    bool isLoneLeaf() const;
    // The hierarchy's root, held or the lone leaf's, and its nodes (the lone leaf's one counted).
    Bvh::VNode rootNode() const;
    size_t nodeCount() const;

    // The area of the triangles of each material index, as many as the mesh's highest index + 1.
    size_t materialAreaCount() const
    {
        const Extras* held = extras.get();
        return hasSoleMaterialArea ? 1 : held ? held->materialAreas.size() : 0;
    }
    float materialArea(size_t material) const
    {
        return hasSoleMaterialArea ? soleMaterialArea : (*extras.get()->materialAreas.get())[material];
    }
    // The table of the material areas; null for a mesh of one material, which keeps its area alone.
    const RefVector<float>* materialAreaTable() const
    {
        const Extras* held = extras.get();
        return held ? held->materialAreas.get() : nullptr;
    }
    // The extra UVs of the records; null for a mesh that has none.
    const RefVector<Float2>* uvTable() const
    {
        const Extras* held = extras.get();
        return held ? held->uvData.get() : nullptr;
    }
    size_t uvCount() const
    {
        const Extras* held = extras.get();
        return held ? held->uvData.size() : 0;
    }

    float triangleArea(size_t t) const
    {
        const Extras* held = extras.get();
        if (!held || !held->areaExceptions)
            return areaOfWord(triangleAreas[t]);
        return areaFromRecords(t);
    }
    // The bytes the areas take: their table, or the triangles whose record gives another area.
    size_t areaBytes() const
    {
        const Extras* held = extras.get();
        const AreaExceptions* exceptions = held ? held->areaExceptions.get() : nullptr;
        return triangleAreas.keptBytes() +
               (exceptions ? sizeof(AreaExceptions) + exceptions->triangles.capacity() * sizeof(AreaException) +
                                 exceptions->blockStarts.capacity() * sizeof(uint32_t)
                           : 0);
    }
    static float areaOfWord(uint32_t word)
    {
        float area;
        std::memcpy(&area, &word, sizeof area);
        return area;
    }
    static uint32_t areaWord(float area)
    {
        uint32_t word;
        std::memcpy(&word, &area, sizeof word);
        return word;
    }

    static const Float3& emitterVertex(const EmitterTriangle& triangle, int vertex) { return triangle.vertices[vertex]; }
    // The emitter record of triangle t (compile order), made from its primitive record: its
    // corners at shutter open and its reference; zeros for a displaced triangle.
    EmitterTriangle emitterTriangle(size_t t) const;
    // The tables of this mesh alone; emitterMaterials is indexed by material index (indices past
    // its end do not emit).
    void buildEmitterData(const std::vector<EmitterMaterialData>& emitterMaterials, uint64_t level, TrackedEmitterData& out);
    void fillEmitterData(const std::vector<EmitterMaterialData>& emitterMaterials, uint64_t level, TrackedEmitterData& out,
                         float* totalOut, float powerSum, float portalArea);

    static float emittedPower(const EmitterMaterialData& material, float area);
    // (density, weight) of one material.
    static std::pair<float, float> emissionWeights(const EmitterMaterialData& material, float area, float powerSum,
                                                   float portalArea, float factor);

    // The primitive of segment i (0 .. pointCount - 2) of a strand, scaled by the source's scale.
    static std::unique_ptr<HairPrimitive> makeHairSegment(const SourceHairStrand& strand, int32_t segment, float scale);

    // Eight bytes where std::recursive_mutex takes 40: a scene may hold a mesh per object.
    CompactRecursiveLock mutex;
    // The most threads a compile reads a large mesh's triangles on (0: as many as the process
    // may run on, up to 8); one reads them on the compiling thread alone. This and the flags sit
    // beside the lock, in the room the counted base leaves: a mesh takes 264 bytes, a heap chunk
    // of 272, its kept record included.
    int16_t readThreadLimit = 0;
    bool compileFailed = false;
    // A mesh of one material keeps its area alone (soleMaterialArea) and no area table: a scene
    // may hold a mesh per object, and the table would take two heap blocks of each.
    bool hasSoleMaterialArea = false;
    // The primitive reference of every triangle, in compile order: the emitter records are made
    // from the primitive records when an emitter table asks for them, so that a mesh keeps no
    // second copy of its corners. References and materials are settled once read: a mesh whose
    // records all take the same room, or of one material, keeps only their rule.
    SteppedWords triangleReferences;
    // The bit patterns of the triangles' areas (see triangleArea): a mesh of one triangle, or of
    // triangles of one size, keeps only their rule. Most triangles' area comes out of their
    // record's edges to the bit (the compile takes it from the source corners, and only a record
    // that starts at another corner rounds otherwise): where that leaves few others, the table
    // is let go and those few are kept (areaExceptions, null while the table is kept).
    SteppedWords triangleAreas;
    SteppedWords triangleMaterials;
    // Triangles per material index (of hair segments too: 0); one material keeps only its rule.
    SteppedWords materialTriangleCounts;
    // 32-bit, as the geometry records give them: references name records in 29 bits.
    uint32_t triangleCount = 0;
    uint32_t displacedTriangleCount = 0;
    uint32_t hairSegmentCount = 0;
    float soleMaterialArea = 0.0f;
    uint64_t changeLevel = 0;
    Aabb bounds;
    TrackedArray<Float4> primitiveData{&changeLevel};
    TrackedArray<Bvh::VNode> bvhNodes{&changeLevel};
    TrackedArray<uint32_t> primitiveRefs{&changeLevel};

private:
    // The float4s of one static triangle's record.
    static constexpr size_t keptRecordFloat4s = 4;
    // Read through records() while primitiveData holds no array after a compile that gave one
    // static triangle (triangleCount 1, nothing else): written by the compile alone, as bounds.
    Float4 keptRecord[keptRecordFloat4s] = {};
    // Moves a lone static triangle's record from the array into keptRecord.
    void keepLoneRecord();

    struct AreaException
    {
        uint32_t triangle, word;
    };
    // Triangles per block of AreaExceptions::blockStarts.
    static constexpr size_t areaBlock = 256;
    struct AreaExceptions
    {
        // In triangle order.
        std::vector<AreaException> triangles;
        // Each block's first place in triangles.
        std::vector<uint32_t> blockStarts;
    };
    // The area the triangle's record gives, or false for a record that gives none.
    bool recordArea(size_t t, float& area) const;
    float areaFromRecords(size_t t) const;
    // Lets the area table go when the records give all but a few areas to the bit.
    void keepAreasFromRecords();
    // Keeps the material areas a compile summed: a mesh of one material its area alone.
    void keepMaterialAreas(std::vector<float>&& areas);

    // What a mesh of one triangle, most meshes of a scene of many, never holds, made when one
    // needs it. The arrays and exceptions are written by the compile alone; the packed form
    // under the mesh's lock.
    struct Extras
    {
        // An array left unwritten publishes as absent at the level the block was made at.
        explicit Extras(const uint64_t* levelSource) : uvData(levelSource), materialAreas(levelSource)
        {
            uvData.stamp();
            materialAreas.stamp();
        }
        TrackedArray<Float2> uvData;
        // Read through materialArea: empty for a mesh of one material.
        TrackedArray<float> materialAreas;
        // A mesh of a few triangles keeps its area table.
        std::unique_ptr<const AreaExceptions> areaExceptions;
        // The hierarchy of the last compile, once let go of: packed once, so that a mesh laid
        // out again lets go of it at no cost.
        std::shared_ptr<const Bvh::PackedHierarchy> packedHierarchy;
    };
    // Owns the block. A packing makes it under the lock while readers of the compiled mesh read
    // it without: they see no block or a whole one, whose fields a packing leaves as they were.
    class ExtrasPointer
    {
    public:
        ExtrasPointer() = default;
        ExtrasPointer(const ExtrasPointer&) = delete;
        ExtrasPointer& operator=(const ExtrasPointer&) = delete;
        ~ExtrasPointer() { reset(); }

        Extras* get() const { return held.load(std::memory_order_acquire); }
        Extras& make(const uint64_t* levelSource)
        {
            if (Extras* present = get())
                return *present;
            auto* made = new Extras(levelSource);
            held.store(made, std::memory_order_release);
            return *made;
        }
        // Only where no reader holds the mesh: its compile, its destructor.
        void reset() { delete held.exchange(nullptr, std::memory_order_acq_rel); }

    private:
        std::atomic<Extras*> held{nullptr};
    };
    Extras& extrasToWrite() { return extras.make(&changeLevel); }
    const std::shared_ptr<const Bvh::PackedHierarchy>& packedForm() const;
    ExtrasPointer extras;

    class Compilation;
};

