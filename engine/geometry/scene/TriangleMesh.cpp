#include "geometry/scene/TriangleMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>

#include "base/Log.h"
#include "base/NeverDestroyed.h"
#include "contract/GeoMath.h"
#include "contract/PrimitiveIntersection.h"
#include "contract/PrimitiveKinds.h"
#include "geometry/DeferredRelease.h"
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

// Primitives read between two looks at the cancel byte: a few milliseconds of work.
constexpr size_t cancelBatch = 1024;

template <typename T>
void growTo(TrackedArray<T>& array, size_t size)
{
    if (array.size() < size)
        array.write().resize(size, T());
}
} // namespace triangleMeshDetail

// The flat triangles of one compile, emitted as they are made, in blocks of many: a mesh of
// millions keeps no heap object per triangle, and dropping them (at the end, or when a cancel
// ends the compile early) frees a few blocks. A triangle that emitted when it was made owns
// nothing, so its destructor, which would do nothing, is not run.
class FlatTriangles
{
public:
    CompiledTriangle* make(const SourceTriangle& source, RefVector<Float4>& records, RefVector<Float2>& uvs)
    {
        if (used == blockSize)
        {
            blocks.emplace_back(new unsigned char[sizeof(CompiledTriangle) * blockSize]);
            used = 0;
        }
        return new (blocks.back().get() + sizeof(CompiledTriangle) * used++) CompiledTriangle(source, records, uvs);
    }
    // The last one made (an invalid one) gives its place to the next.
    void dropLast() { --used; }
    void clear()
    {
        blocks.clear();
        used = blockSize;
    }

private:
    static constexpr size_t blockSize = 16384;
    static_assert(alignof(CompiledTriangle) <= alignof(std::max_align_t), "blocks are allocated for any object");
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    size_t used = blockSize;
};

using namespace triangleMeshDetail;

// One compile: the primitives between their creation and the hierarchy build, and the material
// index check.
class TriangleMesh::Compilation
{
public:
    Compilation(TriangleMesh& mesh, uint32_t materialSlots) : mesh(mesh), slots(std::max(materialSlots, 1u)) {}

    ~Compilation()
    {
        if (outOfRange)
            Log::error("Mesh material index %lld is not one of the mesh's %u material slots; it compiles as 0",
                       static_cast<long long>(firstOutOfRange), slots);
    }

    // The material index to compile, 0 for one outside the slots.
    int32_t checkedMaterial(int32_t index)
    {
        if (index >= 0 && uint32_t(index) < slots)
            return index;
        if (!outOfRange)
            firstOutOfRange = index;
        outOfRange = true;
        return 0;
    }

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
                segment->emit(mesh.primitiveData.write(), mesh.uvData.write());
                primitives.push_back(segment.get());
                owned.push_back(std::move(segment));
                growMaterialTables(uint32_t(strand.materialIndex));
                ++mesh.hairSegmentCount;
            }
        }
    }

    void readTriangles(TriangleSource& source, const DisplacementDataCache* cache, const Cancelable& cancel)
    {
        SourceTriangle fixed;
        size_t read = 0;
        RefVector<Float4>& records = mesh.primitiveData.write();
        RefVector<Float2>& uvs = mesh.uvData.write();
        while (const SourceTriangle* given = source.nextTriangle())
        {
            if (read++ % cancelBatch == 0 && cancel.isCanceled())
                return;
            const SourceTriangle* triangle = given;
            if (checkedMaterial(given->materialIndex) != given->materialIndex)
            {
                fixed = *given;
                fixed.materialIndex = 0;
                triangle = &fixed;
            }
            GeoPrimitive* primitive = nullptr;
            if (isDisplaced(*triangle, cache))
            {
                std::unique_ptr<GeoPrimitive> displaced = makeTrianglePrimitive(*triangle, cache);
                if (displaced->isInvalid())
                    continue;
                displaced->emit(records, uvs);
                primitive = displaced.get();
                owned.push_back(std::move(displaced));
            }
            else
            {
                CompiledTriangle* made = flat.make(*triangle, records, uvs);
                if (made->isInvalid())
                {
                    flat.dropLast();
                    continue;
                }
                primitive = made;
            }
            mesh.triangleReferences.push_back(primitive->reference());
            if (primitive->kind() == DISPLACED_TRIANGLE)
                ++mesh.displacedTriangleCount;
            else
                ++mesh.triangleCount;
            const uint32_t material = uint32_t(triangle->materialIndex);
            mesh.triangleAreas.push_back(primitive->area());
            mesh.triangleMaterials.push_back(material);
            growMaterialTables(material);
            mesh.materialAreas.write()[material] += primitive->area();
            ++mesh.materialTriangleCounts[material];
            primitives.push_back(primitive);
        }
    }

    // False when the references could not name every record (29-bit float4 indices).
    bool referencesFit() const { return mesh.primitiveData.size() <= size_t(largestPrimitiveIndex) + 1; }

    void buildHierarchy(Bvh::Builder& builder, Bvh::ProgressCallback progress, uint64_t progressData)
    {
        builder.buildSplit(primitives, progress, progressData);
    }

    bool empty() const { return primitives.empty(); }
    void dropPrimitives()
    {
        primitives.clear();
        owned.clear();
        flat.clear();
    }
    // A cancelled compile leaves its flat triangles' blocks to the release helper; they are
    // bytes only. Hair and displaced primitives, which may share data with others, go here.
    void dropPrimitivesLater()
    {
        DeferredRelease::hand(std::make_pair(std::move(primitives), std::move(flat)));
        primitives.clear();
        owned.clear();
    }

private:
    void growMaterialTables(uint32_t material)
    {
        growTo(mesh.materialAreas, size_t(material) + 1);
        if (mesh.materialTriangleCounts.size() <= material)
            mesh.materialTriangleCounts.resize(size_t(material) + 1, 0);
    }

    TriangleMesh& mesh;
    uint32_t slots;
    bool outOfRange = false;
    int64_t firstOutOfRange = 0;
    // Every primitive in the order it was made; hair segments and displaced triangles are
    // owned one by one, flat triangles in large blocks.
    std::vector<GeoPrimitive*> primitives;
    std::vector<std::unique_ptr<GeoPrimitive>> owned;
    FlatTriangles flat;
};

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
    std::lock_guard<std::recursive_mutex> hold(mutex);
    compileFailed = false;
    if (progress)
        progress(progressData, int32_t(0xFFFFFFFFu), "Compiling mesh");
    ++changeLevel;
    releaseShared(primitiveData, changeLevel);
    releaseShared(uvData, changeLevel);
    releaseShared(materialAreas, changeLevel);
    releaseShared(bvhNodes, changeLevel);
    releaseShared(primitiveRefs, changeLevel);
    try
    {
        primitiveData.write().clear();
        uvData.write().clear();
        materialAreas.write().clear();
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
        static_cast<std::vector<Bvh::VNode>&>(bvhNodes.write()) = std::move(builder.nodes);
        static_cast<std::vector<uint32_t>&>(primitiveRefs.write()) = std::move(builder.indices);
        bounds = builder.bounds;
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

void TriangleMesh::toGeometryData(GeometryData& out)
{
    std::lock_guard<std::recursive_mutex> hold(mutex);
    out.instanceCount = 1;
    out.triangleCount = uint32_t(triangleCount);
    out.displacedTriangleCount = uint32_t(displacedTriangleCount);
    out.hairSegmentCount = uint32_t(hairSegmentCount);
    out.materialCount = int32_t(materialTriangleCounts.size());
    out.bounds = bounds;
    out.changeLevel = changeLevel;
    primitiveData.publishTo(out.primitiveData);
    uvData.publishTo(out.uvData);
    bvhNodes.publishTo(out.bvhNodes);
    primitiveRefs.publishTo(out.primitiveRefs);
    out.instanceTransforms.ref.reset();
    out.instanceTransforms.level = changeLevel;
    materialAreas.publishTo(out.materialAreas);
}

TriangleMesh::EmitterTriangle TriangleMesh::emitterTriangle(size_t t) const
{
    EmitterTriangle record{};
    const uint32_t reference = triangleReferences[t];
    const uint32_t kind = reference & 7u;
    if (kind != STATIC_TRIANGLE && kind != MOVING_TRIANGLE)
        return record;
    const primitiveRecord::Triangle corners = primitiveRecord::triangleAt(primitiveData.get()->data(), reference, 0.0f);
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
    std::lock_guard<std::recursive_mutex> hold(mutex);
    if (!materialAreas.get())
        materialAreas.write();
    float powerSum = 0.0f, portalArea = 0.0f;
    const RefVector<float>& areas = *materialAreas.get();
    for (size_t i = 0; i < areas.size() && i < emitterMaterials.size(); ++i)
    {
        const EmitterMaterialData& material = emitterMaterials[i];
        if (areas[i] == 0.0f)
            continue;
        if (material.kind == EmitterMaterialData::Emitting && material.samplingRate != 0.0f)
            powerSum += emittedPower(material, areas[i]);
        else if (material.kind == EmitterMaterialData::Portal)
            portalArea += areas[i];
    }
    fillEmitterData(emitterMaterials, level, out, nullptr, powerSum, portalArea);
}

void TriangleMesh::fillEmitterData(const std::vector<EmitterMaterialData>& emitterMaterials, uint64_t level,
                                   TrackedEmitterData& out, float* totalOut, float powerSum, float portalArea)
{
    std::lock_guard<std::recursive_mutex> hold(mutex);
    out.reset(level);
    RefVector<float>& cdf = out.cdf.write();
    RefVector<Float2>& emitters = out.emitters.write();
    RefVector<Float2>& weights = out.materialWeights.write();
    static const NeverDestroyed<EmitterMaterialData> notEmitting;
    auto materialOf = [&](size_t index) -> const EmitterMaterialData& {
        return index < emitterMaterials.size() ? emitterMaterials[index] : *notEmitting;
    };
    const size_t materialCount = materialAreas.size();
    size_t emitterCount = 0;
    for (size_t i = 0; i < materialCount; ++i)
    {
        const auto pair = emissionWeights(materialOf(i), (*materialAreas.get())[i], powerSum, portalArea, 1.0f);
        weights.push_back({pair.first, pair.second});
        if (materialOf(i).kind != EmitterMaterialData::NotEmitting && i < materialTriangleCounts.size())
            emitterCount += materialTriangleCounts[i];
    }
    cdf.reserve(emitterCount);
    emitters.reserve(emitterRecord::triangleElements * emitterCount);
    float running = 0.0f;
    for (size_t t = 0; t < triangleMaterials.size(); ++t)
    {
        const uint32_t material = triangleMaterials[t];
        if (materialOf(material).kind == EmitterMaterialData::NotEmitting)
            continue;
        const size_t start = emitters.size();
        emitters.resize(start + emitterRecord::triangleElements);
        const EmitterTriangle record = emitterTriangle(t);
        std::memcpy(&emitters[start], &record, sizeof record);
        cdf.push_back(running);
        running += triangleAreas[t] * weights[material].y;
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
