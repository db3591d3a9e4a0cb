#pragma once
// The pick buffer the pick kernel fills: an unsigned 32-bit count of hits, then up to
// maxPickRecords records, nearest first. A render thread hands the records on as they are
// (PickHit).

#include <cstdint>
#include <type_traits>

// One surface along the pick ray; the pick kernel lists every surface the ray crosses.
struct PickRecord
{
    std::uint32_t materialIndex = 0; // the hit primitive's entry of matindex_tex
    std::uint32_t objectIndex = 0;   // the hit primitive's entry of objindex_tex
    float distance = 0;              // along the (unit) camera ray
    float position[3] = {0, 0, 0};   // world space hit point
    float geometricNormal[3] = {0, 0, 0}; // unit, of the primitive, facing the ray
    float shadingNormal[3] = {0, 0, 0};   // unit, interpolated (and bumped) normal
};
static_assert(std::is_trivially_copyable<PickRecord>::value && sizeof(PickRecord) == 48,
              "a pick record is 48 bytes");

constexpr std::uint32_t maxPickRecords = 64;
constexpr std::uint32_t pickBufferBytes = 4 + maxPickRecords * sizeof(PickRecord);
static_assert(pickBufferBytes == 3076, "the device's pick buffer holds 3076 bytes");
