#pragma once
// The element types of the kernel arrays, with the sizes the kernels read.

#include <cfloat>
#include <cstdint>

#include "base/ApiRecords.h"

using Float2 = Zizuza::Vec2<float>;
using Float3 = Zizuza::Vec3<float>;
using Float4 = Zizuza::Vec4<float>;

static_assert(sizeof(Float2) == 8 && sizeof(Float3) == 12 && sizeof(Float4) == 16, "packed kernel vectors");

// Minimum then maximum corner. The empty box has an inverted range, so growing it by a point
// gives that point.
struct Aabb
{
    Float3 min{FLT_MAX, FLT_MAX, FLT_MAX};
    Float3 max{-FLT_MAX, -FLT_MAX, -FLT_MAX};

    void grow(const Float3& p)
    {
        for (unsigned axis = 0; axis < 3; ++axis)
        {
            if (p[axis] < min[axis])
                min[axis] = p[axis];
            if (p[axis] > max[axis])
                max[axis] = p[axis];
        }
    }
    bool isEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
};

static_assert(sizeof(Aabb) == 24, "six floats");

// One entry of the per-mesh offset table of a combined scene: where a mesh's nodes, references,
// primitives and UVs start in the joined arrays.
struct GraphOffsetT
{
    int32_t geometryId = 0;
    uint32_t nodeOffset = 0;
    uint32_t primitiveRefOffset = 0;
    uint32_t primitiveDataOffset = 0;
    uint32_t uvOffset = 0;
};

static_assert(sizeof(GraphOffsetT) == 20, "the kernels read 20-byte offset entries");
