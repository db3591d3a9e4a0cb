#pragma once
// Where the fields of a triangle record lie, in bytes from its main record. Both forms start with
// the corner Pa and the edges A and B in the xyz of their first three float4, which the walks
// read as they are.
//
// A static triangle keeps its words in the w of those three float4: the material index (bit 31
// set for the short form), the object layer and the first two halves of the vertex normals. The
// short form, for a triangle whose UV set 1 is zero at every corner and that has no other UV set,
// ends after the normals: its UVs are zero, its tangent is the one every such triangle gets (a
// perpendicular of the geometric normal) and it names no extra UVs. The full form goes on with
// the tangent, the UVs of set 1 and the index of its extra UVs.
//
// A moving triangle's first three float4 are taken whole by the corner and edges at both shutter
// ends (with two float4 before the main record); its words follow from the fourth float4.
//
// The extra vectors, when a mesh has them, follow a record of either form.

#include <cstdint>

namespace triangleRecord
{
constexpr uint32_t shortForm = 0x80000000u;
constexpr uint32_t materialMask = 0x7FFFFFFFu;

struct Offsets
{
    int material, objectLayer, normals, tangent, uvs, extraUvIndex;
};

constexpr Offsets staticOffsets{12, 28, 44, 62, 68, 92};
constexpr Offsets movingOffsets{48, 52, 56, 74, 80, 104};

// Bytes of each form before the extra vectors, and those of the extra vectors.
constexpr int staticShortBytes = 64;
constexpr int staticFullBytes = 96;
constexpr int movingBytes = 108;
constexpr int extraVectorBytes = 36;

constexpr int float4sFor(int bytes) { return (bytes + 15) / 16; }
} // namespace triangleRecord
