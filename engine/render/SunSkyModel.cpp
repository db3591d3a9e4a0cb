/*
 * Turns the sun direction, turbidity, colours and scale factors into the block of constants the
 * sky kernels read. Setters only store their input and mark the model dirty; kernelData() runs
 * compute() when needed and hands out the cached block. compute() first repairs a direction
 * without length, then derives the sun's frame, its angles, and the zenith values divided by the
 * Perez distribution at the zenith. Nothing here takes a lock, so setters and kernelData() must
 * not run at the same time on one model.
 */
#include "render/SunSkyModel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/Log.h"

namespace sunSkyModelDetail
{

constexpr float pi = 3.1415927f;
constexpr double twoPi = 6.283185307179586;
// Sun radius over the mean distance from the earth, in kilometres.
constexpr float sunRadius = 695500.0f;
constexpr float sunDistance = 1.496e8f;
// Beyond this zenith angle the sky is twilight: the luminance fades and the angle stays here.
constexpr float twilightZenith = 1.745f;

using SkyVector = Zizuza::Vec3<float>;


// One set of the five Perez coefficients, in the order in which put() writes them to the block.
struct Perez
{
    float a, b, c, d, e;

    // The distribution at the zenith, by which the zenith values are normalised.
    double atZenith(float theta) const
    {
        const double cosTheta = std::cos(double(theta));
        return (1.0 + a * std::exp(double(b))) * (1.0 + c * std::exp(double(d * theta)) + e * cosTheta * cosTheta);
    }
};

// Zero, negative and NaN components all fail the comparison and get -100, whose exponential is
// practically zero.
float logOrFloor(float component)
{
    return component > 0.0f ? std::log(component) : -100.0f;
}

SkyVector logarithmsOf(const SkyVector& colour)
{
    return {logOrFloor(colour.x), logOrFloor(colour.y), logOrFloor(colour.z)};
}

void put(float (&coefficients)[5], const Perez& p)
{
    const float values[5] = {p.a, p.b, p.c, p.d, p.e};
    std::copy(std::begin(values), std::end(values), std::begin(coefficients));
}

} // namespace sunSkyModelDetail

void SunSkyModel::setSunDirection(const Vec3& direction)
{
    // Stored as given and normalised only in compute(), so the same direction at another length
    // still marks the model dirty.
    store(sunDirection, direction);
}

void SunSkyModel::setTurbidity(float value)
{
    store(turbidity, value);
}

void SunSkyModel::setPower(float value)
{
    store(power, value);
}

void SunSkyModel::setModel(int32_t value)
{
    store(model, value);
}

void SunSkyModel::setSkyColour(const Vec3& colour)
{
    store(skyColour, colour);
}

void SunSkyModel::setSunsetColour(const Vec3& colour)
{
    store(sunsetColour, colour);
}

void SunSkyModel::setSunSize(float value)
{
    store(sunSize, value);
}

const SunSkyModel::KernelData& SunSkyModel::kernelData()
{
    if (dirty)
    {
        compute();
        dirty = false;
    }
    // This refers to the model's own block, so its contents change at the next recomputation.
    return block;
}

SunSkyModel::Vec3 SunSkyModel::unitSunDirection()
{
    const Vec3& s = sunDirection;
    const float length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    // A zero, infinite or NaN length fails this test and ends in the overhead sun below.
    if (length > 0.0f && std::isfinite(length))
        return {s.x / length, s.y / length, s.z / length};
    if (!zeroDirectionReported)
        Log::error("Daylight sun direction (%g, %g, %g) has no direction; using the sun overhead", double(s.x),
                   double(s.y), double(s.z));
    zeroDirectionReported = true;
    return {0, 1, 0};
}

float SunSkyModel::sunRadiusCosine()
{
    using namespace sunSkyModelDetail;
    // This is the sine of the sun's angular radius. For size 1 it is about 0.00465, giving a
    // cosine of about 0.999989.
    float s = sunSize * sunRadius / sunDistance;
    // A sun as wide as the sky (or wider) has no cosine of its radius; it is held just short.
    const float limit = std::nextafter(1.0f, 0.0f);
    // Written as a negated comparison so that a NaN size is limited too.
    if (!(std::fabs(s) <= limit))
    {
        if (!sunSizeReported)
            Log::error("Daylight sun size %g exceeds its angular limit; limited", double(sunSize));
        sunSizeReported = true;
        s = limit;
    }
    return std::sqrt(1.0f - s * s);
}

void SunSkyModel::compute()
{
    using namespace sunSkyModelDetail;
    // Starting from a fresh block keeps words that are not assigned below, such as the reserved
    // ones, at zero.
    block = SunSkyBlock{};
    const float t = turbidity;

    const Vec3 d = unitSunDirection();
    block.sunDirection = d;
    Vec3 t1;
    // Dropping the smaller of x and y keeps n at or above sqrt(0.5) for a unit direction, so the
    // division is well behaved. The overhead sun (0, 1, 0) takes the second branch and gets the
    // tangent (0, 0, -1).
    if (std::fabs(d.x) > std::fabs(d.y))
    {
        const float n = std::sqrt(d.x * d.x + d.z * d.z);
        t1 = {-d.z / n, 0.0f, d.x / n};
    }
    else
    {
        const float n = std::sqrt(d.y * d.y + d.z * d.z);
        t1 = {0.0f, d.z / n, -d.y / n};
    }
    const Vec3 t2{d.y * t1.z - d.z * t1.y, d.z * t1.x - d.x * t1.z, d.x * t1.y - d.y * t1.x};
    block.sunTangent1 = t1;
    block.sunTangent2 = t2;
    block.logSkyColour = logarithmsOf(skyColour);
    block.logSunsetColour = logarithmsOf(sunsetColour);
    block.cosSunRadius = sunRadiusCosine();

    // The azimuth is measured from +z towards +x. Negative angles are moved up by a full turn:
    // -1.5708 becomes 4.7124.
    float phi = std::atan2(d.x, d.z);
    if (phi < 0.0f)
        phi = float(double(phi) + twoPi);
    block.sunAzimuth = phi;

    // Rounding in the normalisation can push y just past 1, where acos would return NaN.
    const float theta = std::acos(std::clamp(d.y, -1.0f, 1.0f));
    float zenith = theta;
    float luminanceFactor = 1000.0f;
    if (theta > twilightZenith)
    {
        // The fade is 1 at 1.745 rad and reaches 0 at 2.356 rad, where max() holds it. At 2.0 rad,
        // k is about 0.583 and the factor about 339.
        const float k = std::max(0.0f, (2.356f - theta) / 0.61099994f);
        luminanceFactor = 1000.0f * k * k;
        zenith = twilightZenith;
    }
    block.sunZenith = zenith;

    const float chi = (pi - 2.0f * zenith) * (4.0f / 9.0f - t / 120.0f);
    const float zenithY = float(luminanceFactor * (double(4.0453f * t - 4.9710f) * std::tan(double(chi)) -
                                                   double(0.2155f * t) + 2.4192));
    // Both chromaticities are cubic in the zenith angle, with coefficients quadratic in turbidity.
    const float z1 = zenith, z2 = zenith * zenith, z3 = z2 * zenith;
    const float tt = t * t;
    const float zenithX = tt * (0.00166f * z3 - 0.00375f * z2 + 0.00209f * z1) +
                          t * (-0.02903f * z3 + 0.06377f * z2 - 0.03202f * z1 + 0.00394f) +
                          (0.11693f * z3 - 0.21196f * z2 + 0.06052f * z1 + 0.25886f);
    const float zenithYChroma = tt * (0.00275f * z3 - 0.00610f * z2 + 0.00317f * z1) +
                                t * (-0.04214f * z3 + 0.08970f * z2 - 0.04153f * z1 + 0.00516f) +
                                (0.15346f * z3 - 0.26756f * z2 + 0.06670f * z1 + 0.26688f);

    const Perez luminance{0.1787f * t - 1.4630f, -0.3554f * t + 0.4275f, -0.0227f * t + 5.3251f,
                          0.1206f * t - 2.5771f, -0.0670f * t + 0.3703f};
    const Perez chromaX{-0.0193f * t - 0.2592f, -0.0665f * t + 0.0008f, -0.0004f * t + 0.2125f,
                        -0.0641f * t - 0.8989f, -0.0033f * t + 0.0452f};
    const Perez chromaY{-0.0167f * t - 0.2608f, -0.0950f * t + 0.0092f, -0.0079f * t + 0.2102f,
                        -0.0441f * t - 1.6537f, -0.0109f * t + 0.0529f};
    put(block.perezLuminance, luminance);
    put(block.perezChromaX, chromaX);
    put(block.perezChromaY, chromaY);
    // Dividing by the distribution at the zenith lets a kernel multiply by the distribution of any
    // view direction. With the sun overhead and turbidity 2, about 15500 / 1.089 gives 14231.
    // Power scales the luminance only, so it leaves the sky's hue alone.
    block.zenithLuminance = float(zenithY / luminance.atZenith(zenith)) * power;
    block.zenithChromaX = float(zenithX / chromaX.atZenith(zenith));
    block.zenithChromaY = float(zenithYChroma / chromaY.atZenith(zenith));

    block.model = model;
    block.power = power;
    block.turbidity = t;
}
