#include "cuda/standin/kernels/ShadingInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "cuda/standin/kernels/ClosureTestSupport.h"
#include "geometry/GeoMath.h"

namespace cudaStandIn {
namespace shadingInterfaceTests {

using namespace shading;
using namespace closureTests;

TEST(SurfaceClosureTest, WhiteDiffuseReflectsEverythingAndGreyHalf)
{
    for (float albedo : {1.0f, 0.5f})
    {
        const SurfaceClosure closure = SurfaceClosure::diffuse(flatHit(), Spectrum::constant(albedo));
        for (const Float3& wo : viewDirections(closure.normal))
        {
            const Spectrum reflected = integrateOverSphere(closure, wo);
            for (int w = 0; w < spectralSamples; ++w)
                EXPECT_NEAR(reflected[w], albedo, 0.01f * albedo);
            const Spectrum sampled = sampledAlbedo(closure, wo, 4000);
            for (int w = 0; w < spectralSamples; ++w)
                EXPECT_NEAR(sampled[w], albedo, 1e-4f);
        }
    }
}

TEST(SurfaceClosureTest, DiffuseIsReciprocalAndItsPdfIsItsSampling)
{
    const SurfaceClosure closure = SurfaceClosure::diffuse(tiltedHit(), Spectrum::constant(0.7f));
    expectReciprocal(closure);
    for (const Float3& wo : viewDirections(closure.normal))
        expectPdfMatchesSampling(closure, wo);
}

TEST(SurfaceClosureTest, NothingScattersBelowTheGeometricSurface)
{
    const SurfaceClosure closure = SurfaceClosure::diffuse(tiltedHit(), Spectrum::constant(1.0f));
    const Float3 wo = closure.geometricNormal;
    // Above the shading normal, below the geometric one: no light may leak through.
    const Float3 leaking = geomath::normalize(Float3{1.0f, 0.5f, -0.05f});
    ASSERT_GT(geomath::dot(leaking, closure.normal), 0.0f);
    ASSERT_LT(geomath::dot(leaking, closure.geometricNormal), 0.0f);
    EXPECT_TRUE(closure.eval(leaking, wo).value.isBlack());
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(0.0f, 0.999f);
    for (int i = 0; i < 2000; ++i)
    {
        const ClosureSample s = closure.sample(wo, {uniform(random), uniform(random), uniform(random)});
        if (s.valid())
        {
            EXPECT_GT(geomath::dot(s.direction, closure.geometricNormal), 0.0f);
        }
    }
}

TEST(PhaseFunctionTest, IntegratesToOneAndSamplesItsOwnDensity)
{
    for (float g : {0.0f, 0.6f, -0.4f})
    {
        const Float3 wo = geomath::normalize(Float3{0.3f, -0.2f, 0.9f});
        double integral = 0.0;
        const int n = 400;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < 2 * n; ++j)
            {
                const float cosTheta = 1.0f - 2.0f * (float(i) + 0.5f) / float(n);
                const float phi = 2.0f * pi * (float(j) + 0.5f) / float(2 * n);
                const float s = std::sqrt(1.0f - cosTheta * cosTheta);
                integral += phaseFunction(g, wo, {s * std::cos(phi), s * std::sin(phi), cosTheta});
            }
        integral *= 4.0 * pi / (2.0 * n * n);
        EXPECT_NEAR(integral, 1.0, 0.01) << "g " << g;
        // The mean cosine to the forward direction is g.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
        double meanCosine = 0.0;
        const int samples = 20000;
        for (int i = 0; i < samples; ++i)
        {
            float pdf = 0.0f;
            const Float3 wi = samplePhaseFunction(g, wo, uniform(random), uniform(random), pdf);
            EXPECT_NEAR(pdf, phaseFunction(g, wo, wi), 1e-3f * pdf);
            meanCosine += -geomath::dot(wo, wi);
        }
        EXPECT_NEAR(meanCosine / samples, g, 0.02) << "g " << g;
    }
}

} // namespace shadingInterfaceTests
} // namespace cudaStandIn
