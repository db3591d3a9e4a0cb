/*
 * Builds an infinitely distant light from a block's globals and textures, then evaluates and
 * samples it. The constructor settles on black, a texture or daylight and fills the state; the
 * public methods only read that state, so they can be called in any order. sample turns three
 * random numbers into a direction, then asks pdf and radiance about that direction, so its density
 * equals the one pdf gives later for the same direction. The way directions are drawn and the
 * formula in pdf must therefore change together.
 */
#include "cuda/standin/kernels/EnvironmentLight.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "contract/EnvironmentBlock.h"
#include "contract/GeoMath.h"
#include "contract/SunSkyBlock.h"
#include "cuda/standin/kernels/EnvironmentTable.h"

namespace cudaStandIn {

namespace environmentLightDetail {

using namespace geomath;

constexpr float pi = 3.14159265358979f;
constexpr std::uint16_t blackIndex = blackEnvironmentIndex;
constexpr std::size_t environmentBytes = sizeof(EnvironmentBlock);
constexpr std::size_t sunSkyBytes = sizeof(SunSkyBlock);

// Linear RGB of Rec. 709 primaries and equal-energy white from CIE XYZ.
Float3 rgbOfXyz(float x, float y, float z)
{
    return {2.6897f * x - 1.2759f * y - 0.4138f * z, -1.0221f * x + 1.9783f * y + 0.0438f * z,
            0.0612f * x - 0.2245f * y + 1.1633f * z};
}

Float3 rgbOfChromaticity(float luminance, float cx, float cy)
{
    // Written as negated comparisons so that NaN also gives black; a zero cy would divide by zero
    // below.
    if (!(cy > 0.0f) || !(luminance > 0.0f))
        return {0, 0, 0};
    const Float3 rgb = rgbOfXyz(cx / cy * luminance, luminance, (1.0f - cx - cy) / cy * luminance);
    return {std::max(0.0f, rgb.x), std::max(0.0f, rgb.y), std::max(0.0f, rgb.z)};
}

float perez(const float c[5], float cosTheta, float gamma)
{
    // The floor of 0.01 on cosTheta keeps the first exponent finite at the horizon.
    const float cosGamma = std::cos(gamma);
    return (1.0f + c[0] * std::exp(c[1] / std::max(cosTheta, 0.01f))) *
           (1.0f + c[2] * std::exp(c[3] * gamma) + c[4] * cosGamma * cosGamma);
}

float angleBetween(const Float3& a, const Float3& b)
{
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    return std::acos(std::max(-1.0f, std::min(1.0f, dot(a, b))));
}

Float3 uniformDirection(float u1, float u2, bool upperOnly)
{
    // Equal steps of height cut equal areas from a sphere, so a uniform y gives uniform
    // directions.
    const float y = upperOnly ? u1 : 1.0f - 2.0f * u1;
    const float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
    const float phi = 2.0f * pi * u2;
    return {ring * std::cos(phi), y, ring * std::sin(phi)};
}

} // namespace environmentLightDetail

using namespace environmentLightDetail;

// A return before kind is set leaves the light black, which all methods handle.
EnvironmentLight::EnvironmentLight(const BlockContext& block) : textures(block)
{
    std::size_t bytes = 0;
    const unsigned char* environment = block.global(kernelGlobal::environment, &bytes);
    if (environment == nullptr || bytes < environmentBytes)
        return;
    EnvironmentBlock record;
    std::memcpy(&record, environment, sizeof record);
    shaderIndex = record.shaderIndex;
    width = record.tableWidth;
    height = record.tableHeight;
    // A daylight record never falls back to the texture: without a large enough sun and sky block
    // the light stays black.
    if (record.daylight == 1)
    {
        const unsigned char* sunSky = block.global(kernelGlobal::sunSky, &bytes);
        if (sunSky != nullptr && bytes >= sunSkyBytes)
        {
            kind = Kind::Daylight;
            readSunSky(sunSkyBlockFrom(sunSky));
        }
        return;
    }
    if (shaderIndex == blackIndex)
        return;
    kind = Kind::Texture;
    if (textures.environmentIsUniform(shaderIndex))
    {
        // The environment is the same everywhere, so one lookup in an arbitrary direction serves
        // for all.
        const Float4 value = textures.environment(shaderIndex, {0, 0, 1});
        uniformRadiance = {value.x, value.y, value.z};
        uniformSky = true;
    }
    // The table is used only when the bound texture holds all of it.
    const TextureView& view = block.texture(dataTexture::skyCdf);
    const std::size_t floats = environmentTable::floatCount(width, height);
    std::size_t bound = 0;
    const float* elements = linearElements<dataTexture::skyCdf>(&view, bound);
    // With table left null, sample spreads directions evenly over the sphere and pdf answers 1 /
    // (4π).
    if (width > 0 && height > 0 && bound >= floats)
        table = elements;
}

void EnvironmentLight::readSunSky(const SunSkyBlock& block)
{
    for (int k = 0; k < 5; ++k)
    {
        sky.perezY[k] = block.perezLuminance[k];
        sky.perezX[k] = block.perezChromaX[k];
        sky.perezV[k] = block.perezChromaY[k];
    }
    sky.zenithY = block.zenithLuminance;
    sky.zenithX = block.zenithChromaX;
    sky.zenithV = block.zenithChromaY;
    sky.sunZenith = block.sunZenith;
    // A cosine above 1 would make the solid angle negative.
    sky.cosSunRadius = std::min(1.0f, block.cosSunRadius);
    sky.sun = block.sunDirection;
    sky.t1 = block.sunTangent1;
    sky.t2 = block.sunTangent2;
    // Needs sky.sun, so the direction must be copied first.
    sky.colours = DaylightColours::read(block, sky.sun);
    // Solid angle of a spherical cap: a cosine of 0.99 gives 2π · 0.01, about 0.063 steradians.
    sky.sunSolidAngle = 2.0f * pi * (1.0f - sky.cosSunRadius);
    // Guards the division by the solid angle below and the one in pdf; a sun at or under the
    // horizon counts as absent.
    sky.sunVisible = sky.sun.y > 0.0f && sky.sunSolidAngle > 0.0f && std::isfinite(sky.sunSolidAngle) &&
                     std::isfinite(sky.zenithY) && sky.zenithY > 0.0f;
    if (sky.sunVisible)
    {
        // The sky's colour right at the sun, with the luminance the sun disc needs.
        const float cosTheta = sky.sun.y;
        const float x = sky.zenithX * perez(sky.perezX, cosTheta, 0.0f);
        const float y = sky.zenithV * perez(sky.perezV, cosTheta, 0.0f);
        // With a zenith luminance of 1 and the cap of 0.063 steradians, this is 8π / 0.063, about
        // 400.
        const float luminance = sunIlluminanceRatio * pi * sky.zenithY / sky.sunSolidAngle;
        sky.sunColour = sky.colours.painted() ? sky.colours.sun(luminance) : rgbOfChromaticity(luminance, x, y);
    }
}

Float3 EnvironmentLight::skyOf(float cosTheta, float gamma) const
{
    const float luminance = sky.zenithY * perez(sky.perezY, cosTheta, gamma);
    // Painted colours still take their brightness from the Perez luminance; only the chromaticity
    // below is replaced.
    if (sky.colours.painted())
        return sky.colours.sky(luminance, gamma);
    const float x = sky.zenithX * perez(sky.perezX, cosTheta, gamma);
    const float y = sky.zenithV * perez(sky.perezV, cosTheta, gamma);
    return rgbOfChromaticity(luminance, x, y);
}

Float3 EnvironmentLight::skyRadiance(const Float3& direction) const
{
    switch (kind)
    {
    case Kind::Texture: {
        if (uniformSky)
            return uniformRadiance;
        const Float4 value = textures.environment(shaderIndex, direction);
        return {value.x, value.y, value.z};
    }
    case Kind::Daylight:
        if (direction.y <= 0.0f)
            return {0, 0, 0};
        return skyOf(direction.y, angleBetween(direction, sky.sun));
    default:
        return {0, 0, 0};
    }
}

Float3 EnvironmentLight::sunRadiance(const Float3& direction) const
{
    if (kind != Kind::Daylight || !sky.sunVisible || dot(direction, sky.sun) < sky.cosSunRadius)
        return {0, 0, 0};
    return sky.sunColour;
}

Float3 EnvironmentLight::radiance(const Float3& direction) const
{
    return add(skyRadiance(direction), sunRadiance(direction));
}

// dω = 2π² cos(elevation) du dv for spherical coordinates (u, v).
float EnvironmentLight::cellSolidAngleFactor(float v) const
{
    // At the equator, v = 0.5, the factor is 2π², about 19.7; it falls to 0 at the poles, and its
    // integral over the unit square is the full 4π.
    return 2.0f * pi * pi * std::cos((v - 0.5f) * pi);
}

EnvironmentSample EnvironmentLight::sample(float u1, float u2, float u3) const
{
    EnvironmentSample s;
    if (kind == Kind::Black)
        return s;
    if (kind == Kind::Daylight)
    {
        // Half the samples go to the sun when there is one, matching the 0.5 weights in pdf. u1
        // only makes this choice, which leaves u2 and u3 independent of it.
        const bool towardsSun = sky.sunVisible && u1 < 0.5f;
        if (towardsSun)
        {
            // A cosine uniform between cosSunRadius and 1 spreads the directions evenly over the
            // disc.
            const float cosTheta = 1.0f - (u2 * (1.0f - sky.cosSunRadius));
            const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
            const float phi = 2.0f * pi * u3;
            s.direction = normalize(add(add(scale(sky.t1, sinTheta * std::cos(phi)), scale(sky.t2, sinTheta * std::sin(phi))),
                                        scale(sky.sun, cosTheta)));
            // Records how the direction was drawn, not what it meets: a sky sample may also land
            // in the disc and then carries the sun's radiance with the flag false.
            s.fromSun = true;
        }
        else
        {
            s.direction = uniformDirection(u2, u3, true);
        }
    }
    else if (table != nullptr)
    {
        const environmentTable::Sample cell = environmentTable::sample(table, width, height, u1, u2);
        if (!(cell.probability > 0.0f))
            return s;
        // u2 chose the cell in its row; spread the point over the cell with u3 and what is left of u1.
        const float rowStart = table[cell.row];
        // With two rows starting at 0 and 0.25, u1 = 0.4 picks row 1, inside is 0.15 / 0.75 = 0.2
        // and v is 1.2 / 2 = 0.6. The last row ends at 1, which the table doesn't store.
        const float rowEnd = cell.row + 1 < height ? table[cell.row + 1] : 1.0f;
        const float inside = rowEnd > rowStart ? std::min(0.99999994f, std::max(0.0f, (u1 - rowStart) / (rowEnd - rowStart)))
                                               : 0.5f;
        const float u = (float(cell.column) + u3) / float(width);
        const float v = (float(cell.row) + inside) / float(height);
        s.direction = sphericalDirection(u, v);
    }
    else
    {
        s.direction = uniformDirection(u2, u3, false);
    }
    // Evaluated afresh because either daylight strategy could have produced this direction. A zero
    // density, as on the horizon, returns before radiance is filled in.
    s.pdf = pdf(s.direction);
    if (!(s.pdf > 0.0f))
    {
        s.pdf = 0.0f;
        return s;
    }
    s.radiance = radiance(s.direction);
    return s;
}

float EnvironmentLight::pdf(const Float3& direction) const
{
    switch (kind)
    {
    case Kind::Daylight: {
        const float sky = direction.y > 0.0f ? 1.0f / (2.0f * pi) : 0.0f;
        if (!this->sky.sunVisible)
            return sky;
        // The same disc test as sunRadiance, so a direction that sees the sun also has the sun's
        // density. For a disc of 0.063 steradians the mixture inside it is about 0.08 + 7.96.
        const float sun = dot(direction, this->sky.sun) >= this->sky.cosSunRadius ? 1.0f / this->sky.sunSolidAngle : 0.0f;
        return 0.5f * sky + 0.5f * sun;
    }
    case Kind::Texture: {
        if (table == nullptr)
            return 1.0f / (4.0f * pi);
        const Float2 uv = sphericalCoordinates(direction);
        // The upper clamp matters at u = 1, which would otherwise index one past the last column.
        const std::uint32_t column = std::min(width - 1, std::uint32_t(std::max(0.0f, uv.x * float(width))));
        const std::uint32_t row = std::min(height - 1, std::uint32_t(std::max(0.0f, uv.y * float(height))));
        const float factor = cellSolidAngleFactor(uv.y);
        // Near the poles the factor vanishes and the division below would blow up.
        if (!(factor > 1e-6f))
            return 0.0f;
        // Probability times the number of cells is the density over the (u, v) square; dividing by
        // the factor converts it to solid angle.
        return environmentTable::cellProbability(table, width, height, column, row) * float(width) * float(height) /
               factor;
    }
    default:
        return 0.0f;
    }
}

} // namespace cudaStandIn
