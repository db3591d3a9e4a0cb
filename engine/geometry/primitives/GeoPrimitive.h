#pragma once
// One render primitive while a mesh is compiled: it builds the exact record the kernels read,
// answers the hierarchy builders (bounds, boxes of its parts on either side of a plane) and is
// dropped once the hierarchy exists. A primitive is named by its reference (PrimitiveKinds.h).

#include <cstdint>
#include <cstring>

#include "contract/GeometryTypes.h"
#include "contract/PrimitiveKinds.h"
#include "nodes/RefVector.h"

class GeoPrimitive
{
public:
    GeoPrimitive(int32_t materialIndex, int32_t objectLayerIndex) : materialIndex(materialIndex), objectLayerIndex(objectLayerIndex) {}
    virtual ~GeoPrimitive() = default;
    GeoPrimitive(const GeoPrimitive&) = delete;
    GeoPrimitive& operator=(const GeoPrimitive&) = delete;

    // The boxes of the parts below and above the plane coordinate[axis] = position.
    virtual void split(int axis, Aabb& below, Aabb& above, float position) const = 0;
    // split, each box then cut to the clip box.
    virtual void clippedSplit(const Aabb& clip, int axis, Aabb& below, Aabb& above, float position) const;
    // The three corners of a primitive whose split is splitPointsAndSegments over them and its
    // three edges (a static triangle), else null: the split builder clips those at every plane
    // a reference spans with a TriangleClipper, without a call through the table for each.
    virtual const Float3* fixedTriangleCorners() const { return nullptr; }
    // True when the primitive must be dropped.
    virtual bool isInvalid() const = 0;
    virtual void bounds(Aabb& box) const = 0;
    virtual float area() const = 0;
    virtual PrimitiveKind kind() const = 0;
    // Appends the record and sets index. Only triangles write the float2 array.
    virtual void emit(RefVector<Float4>& primitives, RefVector<Float2>& uvs) = 0;

    uint32_t reference() const { return primitiveReference(uint32_t(index), kind()); }

    // Float4 index of the main record; -1 until emitted.
    int32_t index = -1;
    int32_t materialIndex;
    int32_t objectLayerIndex;
};

// The side rule of the triangle primitives: a point at or above the plane goes above, one below
// it below, and where a segment crosses the plane the crossing point goes into both boxes.
void splitPointsAndSegments(const Float3* points, int pointCount, const int (*segments)[2], int segmentCount, int axis,
                            float position, Aabb& below, Aabb& above);

// Component-wise overlap of two boxes; an inverted result is an empty box.
Aabb intersect(const Aabb& a, const Aabb& b);

// Little-endian writes into a record image at a byte offset; inline, as a record is a dozen of
// these small stores and a compile makes millions of records.
namespace recordImage
{
inline void putFloat(uint8_t* image, int offset, float value) { std::memcpy(image + offset, &value, 4); }
inline void putInt(uint8_t* image, int offset, int32_t value) { std::memcpy(image + offset, &value, 4); }
inline void putFloat3(uint8_t* image, int offset, const Float3& value)
{
    putFloat(image, offset, value.x);
    putFloat(image, offset + 4, value.y);
    putFloat(image, offset + 8, value.z);
}
// Three binary16 values, 6 bytes.
void putHalf3(uint8_t* image, int offset, const Float3& value);
// putHalf3 of `count` vectors, one after another from offset on (6 bytes each).
void putHalf3s(uint8_t* image, int offset, const Float3* values, int count);
void appendImage(RefVector<Float4>& primitives, const uint8_t* image, int float4Count);
} // namespace recordImage
