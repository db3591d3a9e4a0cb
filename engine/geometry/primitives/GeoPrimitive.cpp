/*
 * Holds the parts that primitive kinds share: box splitting at an axis-aligned plane and the
 * writing of record images. clippedSplit calls the kind's own split, which can be built on
 * splitPointsAndSegments, and trims the result with intersect. The recordImage functions pack half
 * floats into a byte image and append a finished image to the Float4 array.
 */
#include "geometry/primitives/GeoPrimitive.h"

#include <algorithm>
#include <cstring>

#include "base/HalfFloat.h"

// Record images are copied into the kernel arrays as they are.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "record images are little-endian");

void GeoPrimitive::clippedSplit(const Aabb& clip, int axis, Aabb& below, Aabb& above, float position) const
{
    // split works on the whole primitive, so its boxes can reach past the clip box and are cut
    // afterwards.
    split(axis, below, above, position);
    below = intersect(below, clip);
    above = intersect(above, clip);
}

void splitPointsAndSegments(const Float3* points, int pointCount, const int (*segments)[2], int segmentCount, int axis,
                            float position, Aabb& below, Aabb& above)
{
    below = Aabb();
    above = Aabb();
    for (int i = 0; i < pointCount; ++i)
        (points[i][axis] >= position ? above : below).grow(points[i]);
    for (int s = 0; s < segmentCount; ++s)
    {
        const Float3& p1 = points[segments[s][0]];
        const Float3& p2 = points[segments[s][1]];
        const float c1 = p1[axis], c2 = p2[axis];
        // Past this test one end is below the plane and the other at or above it, so c2 - c1
        // cannot be zero and t lies in 0..1. From 0 to 4 with the plane at 1, t is 0.25.
        if ((c1 < position) == (c2 < position))
            continue;
        const float t = (position - c1) / (c2 - c1);
        const Float3 crossing = {p1.x + t * (p2.x - p1.x), p1.y + t * (p2.y - p1.y), p1.z + t * (p2.z - p1.z)};
        below.grow(crossing);
        above.grow(crossing);
    }
}

Aabb intersect(const Aabb& a, const Aabb& b)
{
    Aabb result;
    for (unsigned axis = 0; axis < 3; ++axis)
    {
        // Boxes that do not overlap come out inverted: 0..1 and 2..3 give min 2, max 1.
        result.min[axis] = std::max(a.min[axis], b.min[axis]);
        result.max[axis] = std::min(a.max[axis], b.max[axis]);
    }
    return result;
}

namespace recordImage
{
void putHalf3(uint8_t* image, int offset, const Float3& value)
{
    const uint64_t bits = toHalf3(value.x, value.y, value.z);
    // Copies 6 of the 8 bytes, so the two bytes after the vector in the image keep their contents.
    std::memcpy(image + offset, &bits, 6);
}

void putHalf3s(uint8_t* image, int offset, const Float3* values, int count)
{
    constexpr int most = 8;
    uint64_t bits[most];
    // Batches fit the fixed buffer: 10 vectors go as 8 and then 2, the second batch starting 48
    // bytes on.
    for (int first = 0; first < count; first += most)
    {
        const int n = std::min(most, count - first);
        toHalf3s(values + first, size_t(n), bits);
        for (int i = 0; i < n; ++i)
            std::memcpy(image + offset + 6 * (first + i), &bits[i], 6);
    }
}

void appendImage(RefVector<Float4>& primitives, const uint8_t* image, int float4Count)
{
    // Element by element: a resize would write every float4 twice, zeros first.
    for (int i = 0; i < float4Count; ++i)
    {
        Float4 value;
        // memcpy, because a byte image need not be aligned for Float4. The image must hold 16 *
        // float4Count bytes.
        std::memcpy(&value, image + 16 * i, sizeof value);
        primitives.push_back(value);
    }
}
} // namespace recordImage
