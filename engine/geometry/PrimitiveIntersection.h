#pragma once
// Ray tests against primitive records exactly as they lie in a mesh's float4 array, found by
// their primitive reference: static and moving triangles (Pa, A, B, at a shutter time), hair
// segments (a tube whose radius changes linearly, between its two end planes) and displaced
// shells (the convex prism of their five planes). Shared by the reference traversal, the
// hierarchy validator and the CPU kernels; nothing here knows the device layer.

#include <cstddef>
#include <cstdint>

#include "geometry/GeometryTypes.h"

struct TraversalRay
{
    Float3 origin{0, 0, 0};
    Float3 direction{0, 0, 1};
    float tMin = 0.0f;
    float tMax = FLT_MAX;
    // 0 at shutter open, 1 at shutter close.
    float time = 0.0f;
};

namespace primitiveRecord
{
// Float4s that precede the main record, and the smallest main record, of a reference's kind;
// moving hair is told by bit 31 of its material word.
size_t prefixFloat4s(const Float4* data, size_t size, uint32_t reference);
size_t minimumFloat4s(uint32_t reference);
// True when the whole record of the reference's kind lies inside data[0 .. size).
bool fits(size_t size, const Float4* data, uint32_t reference);

struct Triangle
{
    Float3 a, edge1, edge2;
};
// The triangle of a kind 0 or 3 record at the shutter time.
Triangle triangleAt(const Float4* data, uint32_t reference, float time);
// The box a triangle record covers over the whole shutter.
Aabb triangleBounds(const Float4* data, uint32_t reference);

// The nearest hit of the ray with the record within [ray.tMin, tMax]; false for none or for a
// reference of unknown kind.
bool intersect(const Float4* data, uint32_t reference, const TraversalRay& ray, float tMax, float& t);
} // namespace primitiveRecord
