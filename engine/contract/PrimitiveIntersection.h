#pragma once
// Ray tests against primitive records exactly as they lie in a mesh's float4 array, found by
// their primitive reference: static and moving triangles (Pa, A, B, at a shutter time), hair
// segments (a tube whose radius changes linearly, between its two end planes) and displaced
// shells (the convex prism of their five planes). Shared by the reference traversal, the
// hierarchy validator and the CPU kernels; nothing here knows the device layer.

#include <cstddef>
#include <cstdint>

#include "contract/GeoMath.h"
#include "contract/GeometryTypes.h"
#include "contract/PrimitiveKinds.h"

struct TraversalRay
{
    Float3 origin{0, 0, 0};
    Float3 direction{0, 0, 1};
    float tMin = 0.0f;
    float tMax = FLT_MAX;
    // 0 at shutter open, 1 at shutter close.
    float time = 0.0f;
};

// The displacement height blocks as the kernels hold them (uint16 elements folded into rows of a
// pitched buffer) and the block offset of each material slot. Without them a displaced triangle
// is met at its shell.
struct DisplacementHeights
{
    const unsigned char* rows = nullptr;
    size_t pitch = 0;       // bytes per row
    size_t rowElements = 0; // elements per row
    size_t count = 0;       // elements in all
    const uint32_t* blockOffsets = nullptr;
    size_t slotCount = 0;

    bool isPresent() const { return rows != nullptr && blockOffsets != nullptr && rowElements > 0; }
    // Element i, or false past the end.
    bool element(size_t i, uint16_t& value) const;
};

namespace primitiveRecord
{
// Float4s that precede the main record, and the smallest main record, of a reference's kind;
// moving hair is told by bit 31 of its material word.
size_t prefixFloat4s(const Float4* data, size_t size, uint32_t reference);
size_t minimumFloat4s(uint32_t reference);
// True when the whole record of the reference's kind lies inside data[0 .. size).
bool fits(size_t size, const Float4* data, uint32_t reference);
// Of a triangle record (kind 0 or 3, whose first float4 lie in data): its float4s from the main
// record on, the first of its extra UVs in the UV array (-1 for none), its material index and
// its object layer index.
size_t triangleFloat4s(const Float4* data, uint32_t reference, bool withExtraVectors);
int32_t extraUvIndex(const Float4* data, uint32_t reference);
uint32_t triangleMaterial(const Float4* data, uint32_t reference);
uint32_t triangleObjectLayer(const Float4* data, uint32_t reference);

struct Triangle
{
    Float3 a, edge1, edge2;
};
// The triangle of a kind 0 or 3 record at the shutter time.
Triangle triangleAt(const Float4* data, uint32_t reference, float time);

// The triangle test of every triangle record (Moeller-Trumbore): the hit within [ray.tMin, tMax]
// inside the triangle. Inline, so that the walks meet a static triangle without a call.
inline bool intersectTriangle(const Triangle& triangle, const TraversalRay& ray, float tMax, float& t)
{
    using namespace geomath;
    const Float3 p = cross(ray.direction, triangle.edge2);
    const float det = dot(triangle.edge1, p);
    if (det == 0.0f || !std::isfinite(det))
        return false;
    const float inverse = 1.0f / det;
    const Float3 s = sub(ray.origin, triangle.a);
    const float u = dot(s, p) * inverse;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Float3 q = cross(s, triangle.edge1);
    const float v = dot(ray.direction, q) * inverse;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float hit = dot(triangle.edge2, q) * inverse;
    if (!(hit >= ray.tMin && hit <= tMax))
        return false;
    t = hit;
    return true;
}

// intersect() for a STATIC_TRIANGLE reference, whose record starts with Pa, A and B: the same
// test without the kind's dispatch.
inline bool intersectStaticTriangle(const Float4* data, uint32_t reference, const TraversalRay& ray, float tMax,
                                    float& t)
{
    const Float4* r = data + (reference >> 3);
    return intersectTriangle({{r[0].x, r[0].y, r[0].z}, {r[1].x, r[1].y, r[1].z}, {r[2].x, r[2].y, r[2].z}}, ray,
                             tMax, t);
}
// The box a triangle record covers over the whole shutter.
Aabb triangleBounds(const Float4* data, uint32_t reference);

// The nearest hit of the ray with the record within [ray.tMin, tMax]; false for none or for a
// reference of unknown kind. With heights a displaced triangle is met at its displaced surface
// (its material slot being its material index plus materialBase), else at its shell.
bool intersect(const Float4* data, uint32_t reference, const TraversalRay& ray, float tMax, float& t,
               const DisplacementHeights* heights = nullptr, uint32_t materialBase = 0);

// The surface of a record where the ray (in the record's space) meets it at t, as intersect
// found it. Normals and tangent are unit vectors in the record's space; the geometric normal
// keeps the stored orientation (triangle winding, shell faces outward, hair away from its axis).
struct SurfacePoint
{
    Float3 geometricNormal{0, 0, 1};
    // Interpolated from the vertex normals; the geometric normal where the record has none.
    Float3 vertexNormal{0, 0, 1};
    Float3 tangent{1, 0, 0};
    // UV set 1 at the hit.
    Float2 uv{0, 0};
    // Triangles: the hit is a + u (b - a) + v (c - a); hair: u runs along the segment.
    float u = 0.0f, v = 0.0f;
    uint32_t materialIndex = 0;
    uint32_t objectLayerIndex = 0;
};
SurfacePoint surfaceAt(const Float4* data, uint32_t reference, const TraversalRay& ray, float t,
                       const DisplacementHeights* heights = nullptr, uint32_t materialBase = 0);
} // namespace primitiveRecord
