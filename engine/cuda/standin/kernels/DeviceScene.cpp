/*
 * Reads the compiled scene in place from the bound data textures and answers ray queries with
 * world-space surfaces. A query first walks the hierarchy, which gives a primitive reference, an
 * instance and a distance; the surface is then read from the primitive's record in the instance's
 * space and carried back to the world. Later questions about a hit, such as its extra UV sets or
 * its position at another time, return to the same record through the reference and coordinates
 * stored in the hit. Table lookups compare the slot with the table's count and fall back to a
 * default past it.
 */
#include "cuda/standin/kernels/DeviceScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "contract/GeoMath.h"
#include "contract/PrimitiveKinds.h"
#include "contract/ShaderNode.h"

namespace cudaStandIn {

namespace deviceSceneDetail {

using namespace geomath;

// A zero or NaN length fails l > 0 and an infinite one fails isfinite, so the fallback comes back
// as it was given, not normalised. (0, 3, 4) has length 5 and gives (0, 0.6, 0.8).
Float3 unitOr(const Float3& v, const Float3& fallback)
{
    const float l = length(v);
    return l > 0.0f && std::isfinite(l) ? scale(v, 1.0f / l) : fallback;
}

// Normals go through the inverse transpose: the stored inverse read by columns.
Float3 normalToWorld(const instanceTransform::Sample& sample, const Float3& n)
{
    // For an instance stretched by 2 along x, inv[0] is 0.5: the normal (1, 1, 0) becomes (0.5, 1,
    // 0) before it is normalised, leaning away from the stretched axis as the surface does.
    const float* inv = sample.inverse;
    return unitOr({inv[0] * n.x + inv[3] * n.y + inv[6] * n.z, inv[1] * n.x + inv[4] * n.y + inv[7] * n.z,
                   inv[2] * n.x + inv[5] * n.y + inv[8] * n.z},
                  n);
}

} // namespace deviceSceneDetail

using namespace deviceSceneDetail;

// Keeps addresses only, so the block's views must stay alive while the result is in use.
SceneTextures SceneTextures::of(const BlockContext& block)
{
    SceneTextures textures;
    textures.nodes = &block.texture(dataTexture::bvhNodes);
    textures.references = &block.texture(dataTexture::bvhIndices);
    textures.primitives = &block.texture(dataTexture::primitives);
    textures.instances = &block.texture(dataTexture::instanceMatrices);
    textures.extraUvs = &block.texture(dataTexture::uvData);
    textures.materialIndices = &block.texture(dataTexture::materialIndices);
    textures.objectIndices = &block.texture(dataTexture::objectIndices);
    textures.materialIds = &block.texture(dataTexture::materialOrder);
    textures.objectLayerIds = &block.texture(dataTexture::objectOrder);
    textures.shaderNodes = &block.texture(dataTexture::shaderNodes);
    textures.displacementHeights = &block.texture(dataTexture::displacementHeights);
    textures.displacementIndex = &block.texture(dataTexture::displacementIndex);
    textures.wideLayout = block.wideHierarchy();
    return textures;
}

namespace deviceSceneDetail {

// The list is positional and its entries share one type, so two swapped textures could go
// unnoticed by the compiler.
ReferenceTraversal::Arrays arraysOf(const SceneTextures& textures)
{
    return hierarchyArrays({textures.nodes, textures.references, textures.primitives, textures.instances,
                            textures.displacementHeights, textures.displacementIndex});
}

} // namespace deviceSceneDetail

// The traversal and the walk are made from `arrays`, which must therefore stay declared before
// them in the class: members are initialised in declaration order.
DeviceScene::DeviceScene(const SceneTextures& textures)
    : arrays(arraysOf(textures)), traversal(arrays), walk(arrays, textures.wideLayout)
{
    extraUvs = linearElements<dataTexture::uvData>(textures.extraUvs, extraUvCount);
    materialIndices = linearElements<dataTexture::materialIndices>(textures.materialIndices, materialIndexCount);
    objectIndices = linearElements<dataTexture::objectIndices>(textures.objectIndices, objectIndexCount);
    materialIds = linearElements<dataTexture::materialOrder>(textures.materialIds, materialIdCount);
    objectLayerIds = linearElements<dataTexture::objectOrder>(textures.objectLayerIds, objectLayerIdCount);
    shaderNodes = linearElements<dataTexture::shaderNodes>(textures.shaderNodes, shaderNodeCount);
}

bool DeviceScene::instanceAt(const SceneHit& hit, float time, instanceTransform::Header& header,
                             instanceTransform::Sample& sample) const
{
    // 0xFFFFFFFF marks a hit outside instances and is ruled out before it could serve as a record
    // offset. Callers may read header and sample only after a true result.
    return hit.where.instance != 0xFFFFFFFFu && traversal.instanceAt(hit.where.instance, time, header, sample);
}

bool DeviceScene::instanceTransformAt(uint32_t recordOffset, float time, instanceTransform::Sample& sample) const
{
    instanceTransform::Header header;
    return arrays.instanceTransforms != nullptr && traversal.instanceAt(recordOffset, time, header, sample);
}

SceneHit DeviceScene::closestHit(const TraversalRay& ray) const
{
    return isEmpty() ? SceneHit{} : surfaceHit(ray, walk.closestHit(ray));
}

void DeviceScene::closestHits(const TraversalRay* rays, unsigned count, SceneHit* hits) const
{
    // Rays go in groups of the walk's width, the last one possibly smaller: at a width of 8, 20
    // rays would go as 8, 8 and 4.
    for (unsigned first = 0; first < count; first += WideBvh::width)
    {
        const unsigned size = std::min(count - first, unsigned(WideBvh::width));
        // In an empty scene these stay as constructed, which is a miss, so each ray still gets its
        // hit written.
        TraversalHit where[WideBvh::width];
        if (!isEmpty())
            walk.closestHits(rays + first, size, where);
        // The walk met the hits' triangles in its packs, not in their records: the records' loads
        // are asked for together here rather than one by one as each surface is made.
        for (unsigned i = 0; i < size; ++i)
            if (where[i].isHit())
                prefetchRecord(where[i].primitive);
        for (unsigned i = 0; i < size; ++i)
            hits[first + i] = surfaceHit(rays[first + i], where[i]);
    }
}

void DeviceScene::prefetchRecord(uint32_t reference) const
{
    // A short triangle record (64 bytes, on a float4) lies on two cache lines at most; what a
    // longer record holds past them comes as the surface reads it.
    const auto* record = reinterpret_cast<const unsigned char*>(arrays.primitives + (reference >> 3));
    // The reference holds the record's float4 index above three kind bits: 43 is kind 3 at float4
    // 5, byte 80. Its 64 bytes end at byte 143, on the next cache line of an aligned array, hence
    // the second prefetch.
    __builtin_prefetch(record);
    __builtin_prefetch(record + 63);
}

SceneHit DeviceScene::surfaceHit(const TraversalRay& ray, const TraversalHit& where) const
{
    SceneHit hit;
    hit.where = where;
    if (!hit.isHit())
        return hit;
    instanceTransform::Header header;
    instanceTransform::Sample sample;
    const bool instanced = instanceAt(hit, ray.time, header, sample);
    // The distance found by the walk is used with both the local and the world ray, so the local
    // direction must not be renormalised.
    const TraversalRay local = instanced ? ReferenceTraversal::rayInto(sample, ray) : ray;
    const primitiveRecord::SurfacePoint surface = primitiveRecord::surfaceAt(
        arrays.primitives, hit.where.primitive, local, hit.where.t,
        arrays.displacement.isPresent() ? &arrays.displacement : nullptr, instanced ? uint32_t(header.materialBase) : 0u);
    hit.position = add(ray.origin, scale(ray.direction, hit.where.t));
    hit.geometricNormal = instanced ? normalToWorld(sample, surface.geometricNormal) : surface.geometricNormal;
    hit.vertexNormal = instanced ? normalToWorld(sample, surface.vertexNormal) : surface.vertexNormal;
    // A tangent lies in the surface and goes through the matrix itself, not through the inverse
    // transpose as the normals do.
    hit.tangent = instanced ? unitOr(instanceTransform::transformVector(sample.matrix, surface.tangent), surface.tangent)
                            : surface.tangent;
    hit.uv = surface.uv;
    hit.u = surface.u;
    hit.v = surface.v;
    hit.materialSlot = surface.materialIndex + (instanced ? uint32_t(header.materialBase) : 0u);
    hit.objectLayerSlot = surface.objectLayerIndex + (instanced ? uint32_t(header.objectLayerBase) : 0u);
    // An exactly edge-on surface counts as front, and the normals are left unflipped either way.
    hit.backface = dot(hit.geometricNormal, ray.direction) > 0.0f;
    hit.time = ray.time;
    return hit;
}

bool DeviceScene::occluded(const TraversalRay& ray) const
{
    return !isEmpty() && walk.anyHit(ray);
}

Float2 DeviceScene::uvSet(const SceneHit& hit, int set) const
{
    if (set <= 0 || set > 2)
        return hit.uv;
    if (extraUvs == nullptr)
        return {0, 0};
    const uint32_t reference = hit.where.primitive;
    const uint32_t kind = reference & 7u;
    if (!hit.isHit() || (kind != STATIC_TRIANGLE && kind != MOVING_TRIANGLE))
        return {0, 0};
    const int32_t first = primitiveRecord::extraUvIndex(arrays.primitives, reference);
    // Tested while still signed: a negative index cast to size_t would become a huge offset.
    if (first < 0)
        return {0, 0};
    instanceTransform::Header header;
    instanceTransform::Sample sample;
    // Each set takes three consecutive entries, one per corner. With first 12, uvOffset 100 and
    // set 2, base is 115 and entries 115 to 117 are read. Only the header is used here, so the
    // time passed does not matter.
    const size_t base = size_t(first) + (instanceAt(hit, 0.0f, header, sample) ? header.uvOffset : 0u) + size_t(3 * (set - 1));
    if (base + 3 > extraUvCount)
        return {0, 0};
    const float w = 1.0f - hit.u - hit.v;
    const Float2 a = extraUvs[base], b = extraUvs[base + 1], c = extraUvs[base + 2];
    return {w * a.x + hit.u * b.x + hit.v * c.x, w * a.y + hit.u * b.y + hit.v * c.y};
}

Float3 DeviceScene::positionAt(const SceneHit& hit, float time) const
{
    if (!hit.isHit())
        return hit.position;
    instanceTransform::Header header;
    instanceTransform::Sample atHit, atTime;
    // Both transforms are needed: the point leaves the world by the one at the hit's time and
    // returns by the one at the asked time. Shifted by 1 and then by 3 along x, world x 5 is local
    // 4 and comes back as 7.
    const bool instanced = instanceAt(hit, hit.time, header, atHit) && instanceAt(hit, time, header, atTime);
    // Only the origin of the transformed ray is used; its direction is a filler.
    Float3 local = instanced ? ReferenceTraversal::rayInto(atHit, {hit.position, {0, 0, 1}, 0.0f, 0.0f, hit.time}).origin : hit.position;
    const uint32_t reference = hit.where.primitive;
    if ((reference & 7u) == MOVING_TRIANGLE)
    {
        // The same barycentric point of the triangle as it stands at the other time.
        const primitiveRecord::Triangle triangle = primitiveRecord::triangleAt(arrays.primitives, reference, time);
        local = add(triangle.a, add(scale(triangle.edge1, hit.u), scale(triangle.edge2, hit.v)));
    }
    return instanced ? instanceTransform::transformPoint(atTime.matrix, local) : local;
}

Float3 DeviceScene::objectPosition(const SceneHit& hit) const
{
    instanceTransform::Header header;
    instanceTransform::Sample sample;
    if (!hit.isHit() || !instanceAt(hit, hit.time, header, sample))
        return hit.position;
    return ReferenceTraversal::rayInto(sample, {hit.position, {0, 0, 1}, 0.0f, 0.0f, hit.time}).origin;
}

uint32_t DeviceScene::materialEntry(uint32_t slot) const
{
    return slot < materialIndexCount ? materialIndices[slot] : slot;
}

uint32_t DeviceScene::objectLayerEntry(uint32_t slot) const
{
    return slot < objectIndexCount ? objectIndices[slot] : slot;
}

uint32_t DeviceScene::materialId(uint32_t slot) const
{
    return slot < materialIdCount ? materialIds[slot] : slot + 1;
}

uint32_t DeviceScene::objectLayerId(uint32_t slot) const
{
    return slot < objectLayerIdCount ? objectLayerIds[slot] : slot + 1;
}

uint32_t DeviceScene::renderLayerId(uint32_t slot) const
{
    if (slot >= objectIndexCount)
        return 1;
    const size_t entry = objectIndices[slot];
    // The range test must come before the entry is read, and the code word is checked before the
    // layer id because that word belongs to object-layer entries only.
    if (entry >= shaderNodeCount || shaderNodes[entry][objectLayerWord::code] != shaderCode::objectLayer)
        return 1;
    return shaderNodes[entry][objectLayerWord::layerId];
}

} // namespace cudaStandIn
