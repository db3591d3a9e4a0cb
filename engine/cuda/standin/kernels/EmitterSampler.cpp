/*
 * Draws a point on an emitting triangle from lookup tables and reports its density per unit of
 * world area. The constructor binds the tables once and leaves the sampler empty when their sizes
 * don't fit the layout; the const methods after it only read. sample() picks an instance and then
 * a triangle of its mesh, or a triangle directly when there are no meshes, and multiplies the
 * probabilities of the picks. The corners are moved into world space before the area is taken. A
 * step that fails returns the default point, whose pdfArea of 0 marks it invalid.
 */
#include "cuda/standin/kernels/EmitterSampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "contract/EmitterRecords.h"
#include "contract/GeoMath.h"
#include "contract/InstanceTransform.h"

namespace cudaStandIn {

namespace emitterSamplerDetail {

using namespace geomath;

using emitterRecord::triangleElements;

// Mesh starts are integers stored as raw bits in the float table. A numeric cast would lose them:
// the bits of 6 read as a float are a tiny fraction that casts to 0.
std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

} // namespace emitterSamplerDetail

using namespace emitterSamplerDetail;

EmitterSampler::EmitterSampler(const BlockContext& block, const DeviceScene& scene, std::int32_t emitterCount,
                               std::int32_t emitterMeshCount)
    : scene(scene)
{
    cdf = linearElements<dataTexture::emissionCdf>(&block.texture(dataTexture::emissionCdf), cdfCount);
    records = linearElements<dataTexture::emitterVertices>(&block.texture(dataTexture::emitterVertices), recordCount);
    materials =
        linearElements<dataTexture::emitterMaterials>(&block.texture(dataTexture::emitterMaterials), materialCount);
    // A missing material table does not empty the sampler: points can still be drawn, while
    // samplesMaterial() is false and radianceScale() is 1.
    if (cdf == nullptr || records == nullptr || emitterCount <= 0 || emitterMeshCount < 0)
        return;
    instances = std::size_t(emitterCount);
    meshes = std::size_t(emitterMeshCount);
    // The distribution and, with meshes, their starts must lie inside the table.
    if (instances + (meshes > 0 ? meshes + 1 : 0) > cdfCount)
    {
        instances = 0;
        return;
    }
    // The alias columns follow the records when the table's length says so.
    const std::size_t triangles = meshes == 0 ? instances : cdfCount - (instances + meshes + 1);
    // With 3 instances, 2 meshes and 12 CDF elements there are 12 - 6 = 6 triangles; at 5 elements
    // each the records take 3 + 30 = 33, so a table of 45 has alias columns.
    const std::size_t tableRecords = (meshes == 0 ? 0 : instances) + triangles * triangleElements;
    if (recordCount == tableRecords + cdfCount)
        aliasColumns = records + tableRecords;
}

bool EmitterSampler::samplesMaterial(std::uint32_t slot) const
{
    return !isEmpty() && materials != nullptr && slot < materialCount && materials[slot].y > 0.0f;
}

float EmitterSampler::radianceScale(std::uint32_t slot) const
{
    if (materials == nullptr || slot >= materialCount)
        return 1.0f;
    const float density = materials[slot].x;
    return std::isfinite(density) && density > 0.0f ? density : 1.0f;
}

std::size_t EmitterSampler::choose(std::size_t first, std::size_t count, float u, float end, float& probability) const
{
    const float* begin = cdf + first;
    std::size_t chosen;
    if (aliasColumns != nullptr)
    {
        chosen = emitterRecord::aliasChoice(aliasColumns + first, count, u);
        if (chosen >= count)
        {
            probability = 0.0f;
            return 0;
        }
    }
    else
    {
        // For values 0, 0.2, 0.7 and u = 0.5 this stops at 0.7 and chooses entry 1, with
        // probability 0.5. Of equal values the last is taken, which passes over entries of zero
        // width.
        const float* after = std::upper_bound(begin, begin + count, u);
        chosen = after == begin ? 0 : std::size_t(after - begin - 1);
    }
    const float next = chosen + 1 < count ? begin[chosen + 1] : end;
    // Read from the CDF in both branches, so either way of choosing reports the same probability.
    // A falling or NaN step becomes 0, which sample() rejects.
    probability = std::max(0.0f, next - begin[chosen]);
    return chosen;
}

bool EmitterSampler::triangleRecord(std::size_t index, Float3 vertices[3]) const
{
    // Subtracting after the first test keeps the bound check from overflowing for a huge index.
    if (index >= recordCount || recordCount - index < triangleElements)
        return false;
    emitterRecord::Triangle record;
    std::memcpy(&record, records + index, sizeof record);
    for (int v = 0; v < 3; ++v)
        vertices[v] = record.vertices[v];
    return true;
}

EmitterPoint EmitterSampler::sample(float u1, float u2, float u3, float u4, float time) const
{
    EmitterPoint point;
    if (isEmpty())
        return point;
    float probability = 0.0f;
    const std::size_t chosen = choose(0, instances, u1, 1.0f, probability);
    Float3 vertices[3];
    bool placed = false;
    instanceTransform::Sample transform;
    bool instanced = false;
    if (meshes == 0)
        placed = triangleRecord(chosen * triangleElements, vertices);
    else if (chosen < recordCount)
    {
        // The instance's record: its transform and the CDF element that starts its mesh.
        emitterRecord::Instance record;
        std::memcpy(&record, records + chosen, sizeof record);
        const std::uint32_t transformOffset = record.transformOffset;
        const std::uint32_t startElement = record.meshSlot;
        // The starts have one closing entry more than there are meshes, so reading startElement +
        // 1 stays inside them.
        if (startElement >= instances && startElement < instances + meshes)
        {
            const std::uint32_t start = bitsOf(cdf[startElement]);
            const std::uint32_t end = bitsOf(cdf[startElement + 1]);
            const std::size_t firstDistribution = instances + meshes + 1;
            if (start >= firstDistribution && end > start && end <= cdfCount)
            {
                float triangleProbability = 0.0f;
                const std::size_t triangle = choose(start, end - start, u2, 1.0f, triangleProbability);
                probability *= triangleProbability;
                // Starts count from the beginning of the CDF, records from the first triangle:
                // with 3 instances and 2 meshes, start 10 and triangle 1 give 3 + (10 - 6 + 1) * 5
                // = 28.
                const std::size_t record = instances + (start - firstDistribution + triangle) * triangleElements;
                placed = triangleRecord(record, vertices);
                instanced = scene.instanceTransformAt(transformOffset, time, transform);
                placed = placed && instanced;
            }
        }
    }
    // Written as a negation so that NaN is refused too.
    if (!placed || !(probability > 0.0f))
        return point;
    if (instanced)
        for (Float3& v : vertices)
            v = instanceTransform::transformPoint(transform.matrix, v);
    const Float3 normal = cross(sub(vertices[1], vertices[0]), sub(vertices[2], vertices[0]));
    const float doubleArea = length(normal);
    if (!(doubleArea > 0.0f) || !std::isfinite(doubleArea))
        return point;
    // Uniform over the triangle.
    const float root = std::sqrt(u3);
    // The square root offsets the growth of area with the square of the distance from vertices[1];
    // u3 = 0.25, u4 = 0.5 weigh the corners 0.25, 0.5, 0.25.
    const float a = 1.0f - root, b = root * (1.0f - u4);
    point.position = add(scale(vertices[0], 1.0f - a - b), add(scale(vertices[1], a), scale(vertices[2], b)));
    point.normal = scale(normal, 1.0f / doubleArea);
    point.pdfArea = probability * 2.0f / doubleArea;
    return point;
}

} // namespace cudaStandIn
