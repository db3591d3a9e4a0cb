#include "cuda/standin/kernels/DaylightColours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cudaStandIn {

namespace daylightColoursDetail {

// The sun's elevation (radians) below which the sunset colour starts to show: about 20°.
constexpr float sunsetElevation = 0.35f;
// How fast the sunset colour gives way to the sky colour away from the sun (radians).
constexpr float sunsetSpread = 0.5f;

// The host stores each component's natural logarithm, -100 for a component of 0 or less.
Float3 colourOf(const Float3& logarithms)
{
    const float logs[3] = {logarithms.x, logarithms.y, logarithms.z};
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::isfinite(logs[i]) && logs[i] > -50.0f ? std::exp(std::min(logs[i], 50.0f)) : 0.0f;
    return {c[0], c[1], c[2]};
}

float luminanceOf(const Float3& rgb)
{
    return 0.2126f * rgb.x + 0.7152f * rgb.y + 0.0722f * rgb.z;
}

Float3 mix(const Float3& a, const Float3& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// The colour scaled to a luminance; black for a colour without one.
Float3 withLuminance(const Float3& colour, float luminance)
{
    const float own = luminanceOf(colour);
    if (!(own > 0.0f) || !(luminance > 0.0f))
        return {0, 0, 0};
    const float s = luminance / own;
    return {colour.x * s, colour.y * s, colour.z * s};
}

} // namespace daylightColoursDetail

using namespace daylightColoursDetail;

DaylightColours DaylightColours::read(const SunSkyBlock& block, const Float3& sun)
{
    DaylightColours colours;
    colours.newModel = block.model != 0;
    colours.skyColour = colourOf(block.logSkyColour);
    colours.sunsetColour = colourOf(block.logSunsetColour);
    const float elevation = std::asin(std::max(-1.0f, std::min(1.0f, sun.y)));
    const float risen = std::max(0.0f, std::min(1.0f, elevation / sunsetElevation));
    colours.sunsetAmount = (1.0f - risen) * (1.0f - risen);
    return colours;
}

Float3 DaylightColours::sky(float luminance, float gamma) const
{
    const float nearSun = std::exp(-std::max(0.0f, gamma) / sunsetSpread);
    return withLuminance(mix(skyColour, sunsetColour, sunsetAmount * nearSun), luminance);
}

Float3 DaylightColours::sun(float luminance) const
{
    return withLuminance(mix(Float3{1, 1, 1}, sunsetColour, sunsetAmount), luminance);
}

} // namespace cudaStandIn
