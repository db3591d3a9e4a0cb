#pragma once
// How the kernels name a render primitive: a 32-bit reference with its kind in bits 0 to 2 and
// the float4 index of its main record in the mesh's primitive array in bits 3 to 31. The mesh
// compile writes the references into the hierarchy's leaves; the walks read them back.

#include <cstdint>

enum PrimitiveKind : uint32_t
{
    STATIC_TRIANGLE = 0,
    DISPLACED_TRIANGLE = 1,
    HAIR_SEGMENT = 2,
    MOVING_TRIANGLE = 3
};

// Float4 indices must fit in 29 bits.
constexpr uint32_t largestPrimitiveIndex = (1u << 29) - 1;

inline uint32_t primitiveReference(uint32_t index, PrimitiveKind kind) { return index * 8 + kind; }
