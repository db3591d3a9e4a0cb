#include "geometry/emission/EmissionCdfBuilder.h"

#include <cmath>
#include <cstring>
#include <map>

#include "contract/EmitterRecords.h"
#include "geometry/emission/EmitterAliasTable.h"
#include "geometry/scene/InstanceListInfo.h"
#include "geometry/scene/TriangleMesh.h"
#include "shaders/EmitterMaterialData.h"

namespace emissionCdfDetail
{
float bitsAsFloat(uint32_t value)
{
    float out;
    std::memcpy(&out, &value, sizeof out);
    return out;
}

// Per distinct material base: what its mesh emits and where its distribution lies.
struct MeshEmission
{
    float portalArea = 0.0f;
    float powerSum = 0.0f;
    const MeshInstanceEntry* entry = nullptr;
    float totalWeight = 0.0f;
    int32_t slot = -1;

    bool emits() const { return powerSum > 0.0f || portalArea > 0.0f; }
};

// Material areas of a mesh, as many as both its material count and its area array allow.
std::vector<float> areasOf(const MeshInstanceEntry& entry)
{
    std::vector<float> areas;
    if (!entry.mesh)
        return areas;
    // Read under the mesh's lock: a compile of the mesh replaces its areas.
    std::lock_guard<CompactRecursiveLock> hold(entry.mesh->mutex);
    const TriangleMesh& mesh = *entry.mesh;
    const size_t count = std::min(mesh.materialTriangleCounts.size(), mesh.materialAreaCount());
    areas.reserve(count);
    for (size_t i = 0; i < count; ++i)
        areas.push_back(mesh.materialArea(i));
    return areas;
}

MeshEmission evaluate(const MeshInstanceEntry& entry, uint32_t materialBase,
                      const std::vector<EmitterMaterialData>& materials)
{
    MeshEmission mesh;
    mesh.entry = &entry;
    const std::vector<float> areas = areasOf(entry);
    for (size_t i = 0; i < areas.size(); ++i)
    {
        const size_t slot = size_t(materialBase) + i;
        if (areas[i] == 0.0f || slot >= materials.size())
            continue;
        const EmitterMaterialData& material = materials[slot];
        if (material.kind == EmitterMaterialData::Portal)
            mesh.portalArea += areas[i];
        else if (material.kind == EmitterMaterialData::Emitting && material.samplingRate != 0.0f)
            mesh.powerSum += TriangleMesh::emittedPower(material, areas[i]);
    }
    return mesh;
}

// The records of a mesh's own slots, as far as the table reaches.
std::vector<EmitterMaterialData> materialsFrom(const std::vector<EmitterMaterialData>& materials, uint32_t base,
                                               size_t count)
{
    if (base >= materials.size())
        return {};
    const size_t end = std::min(materials.size(), size_t(base) + count);
    return std::vector<EmitterMaterialData>(materials.begin() + long(base), materials.begin() + long(end));
}

// The alias columns after the records, which the kernels choose by.
void appendAliasColumns(TrackedEmitterData& tables)
{
    if (!tables.cdf.get() || tables.emitterCount <= 0)
        return;
    const RefVector<float>& cdf = *tables.cdf.get();
    const std::vector<Float2> columns = emitterAliasTable::columnsOf(
        cdf, size_t(tables.emitterCount), size_t(std::max(tables.emitterMeshCount, 0)));
    RefVector<Float2>& records = tables.emitters.write();
    records.insert(records.end(), columns.begin(), columns.end());
}

template <typename T>
void adoptArray(TrackedArray<T>& to, TrackedArray<T>& from)
{
    to.data.swap(from.data);
    std::swap(to.level, from.level);
}
} // namespace emissionCdfDetail

using namespace emissionCdfDetail;

EmissionCdfBuilder::EmissionCdfBuilder() = default;
EmissionCdfBuilder::~EmissionCdfBuilder() = default;

float EmissionCdfBuilder::scaleOf(const Zizuza::Matrix<float>& transform)
{
    float sum = 0.0f;
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 3; ++column)
            sum += transform.m[row][column] * transform.m[row][column];
    return std::sqrt(sum * 0.33333331f);
}

float EmissionCdfBuilder::instanceScale(const InstanceRecord& instance)
{
    return instance.transforms.empty() ? 1.0f : scaleOf(instance.transforms.front());
}

bool EmissionCdfBuilder::keptAfterPlacing(const InstanceListInfo& instances,
                                          const std::vector<ReplacedInstance>& replaced,
                                          const std::vector<EmitterMaterialData>& emitterMaterials)
{
    for (const ReplacedInstance& was : replaced)
    {
        if (was.position >= instances.instances.size())
            return false;
        const InstanceRecord& now = instances.instances[was.position];
        if (!now.entry || now.materialBase != was.materialBase)
            return false;
        // Bit for bit: the kept table must be the one a build gives.
        if (scaleOf(was.firstTransform) != instanceScale(now)
            && evaluate(*now.entry, now.materialBase, emitterMaterials).emits())
            return false;
    }
    return true;
}

void EmissionCdfBuilder::clear(uint64_t changeLevel)
{
    scratch.reset(changeLevel);
    publish();
}

void EmissionCdfBuilder::build(const InstanceListInfo& instances,
                               const std::vector<EmitterMaterialData>& emitterMaterials, uint64_t changeLevel,
                               const CancelFlag* cancelFlag)
{
    setCancelFlag(cancelFlag);
    if (instances.singleMesh && !instances.instances.empty() && instances.instances.front().entry
        && instances.instances.front().entry->mesh)
    {
        instances.instances.front().entry->mesh->buildEmitterData(emitterMaterials, changeLevel, scratch);
        appendAliasColumns(scratch);
        publish();
        return;
    }
    scratch.reset(changeLevel);
    if (!buildCombined(instances, emitterMaterials))
        return;
    appendAliasColumns(scratch);
    publish();
}

bool EmissionCdfBuilder::buildCombined(const InstanceListInfo& instances,
                                       const std::vector<EmitterMaterialData>& emitterMaterials)
{
    RefVector<float>& cdf = scratch.cdf.write();
    RefVector<Float2>& emitters = scratch.emitters.write();
    RefVector<Float2>& weights = scratch.materialWeights.write();

    std::map<uint32_t, MeshEmission> meshes;
    std::vector<float> scales;
    scales.reserve(instances.instances.size());
    float powerTotal = 0.0f, portalTotal = 0.0f;
    for (const InstanceRecord& instance : instances.instances)
    {
        auto found = meshes.find(instance.materialBase);
        if (found == meshes.end())
        {
            found = meshes.emplace(instance.materialBase, evaluate(*instance.entry, instance.materialBase, emitterMaterials))
                        .first;
            if (found->second.emits())
                ++scratch.emitterMeshCount;
        }
        const MeshEmission& mesh = found->second;
        if (mesh.emits())
            ++scratch.emitterCount;
        const float s = instanceScale(instance);
        scales.push_back(s);
        powerTotal += s * mesh.powerSum;
        portalTotal += s * mesh.portalArea;
        if (isCanceled())
            return false;
    }

    const size_t n = size_t(scratch.emitterCount);
    cdf.assign(size_t(scratch.emitterMeshCount) + n + 1, 0.0f);
    emitters.assign(n, Float2{0.0f, 0.0f});
    size_t k = 0;
    for (auto& [materialBase, mesh] : meshes)
    {
        if (!mesh.emits() || !mesh.entry->mesh)
            continue;
        TrackedEmitterData local;
        const std::vector<EmitterMaterialData> own =
            materialsFrom(emitterMaterials, materialBase, mesh.entry->mesh->materialTriangleCounts.size());
        mesh.entry->mesh->fillEmitterData(own, 0, local, &mesh.totalWeight, powerTotal, portalTotal);
        if (isCanceled())
            return false;
        mesh.slot = int32_t(n + k);
        cdf[n + k] = bitsAsFloat(uint32_t(cdf.size()));
        if (const RefVector<float>* meshCdf = local.cdf.get())
            cdf.insert(cdf.end(), meshCdf->begin(), meshCdf->end());
        const size_t first = emitters.size();
        if (const RefVector<Float2>* meshEmitters = local.emitters.get())
            emitters.insert(emitters.end(), meshEmitters->begin(), meshEmitters->end());
        const uint32_t shift = uint32_t(8 * uint32_t(mesh.entry->primitiveDataOffset));
        using emitterRecord::triangleElements;
        for (size_t record = first; record + triangleElements <= emitters.size(); record += triangleElements)
        {
            Float2& referenceBits = emitters[record + emitterRecord::referenceElement];
            uint32_t reference;
            std::memcpy(&reference, &referenceBits.y, sizeof reference);
            referenceBits.y = bitsAsFloat(reference + shift);
        }
        ++k;
    }
    cdf[n + k] = bitsAsFloat(uint32_t(cdf.size()));

    float running = 0.0f;
    size_t v = 0;
    for (size_t i = 0; i < instances.instances.size(); ++i)
    {
        const InstanceRecord& instance = instances.instances[i];
        const MeshEmission& mesh = meshes[instance.materialBase];
        if (mesh.totalWeight != 0.0f && v < n)
        {
            cdf[v] = running;
            const emitterRecord::Instance record{instance.transformRecordOffset, uint32_t(mesh.slot)};
            std::memcpy(&emitters[v], &record, sizeof record);
            ++v;
            running += mesh.totalWeight * scales[i] * scales[i];
        }
        if (isCanceled())
            return false;
    }
    for (; v < n; ++v)
    {
        cdf[v] = running;
        emitters[v] = {0.0f, 0.0f};
    }

    weights.assign(emitterMaterials.size(), Float2{0.0f, 0.0f});
    const float factor = running > 0.0f ? 1.0f / running : 0.0f;
    if (running > 0.0f)
        for (size_t i = 0; i < n; ++i)
            cdf[i] *= factor;
    for (const auto& [materialBase, mesh] : meshes)
    {
        const std::vector<float> areas = areasOf(*mesh.entry);
        for (size_t i = 0; i < areas.size(); ++i)
        {
            const size_t slot = size_t(materialBase) + i;
            if (slot >= emitterMaterials.size())
                break;
            const auto pair = TriangleMesh::emissionWeights(emitterMaterials[slot], areas[i], powerTotal, portalTotal, factor);
            weights[slot] = {pair.first, pair.second};
        }
        if (isCanceled())
            return false;
    }
    return true;
}

void EmissionCdfBuilder::publish()
{
    std::lock_guard<std::mutex> hold(publication);
    record.changeLevel = scratch.changeLevel;
    record.emitterCount = scratch.emitterCount;
    record.emitterMeshCount = scratch.emitterMeshCount;
    adoptArray(record.cdf, scratch.cdf);
    adoptArray(record.emitters, scratch.emitters);
    adoptArray(record.materialWeights, scratch.materialWeights);
}

void EmissionCdfBuilder::copyTo(EmitterData& target) const
{
    std::lock_guard<std::mutex> hold(publication);
    record.copyTo(target);
}
