/*
 * Closures are checked by numerical integration and sampling, and single lobes against known
 * numbers. closureCases supplies white lobe sets and closureOf turns each into a closure on a flat
 * hit. The tests on energy, reciprocity and density run these through the support helpers for a
 * set of view directions. The remaining tests build one glass lobe, or call the Fresnel and film
 * functions directly, where exact values exist. Each test makes its own closures, so none depends
 * on the order of the others.
 */
#include "cuda/standin/kernels/Bsdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cuda/standin/kernels/ClosureTestSupport.h"

namespace cudaStandIn {
namespace bsdfTests {

using namespace shading;
using namespace closureTests;

struct ClosureCase
{
    std::string name;
    std::vector<Lobe> lobes;
    // White lobes: the least share of the light that must come back (1 for lossless ones).
    float leastAlbedo;
    // False where refraction takes part: bending between two indices scales radiance by the
    // squared index ratio, so swapping the directions changes the value. Such a case skips the
    // reciprocity test and still runs the others.
    bool reciprocal;
};

std::vector<ClosureCase> closureCases()
{
    // The bounds reflect what each set can lose. The glossy lobe alone has nothing to carry the
    // light its Fresnel term does not reflect, so 0 leaves just the upper limit to test. The two
    // 0.5 diffuse lobes add up to 1, and 0.99 leaves room for integration error.
    return {
        {"rough diffuse", {lobeOf(Lobe::Kind::Diffuse, 1.0f, 0.6f)}, 0.7f, true},
        {"glossy reflection", {lobeOf(Lobe::Kind::Microfacet, 1.0f, 0.3f)}, 0.0f, true},
        {"coated diffuse under a glossy coat",
         {lobeOf(Lobe::Kind::CoatedDiffuse, 1.0f, 0.0f), lobeOf(Lobe::Kind::Microfacet, 1.0f, 0.2f)},
         0.65f,
         true},
        {"diffuse reflection and transmission",
         {lobeOf(Lobe::Kind::Diffuse, 0.5f, 0.0f), lobeOf(Lobe::Kind::Transmissive, 0.5f, 0.0f)},
         0.99f,
         true},
        {"rough glass", {lobeOf(Lobe::Kind::Dielectric, 1.0f, 0.6f)}, 0.75f, false},
    };
}

SurfaceClosure closureOf(const std::vector<Lobe>& lobes)
{
    SurfaceClosure closure = SurfaceClosure::at(flatHit());
    for (const Lobe& lobe : lobes)
        closure.addLobe(lobe);
    return closure;
}

TEST(BsdfTest, WhiteClosuresNeverCreateEnergy)
{
    for (const ClosureCase& c : closureCases())
    {
        const SurfaceClosure closure = closureOf(c.lobes);
        for (const Float3& wo : viewDirections(closure.normal))
        {
            const Spectrum integrated = integrateOverSphere(closure, wo, 400);
            const Spectrum sampled = sampledAlbedo(closure, wo, 40000);
            for (int w = 0; w < spectralSamples; ++w)
            {
                // The extra 0.01 is for numerical error in the integral, not for gain in the
                // lobes.
                EXPECT_LE(integrated[w], 1.01f) << c.name;
                EXPECT_GE(integrated[w], c.leastAlbedo) << c.name << " wo.z " << wo.z;
                // Sampling estimates the same integral.
                EXPECT_NEAR(sampled[w], integrated[w], 0.03f) << c.name << " wo.z " << wo.z;
            }
        }
    }
}

TEST(BsdfTest, ReflectionIsReciprocal)
{
    for (const ClosureCase& c : closureCases())
        if (c.reciprocal)
        {
            SCOPED_TRACE(c.name);
            expectReciprocal(closureOf(c.lobes), 2e-3f);
        }
}

TEST(BsdfTest, PdfMatchesTheSampledDistribution)
{
    for (const ClosureCase& c : closureCases())
    {
        SCOPED_TRACE(c.name);
        const SurfaceClosure closure = closureOf(c.lobes);
        for (const Float3& wo : viewDirections(closure.normal))
            expectPdfMatchesSampling(closure, wo);
    }
}

TEST(BsdfTest, SmoothGlassSplitsLightWithoutLoss)
{
    // The second index puts the viewer in the denser medium, where steep angles reflect totally;
    // the two shares must still add up to 1.
    for (float ior : {1.5f, 1.0f / 1.5f})
    {
        const SurfaceClosure closure = closureOf({lobeOf(Lobe::Kind::Dielectric, 1.0f, 0.0f, ior)});
        for (const Float3& wo : viewDirections(closure.normal))
        {
            const Spectrum albedo = sampledAlbedo(closure, wo, 20000);
            for (int w = 0; w < spectralSamples; ++w)
                EXPECT_NEAR(albedo[w], 1.0f, 1e-3f) << "ior " << ior;
            // Delta lobes are never met by evaluation.
            EXPECT_TRUE(closure.eval({-wo.x, -wo.y, wo.z}, wo).value.isBlack());
        }
    }
}

TEST(BsdfTest, SmoothGlassReflectsTheFresnelShare)
{
    // Reflection colour white, transmission black: all that comes back is the Fresnel share.
    Lobe lobe = lobeOf(Lobe::Kind::Dielectric, 1.0f, 0.0f, 1.5f);
    // The choice between reflecting and refracting follows Fresnel times colour, so black
    // transmission leaves reflection as the sole choice, with weight 0.04. The estimate then has
    // no noise, which is why 1000 samples meet a tolerance of 1e-4.
    lobe.transmission = Spectrum{};
    const SurfaceClosure closure = closureOf({lobe});
    // Normal incidence: ((1.5 - 1) / (1.5 + 1))² = 0.04.
    EXPECT_NEAR(sampledAlbedo(closure, {0, 0, 1}, 1000)[0], 0.04f, 1e-4f);
    EXPECT_NEAR(fresnelDielectric(1.0f, 1.5f), 0.04f, 1e-6f);
    // From inside beyond the critical angle (41.8°) everything reflects.
    EXPECT_EQ(fresnelDielectric(std::cos(0.8f), 1.0f / 1.5f), 1.0f);
}

TEST(BsdfTest, DispersionLetsOnlyTheHeroRefract)
{
    Lobe lobe = lobeOf(Lobe::Kind::Dielectric, 1.0f, 0.0f, 1.5f);
    lobe.ior = Spectrum::constant(1.5f);
    // One index differing from the hero's is enough; the other wavelengths keep 1.5 and must still
    // drop to zero on refraction.
    lobe.ior[1] = 1.52f;
    lobe.dispersive = true;
    const SurfaceClosure closure = closureOf({lobe});
    const Float3 wo = geomath::normalize(Float3{0.5f, 0.0f, 1.0f});
    bool refracted = false;
    for (float u = 0.05f; u < 1.0f; u += 0.1f)
    {
        const ClosureSample s = closure.sample(wo, {u, 0.5f, 0.5f});
        ASSERT_TRUE(s.valid());
        if ((s.flags & lobeFlag::transmission) == 0)
            continue;
        refracted = true;
        EXPECT_NE(s.flags & lobeFlag::dispersive, 0u);
        // Above 1 although glass adds no light: the hero carries the share of the wavelengths that
        // are zeroed.
        EXPECT_GT(s.weight[0], 1.0f);
        for (int w = 1; w < spectralSamples; ++w)
            EXPECT_EQ(s.weight[w], 0.0f);
        // Snell's law for the hero's index.
        const float sinI = std::sqrt(1.0f - wo.z * wo.z), sinT = std::sqrt(1.0f - s.direction.z * s.direction.z);
        // Here sinI is 0.447 and sinT 0.298. Bending by 1.52 instead would miss by about 0.006,
        // far outside the tolerance.
        EXPECT_NEAR(sinI, 1.5f * sinT, 1e-4f);
    }
    // Without this the test would pass even if each sample had reflected and skipped the checks.
    EXPECT_TRUE(refracted);
}

TEST(BsdfTest, ThinFilmInterferesAndStaysAPhysicalReflectance)
{
    // Without a film: the bare interface.
    EXPECT_NEAR(thinFilmReflectance(1.0f, 550.0f, 0.0f, 1.33f, 1.5f), 0.04f, 1e-6f);
    // A quarter-wave film of index √1.5 cancels the reflection at its wavelength at normal incidence.
    const float filmIor = std::sqrt(1.5f);
    // About 112 nm. The path down and back is half a wavelength, so the two reflections oppose
    // each other, and the index √1.5 makes them equally strong (amplitude 0.101 each).
    const float quarterWave = 550.0f / (4.0f * filmIor);
    EXPECT_NEAR(thinFilmReflectance(1.0f, 550.0f, quarterWave, filmIor, 1.5f), 0.0f, 1e-5f);
    // A half-wave film is absent at its wavelength.
    EXPECT_NEAR(thinFilmReflectance(1.0f, 550.0f, 2.0f * quarterWave, filmIor, 1.5f), 0.04f, 1e-4f);
    for (float cosI : {1.0f, 0.5f, 0.05f})
        for (float nm : {400.0f, 500.0f, 700.0f})
        {
            const float r = thinFilmReflectance(cosI, nm, 300.0f, 1.33f, 1.5f);
            EXPECT_GE(r, 0.0f);
            EXPECT_LE(r, 1.0f);
        }
}

} // namespace bsdfTests
} // namespace cudaStandIn
