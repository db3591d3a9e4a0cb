#pragma once
// Chooses a point on the scene's light-emitting triangles in proportion to their emission, as
// the emission tables lay them out: tri_emission_cdf_tex holds the distribution over emitting
// instances, the start of each emitting mesh's triangle distribution and those distributions;
// tri_v_tex the instance records and the 40-byte emitter triangles; emit_matinfo_tex a
// (density, weight) pair per material slot. For a scene of one mesh there are no instance
// records: the distribution runs over that mesh's triangles directly. The alias columns after
// the records choose in constant time; a table without them is searched. Every index read from
// the tables is checked against their bound sizes; a table that points outside itself samples
// nothing.

#include <cstddef>
#include <cstdint>

#include "contract/GeometryTypes.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/kernels/DeviceScene.h"

namespace cudaStandIn {

struct EmitterPoint
{
    Float3 position{0, 0, 0};
    Float3 normal{0, 0, 1}; // of the triangle, unit, in world space
    // Probability density of the point per unit of world area.
    float pdfArea = 0.0f;
    bool valid() const { return pdfArea > 0.0f; }
};

class EmitterSampler
{
public:
    EmitterSampler(const BlockContext& block, const DeviceScene& scene, std::int32_t emitterCount,
                   std::int32_t emitterMeshCount);

    bool isEmpty() const { return instances == 0; }
    // Whether the material slot's emission is reached through this sampler (its weight is
    // above 0), so that a path meeting it by chance must not count it again.
    bool samplesMaterial(std::uint32_t slot) const;

    // What turns a material's emission (power times colour) into radiance: 1 / 7 for surface
    // brightness, 1 / (π × its area) for a total power; 1 where the table has no such slot.
    float radianceScale(std::uint32_t slot) const;

    EmitterPoint sample(float u1, float u2, float u3, float u4, float time) const;

private:
    // The position in [first, first + count) that u chooses (through the alias columns, else the
    // last value at most u), with its probability: the step to the next value, or to `end` after
    // the last.
    std::size_t choose(std::size_t first, std::size_t count, float u, float end, float& probability) const;
    bool triangleRecord(std::size_t index, Float3 vertices[3]) const;

    const DeviceScene& scene;
    const float* cdf = nullptr;
    std::size_t cdfCount = 0;
    const Float2* records = nullptr;
    std::size_t recordCount = 0;
    const Float2* materials = nullptr;
    std::size_t materialCount = 0;
    std::size_t instances = 0; // entries of the first distribution
    std::size_t meshes = 0;    // 0: one mesh, no instance records
    // One per CDF element after the records; null for a table without them.
    const Float2* aliasColumns = nullptr;
};

} // namespace cudaStandIn
