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
//
// After those records the table holds one Alias for every CDF element, in the CDF's order (the
// start table's elements get empty ones): the alias table that chooses an entry of each
// distribution in constant time. A table without them (its length only the records') is
// searched instead.

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// One column of a distribution's alias table: the column's own entry is chosen with probability
// `keep`, else `other`, an entry of the same distribution counted from its first.
struct Alias
{
    float keep;
    std::uint32_t other;
};

// The entry of a distribution of count > 0 entries that u in [0, 1) chooses through the alias
// columns at `columns`, or count where a column names no entry of it. One number serves both
// draws: its whole part picks the column, its fraction keeps or passes it on.
inline std::size_t aliasChoice(const Float2* columns, std::size_t count, float u)
{
    const double scaled = double(u) * double(count);
    std::size_t column = scaled > 0.0 ? std::size_t(scaled) : 0;
    if (column >= count)
        column = count - 1;
    Alias entry;
    std::memcpy(&entry, columns + column, sizeof entry);
    if (float(scaled - double(column)) < entry.keep)
        return column;
    return entry.other < count ? entry.other : count;
}

// The table's float2 elements a record fills.
constexpr std::size_t triangleElements = sizeof(Triangle) / sizeof(Float2);
constexpr std::size_t instanceElements = sizeof(Instance) / sizeof(Float2);
// The element of a triangle whose y holds the primitive reference.
constexpr std::size_t referenceElement = offsetof(Triangle, reference) / sizeof(Float2);

static_assert(std::is_trivially_copyable<Triangle>::value && sizeof(Triangle) == 5 * sizeof(Float2),
              "a triangle is five float2");
static_assert(offsetof(Triangle, reference) % sizeof(Float2) == sizeof(float), "the reference is a y");
static_assert(sizeof(Instance) == sizeof(Float2), "an instance is one float2");
static_assert(sizeof(Alias) == sizeof(Float2), "an alias column is one float2");

} // namespace emitterRecord
