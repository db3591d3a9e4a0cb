#pragma once
// The kernels' cu_sunsky, 168 bytes: the daylight sky of Preetham, Shirley and Smits (1999) as
// the host computes it for a sun direction and turbidity (render/SunSkyModel) and the
// environment light reads it. Little-endian; the reserved words are 0.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "contract/GeometryTypes.h"

struct SunSkyBlock
{
    // 0: the sky's colour from the Perez chromaticity distributions; otherwise their luminance
    // painted with the two colours below.
    std::int32_t model = 0;
    float power = 0;
    float turbidity = 0;
    std::int32_t reserved0 = 0;
    // The Perez coefficients A to E of the luminance Y and of the chromaticities x and y.
    float perezLuminance[5] = {};
    std::int32_t reserved1 = 0;
    float perezChromaX[5] = {};
    std::int32_t reserved2 = 0;
    float perezChromaY[5] = {};
    // The zenith values, each divided by its distribution at the zenith; the luminance is also
    // scaled by the power.
    float zenithLuminance = 0;
    float zenithChromaX = 0;
    float zenithChromaY = 0;
    // Radians: the sun's zenith angle, held at the twilight limit, and its azimuth in [0, 2 pi).
    float sunZenith = 0;
    float sunAzimuth = 0;
    float cosSunRadius = 0;
    // The unit direction to the sun and two unit tangents that complete its frame.
    Float3 sunDirection{0, 0, 0};
    Float3 sunTangent1{0, 0, 0};
    Float3 sunTangent2{0, 0, 0};
    // Natural logarithms of the colours' components, -100 for a component of 0 or less.
    Float3 logSkyColour{0, 0, 0};
    Float3 logSunsetColour{0, 0, 0};
};
static_assert(std::is_trivially_copyable<SunSkyBlock>::value && std::is_standard_layout<SunSkyBlock>::value,
              "the sun-sky block travels as bytes");
static_assert(sizeof(SunSkyBlock) == 168, "the module global cu_sunsky holds 168 bytes");
static_assert(offsetof(SunSkyBlock, perezLuminance) == 16 && offsetof(SunSkyBlock, perezChromaX) == 40 &&
                  offsetof(SunSkyBlock, perezChromaY) == 64,
              "each Perez set starts on a 16-byte boundary");
static_assert(offsetof(SunSkyBlock, zenithLuminance) == 84 && offsetof(SunSkyBlock, sunDirection) == 108 &&
                  offsetof(SunSkyBlock, logSunsetColour) == 156,
              "the GPU kernels' layout of cu_sunsky");

// The block from bytes that need not be aligned (a module global, a host copy).
inline SunSkyBlock sunSkyBlockFrom(const unsigned char* bytes)
{
    SunSkyBlock block;
    std::memcpy(&block, bytes, sizeof block);
    return block;
}

inline const unsigned char* sunSkyBlockBytes(const SunSkyBlock& block)
{
    return reinterpret_cast<const unsigned char*>(&block);
}
