#pragma once
// Checks every closure test runs: energy by quadrature over the sphere and by sampling,
// reciprocity, and the sampling density against the pdf by a chi-square test on a grid.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "contract/GeoMath.h"
#include "cuda/standin/kernels/Bsdf.h"
#include "cuda/standin/kernels/ShadingInterface.h"

namespace cudaStandIn {
namespace closureTests {

using shading::ClosureSample;
using shading::Spectrum;
using shading::SurfaceClosure;
using shading::SurfaceHit;
using shading::spectralSamples;

using shading::pi;

// A lobe of one colour for every wavelength (reflection and transmission alike), its coat the
// normal-incidence reflectance of its index.
inline shading::Lobe lobeOf(shading::Lobe::Kind kind, float colour, float roughness, float ior = 1.5f)
{
    shading::Lobe lobe;
    lobe.kind = kind;
    lobe.weight = Spectrum::constant(colour);
    lobe.transmission = Spectrum::constant(colour);
    lobe.roughness = roughness;
    lobe.ior = Spectrum::constant(ior);
    lobe.coatReflectance = std::pow((ior - 1.0f) / (ior + 1.0f), 2.0f);
    return lobe;
}

// A hit whose shading normal leans a little off the geometric one, wavelengths spread over the
// visible range.
inline SurfaceHit tiltedHit()
{
    SurfaceHit hit;
    hit.geometricNormal = {0, 0, 1};
    hit.shadingNormal = geomath::normalize(Float3{0.1f, 0.05f, 1.0f});
    hit.tangent = {1, 0, 0};
    hit.rayDirection = geomath::normalize(Float3{0.3f, 0.1f, -1.0f});
    hit.wavelengths.nm[0] = 450.0f;
    hit.wavelengths.nm[1] = 520.0f;
    hit.wavelengths.nm[2] = 600.0f;
    hit.wavelengths.nm[3] = 680.0f;
    return hit;
}

inline SurfaceHit flatHit()
{
    SurfaceHit hit = tiltedHit();
    hit.shadingNormal = hit.geometricNormal;
    return hit;
}

// From close to the normal to grazing.
inline std::vector<Float3> viewDirections(const Float3& normal)
{
    std::vector<Float3> directions;
    for (float tilt : {0.05f, 0.6f, 1.2f})
    {
        const Float3 d{std::sin(tilt) * 0.8f, std::sin(tilt) * 0.6f, std::cos(tilt)};
        // Rotate (0, 0, 1) onto the normal by a reflection-free shortcut: the normals used are
        // near +z, so tilting about them is close enough for a set of view directions.
        directions.push_back(geomath::normalize(geomath::add(d, geomath::sub(normal, Float3{0, 0, 1}))));
    }
    return directions;
}

inline Float3 sphereDirection(float cosTheta, float phi)
{
    const float s = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    return {s * std::cos(phi), s * std::sin(phi), cosTheta};
}

// ∫ f |cos θi| dωi over the whole sphere (smooth lobes only) by the midpoint rule.
inline Spectrum integrateOverSphere(const SurfaceClosure& closure, const Float3& wo, int n = 300)
{
    double sums[spectralSamples] = {};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 2 * n; ++j)
        {
            const float cosTheta = 1.0f - 2.0f * (float(i) + 0.5f) / float(n);
            const float phi = 2.0f * pi * (float(j) + 0.5f) / float(2 * n);
            const Spectrum v = closure.eval(sphereDirection(cosTheta, phi), wo).value;
            for (int w = 0; w < spectralSamples; ++w)
                sums[w] += v[w];
        }
    Spectrum result;
    const double cell = 4.0 * pi / (2.0 * n * n);
    for (int w = 0; w < spectralSamples; ++w)
        result[w] = float(sums[w] * cell);
    return result;
}

// The mean sample weight: the directional albedo, delta lobes included.
inline Spectrum sampledAlbedo(const SurfaceClosure& closure, const Float3& wo, int samples, unsigned seed = 7)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(0.0f, 0.99999f);
    double sums[spectralSamples] = {};
    for (int i = 0; i < samples; ++i)
    {
        const ClosureSample s = closure.sample(wo, {uniform(random), uniform(random), uniform(random)});
        if (!s.valid())
            continue;
        for (int w = 0; w < spectralSamples; ++w)
            sums[w] += s.weight[w];
    }
    Spectrum result;
    for (int w = 0; w < spectralSamples; ++w)
        result[w] = float(sums[w] / samples);
    return result;
}

// f(wi, wo) = f(wo, wi) for pairs on the same side (reflection).
inline void expectReciprocal(const SurfaceClosure& closure, float tolerance = 1e-4f)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    int checked = 0;
    for (int i = 0; i < 200; ++i)
    {
        const Float3 a = sphereDirection(uniform(random), 2.0f * pi * uniform(random));
        const Float3 b = sphereDirection(uniform(random), 2.0f * pi * uniform(random));
        const float cosA = std::fabs(geomath::dot(a, closure.normal)), cosB = std::fabs(geomath::dot(b, closure.normal));
        if (cosA < 0.05f || cosB < 0.05f)
            continue;
        const Spectrum ab = closure.eval(a, b).value, ba = closure.eval(b, a).value;
        for (int w = 0; w < spectralSamples; ++w)
        {
            const float fab = ab[w] / cosA, fba = ba[w] / cosB;
            EXPECT_NEAR(fab, fba, tolerance * std::max(1.0f, std::fabs(fab)));
        }
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

// Samples fall on a (cos θ, φ) grid around the normal as often as the pdf says; delta samples
// are left out, as the pdf leaves them out.
inline void expectPdfMatchesSampling(const SurfaceClosure& closure, const Float3& wo, int samples = 40000)
{
    constexpr int thetaBins = 12, phiBins = 16, sub = 12;
    const Float3 n = closure.normal, t = closure.tangent, b = closure.bitangent;
    auto world = [&](float cosTheta, float phi) {
        const Float3 d = sphereDirection(cosTheta, phi);
        return geomath::add(geomath::add(geomath::scale(t, d.x), geomath::scale(b, d.y)), geomath::scale(n, d.z));
    };
    std::vector<double> expected(thetaBins * phiBins, 0.0), observed(thetaBins * phiBins, 0.0);
    for (int i = 0; i < thetaBins; ++i)
        for (int j = 0; j < phiBins; ++j)
        {
            double mass = 0.0;
            for (int si = 0; si < sub; ++si)
                for (int sj = 0; sj < sub; ++sj)
                {
                    const float c = 1.0f - 2.0f * (float(i * sub + si) + 0.5f) / float(thetaBins * sub);
                    const float phi = 2.0f * pi * (float(j * sub + sj) + 0.5f) / float(phiBins * sub);
                    mass += closure.pdf(world(c, phi), wo);
                }
            expected[i * phiBins + j] = samples * mass * (4.0 * pi / (thetaBins * phiBins * sub * sub));
        }
    std::mt19937 random(13);
    std::uniform_real_distribution<float> uniform(0.0f, 0.99999f);
    for (int k = 0; k < samples; ++k)
    {
        const ClosureSample s = closure.sample(wo, {uniform(random), uniform(random), uniform(random)});
        if (!s.valid() || (s.flags & shading::lobeFlag::delta) != 0)
            continue;
        EXPECT_NEAR(s.pdf, closure.pdf(s.direction, wo), 1e-3f * s.pdf);
        const float c = geomath::dot(s.direction, n);
        float phi = std::atan2(geomath::dot(s.direction, b), geomath::dot(s.direction, t));
        if (phi < 0)
            phi += 2.0f * pi;
        const int i = std::min(thetaBins - 1, int((1.0f - c) * 0.5f * thetaBins));
        const int j = std::min(phiBins - 1, int(phi / (2.0f * pi) * phiBins));
        observed[i * phiBins + j] += 1.0;
    }
    // Bins with few expected samples are pooled into one.
    double chiSquare = 0.0, pooledExpected = 0.0, pooledObserved = 0.0;
    int degrees = 0;
    for (std::size_t k = 0; k < expected.size(); ++k)
    {
        if (expected[k] < 20.0)
        {
            pooledExpected += expected[k];
            pooledObserved += observed[k];
            continue;
        }
        chiSquare += (observed[k] - expected[k]) * (observed[k] - expected[k]) / expected[k];
        ++degrees;
    }
    if (pooledExpected > 5.0)
    {
        chiSquare += (pooledObserved - pooledExpected) * (pooledObserved - pooledExpected) / pooledExpected;
        ++degrees;
    }
    else
        EXPECT_LT(pooledObserved, 10.0 + 3.0 * pooledExpected) << "samples where the pdf is about zero";
    ASSERT_GT(degrees, 3);
    // Far beyond the 99.9 % point of the distribution for these degrees of freedom.
    EXPECT_LT(chiSquare, degrees + 6.0 * std::sqrt(2.0 * degrees)) << "degrees " << degrees;
}

} // namespace closureTests
} // namespace cudaStandIn
