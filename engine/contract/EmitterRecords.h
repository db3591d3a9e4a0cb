#pragma once
// The records of the emitter table (tri_v_tex, float2 elements) and how its CDF
// (tri_emission_cdf_tex) points into it, as the emission builder writes them and the emitter
// sampling kernel reads them.
//
// A scene of one mesh: the table is that mesh's emitting triangles, one Triangle each, and the
// CDF their distribution. A combined scene: the table starts with one Instance per emitting
// instance, then every emitting mesh's triangles; the CDF holds the instances' distribution
// (emitterCount elements), then per mesh the element where its triangle distribution starts
// (emitterMeshCount elements and one past the last, their bits as uint32), then the meshes'
// distributions one after the other.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "contract/GeometryTypes.h"

namespace emitterRecord {

// One emitting triangle: its three shutter-open corners in the primitive's vertex order, then
// its primitive reference (all zero for a displaced triangle).
struct Triangle
{
    Float3 vertices[3];
    std::uint32_t reference;
};

// One emitting instance of a combined scene: its transform record's offset and the CDF element
// that holds where its mesh's triangle distribution starts, their bits in the float2.
struct Instance
{
    std::uint32_t transformOffset;
    std::uint32_t meshSlot;
};

// The table's float2 elements a record fills.
constexpr std::size_t triangleElements = sizeof(Triangle) / sizeof(Float2);
constexpr std::size_t instanceElements = sizeof(Instance) / sizeof(Float2);
// The element of a triangle whose y holds the primitive reference.
constexpr std::size_t referenceElement = offsetof(Triangle, reference) / sizeof(Float2);

static_assert(std::is_trivially_copyable<Triangle>::value && sizeof(Triangle) == 5 * sizeof(Float2),
              "a triangle is five float2");
static_assert(offsetof(Triangle, reference) % sizeof(Float2) == sizeof(float), "the reference is a y");
static_assert(sizeof(Instance) == sizeof(Float2), "an instance is one float2");

} // namespace emitterRecord
