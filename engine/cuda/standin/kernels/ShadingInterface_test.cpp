/*
 * Checks surface closures, the phase function and medium steps against exact values or numerical
 * integrals, then runs scene hits through a launched kernel. The earlier tests call the shading
 * functions directly: they draw samples from fixed seeds or through shared helpers and compare the
 * returned directions, densities and weights with what evaluation gives. The last test compiles a
 * small scene, binds it to a harness, launches shadeHits under a borrowed entry name and reads
 * back one record per ray.
 */
#include "cuda/standin/kernels/ShadingInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "contract/GeoMath.h"
#include "cuda/CudaTestSupport.h"
#include "cuda/standin/kernels/ClosureTestSupport.h"
#include "cuda/standin/kernels/DeviceScene.h"
#include "cuda/standin/kernels/KernelTestSupport.h"
#include "geometry/scene/MeshAttributesTestSupport.h"

namespace cudaStandIn {
namespace shadingInterfaceTests {

using namespace shading;
using namespace closureTests;

// The sphere integral gets one percent of slack, 0.005 for the grey albedo. The sampled estimate
// gets only 1e-4 from 4000 draws, which random noise would exceed unless the weight of a single
// draw were already close to the albedo.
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

// The tilted hit's shading and geometric normals differ, so both properties are checked where the
// two hemispheres do not coincide.
TEST(SurfaceClosureTest, DiffuseIsReciprocalAndItsPdfIsItsSampling)
{
    const SurfaceClosure closure = SurfaceClosure::diffuse(tiltedHit(), Spectrum::constant(0.7f));
    expectReciprocal(closure);
    for (const Float3& wo : viewDirections(closure.normal))
        expectPdfMatchesSampling(closure, wo);
}

// A closure of one lobe gives the sampled direction that lobe's own pdf and weight: they must be
// what the closure's evaluation gives the same pair of directions.
TEST(SurfaceClosureTest, ALoneLobesSampleAgreesWithTheClosuresEvaluation)
{
    const struct
    {
        Lobe::Kind kind;
        float roughness;
        // A lobe just rough enough to be sampled rather than mirrored changes its density by
        // up to a tenth or more over the rounding of a direction turned to world space and back;
        // its weight, value over density, keeps to a thousandth.
        float pdfTolerance;
    } cases[] = {{Lobe::Kind::Diffuse, 0.0f, 1e-3f},    {Lobe::Kind::Diffuse, 0.5f, 1e-3f},
                 {Lobe::Kind::Transmissive, 0.0f, 1e-3f}, {Lobe::Kind::Microfacet, 0.2f, 1e-3f},
                 {Lobe::Kind::Dielectric, 0.3f, 1e-3f},   {Lobe::Kind::Dielectric, 0.0014f, 0.3f},
                 {Lobe::Kind::CoatedDiffuse, 0.0f, 1e-3f}};
    std::mt19937 random(7);
    // The upper bound stays below 1 because a float distribution can round up to its bound, and a
    // sampler may divide by or take a root of one minus the number.
    std::uniform_real_distribution<float> uniform(0.0f, 0.99999f);
    for (const auto& c : cases)
    {
        Lobe l;
        l.kind = c.kind;
        l.weight = Spectrum::constant(0.8f);
        l.transmission = Spectrum::constant(0.9f);
        l.roughness = c.roughness;
        SurfaceClosure closure = SurfaceClosure::at(tiltedHit());
        closure.addLobe(l);
        for (const Float3& wo : viewDirections(closure.normal))
            for (int k = 0; k < 200; ++k)
            {
                // Inside braces the three draws are evaluated left to right, so each keeps its
                // place in the triple.
                const ClosureSample s = closure.sample(wo, {uniform(random), uniform(random), uniform(random)});
                if (!s.valid())
                    continue;
                const ClosureEval e = closure.eval(s.direction, wo);
                SCOPED_TRACE(::testing::Message() << "lobe kind " << int(l.kind) << " roughness " << l.roughness);
                // Stops the test before a zero density reaches the divisions below.
                ASSERT_GT(e.pdf, 0.0f);
                EXPECT_NEAR(s.pdf, e.pdf, c.pdfTolerance * e.pdf);
                // The tolerance is relative, with a small absolute floor for wavelengths whose
                // value is 0. A value of 0.4 at density 0.5 expects the weight 0.8, give or take
                // 0.000801.
                for (int w = 0; w < spectralSamples; ++w)
                    EXPECT_NEAR(s.weight[w], e.value[w] / e.pdf, 1e-3f * e.value[w] / e.pdf + 1e-6f);
            }
    }
}

TEST(SurfaceClosureTest, NothingScattersBelowTheGeometricSurface)
{
    const SurfaceClosure closure = SurfaceClosure::diffuse(tiltedHit(), Spectrum::constant(1.0f));
    const Float3 wo = closure.geometricNormal;
    // Above the shading normal, below the geometric one: no light may leak through.
    const Float3 leaking = geomath::normalize(Float3{1.0f, 0.5f, -0.05f});
    // These two conditions make the direction a leaking one. Should the tilted hit change, the
    // test stops here instead of passing on a direction that tests nothing.
    ASSERT_GT(geomath::dot(leaking, closure.normal), 0.0f);
    ASSERT_LT(geomath::dot(leaking, closure.geometricNormal), 0.0f);
    EXPECT_TRUE(closure.eval(leaking, wo).value.isBlack());
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(0.0f, 0.999f);
    for (int i = 0; i < 2000; ++i)
    {
        const ClosureSample s = closure.sample(wo, {uniform(random), uniform(random), uniform(random)});
        // A draw may come back invalid; one that claims a direction must keep to the geometric
        // side.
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
                // Midpoints of equal steps in the cosine, from 0.99875 down to -0.99875, give
                // cells of equal solid angle, so the sum needs no sine factor.
                const float cosTheta = 1.0f - 2.0f * (float(i) + 0.5f) / float(n);
                const float phi = 2.0f * pi * (float(j) + 0.5f) / float(2 * n);
                const float s = std::sqrt(1.0f - cosTheta * cosTheta);
                integral += phaseFunction(g, wo, {s * std::cos(phi), s * std::sin(phi), cosTheta});
            }
        // Each of the 2n² = 320000 cells covers 4π / 320000 of the sphere.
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
            // wo points back against the direction of travel, so forward is -wo and the cosine
            // changes sign. For g = 0 the error of a mean over 20000 draws is about 0.004, well
            // inside the 0.02 allowed.
            meanCosine += -geomath::dot(wo, wi);
        }
        EXPECT_NEAR(meanCosine / samples, g, 0.02) << "g " << g;
    }
}

TEST(MediumStepTest, PassingAndScatteringMatchTheirClosedForms)
{
    MediumProperties medium;
    medium.present = true;
    medium.absorption = Spectrum::constant(0.2f);
    medium.scattering = Spectrum::constant(0.5f);
    medium.scattering[2] = 0.0f; // absorption only at one wavelength
    // Wavelengths now differ in extinction: 0.7 in general, 0.2 at index 2 and 2.0 at index 3. One
    // sampled distance serves them all, so the weights must make up for the difference at each
    // wavelength.
    medium.absorption[3] = 1.5f;
    const float length = 1.3f;
    std::mt19937 random(21);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    double passed[spectralSamples] = {}, scattered[spectralSamples] = {};
    const int samples = 200000;
    for (int i = 0; i < samples; ++i)
    {
        const MediumStep step = sampleMediumStep(medium, length, uniform(random), uniform(random));
        ASSERT_LE(step.distance, length);
        // A step adds its weights to just one of the two sums; both are later divided by the full
        // sample count, which makes them shares of the same incoming light.
        for (int w = 0; w < spectralSamples; ++w)
            (step.scattered ? scattered : passed)[w] += step.weight[w];
    }
    const Spectrum through = transmittance(medium, length);
    for (int w = 0; w < spectralSamples; ++w)
    {
        // At least 0.2 here, so the division below is defined. For 0.7 over 1.3, about 0.4025
        // passes and 0.5 / 0.7 × 0.5975 = 0.427 scatters; the rest is absorbed.
        const float sigmaT = medium.absorption[w] + medium.scattering[w];
        EXPECT_NEAR(through[w], std::exp(-sigmaT * length), 1e-6f);
        EXPECT_NEAR(passed[w] / samples, through[w], 0.01f) << w;
        // ∫₀ᴸ σs e^(-σt t) dt: the share scattered inside.
        EXPECT_NEAR(scattered[w] / samples, medium.scattering[w] / sigmaT * (1.0f - through[w]), 0.01f) << w;
    }
}

// A kernel that turns scene hits into shading hits; it borrows an entry of the PMC kernels.
constexpr const char* hitEntry = "do_cumsum_pmc_scan_blocks";

struct HitRay
{
    Float3 origin, direction;
};

// The kernel writes this layout and the test downloads it as the same type, so both sides change
// together.
struct ShadingHitOut
{
    Float3 position, objectPosition, geometricNormal, shadingNormal;
    std::uint32_t backface, materialEntry;
};

void shadeHits(BlockContext& block, void* const* arguments)
{
    const auto [in, out] = kernelTest::blockRecords<HitRay, ShadingHitOut>(block, arguments);
    if (in == nullptr || out == nullptr)
        return;
    // Only origin and direction are set; the time and the window keep the values a TraversalRay
    // starts with.
    TraversalRay ray;
    ray.origin = in->origin;
    ray.direction = in->direction;
    SurfaceHit hit;
    // A miss leaves the output record unwritten.
    if (!kernelTest::shadingHitOf(block, ray, hit))
        return;
    *out = {hit.position, hit.objectPosition, hit.geometricNormal, hit.shadingNormal, hit.backface ? 1u : 0u,
            hit.materialEntry};
}

class SurfaceHitTest : public cudaTest::DriverTest
{
};

TEST_F(SurfaceHitTest, SceneHitsFaceTheRayAndKnowTheirObjectSpace)
{
    using namespace sceneTest;
    // A 4 × 4 grid stood up as a wall at y = 0.5 facing -y: mesh (x, y, 0) lies at (x, 0.5, y).
    const MeshAttributes mesh = grid(4, 4, -2.0f, -2.0f);
    RefPtr<MeshSceneGraphNode> wallMesh = meshNode(mesh);
    // The rows give x' = x, y' = 0.5 - z, z' = y, so the mesh point (0.3, 0.7, 0) lands at (0.3,
    // 0.5, 0.7) and the normal +z turns to -y.
    RefPtr<TransformSceneGraphNode> wall =
        transformNode(wallMesh.get(), {Matrix{{{1, 0, 0, 0}, {0, 0, -1, 0.5f}, {0, 1, 0, 0}}}});
    RefPtr<GroupSceneGraphNode> root = groupNode({wall.get()});
    const kernelTest::CompiledScene compiled(root.get());
    ASSERT_TRUE(compiled.scene->done);

    const kernelTest::BorrowedEntry kernel({hitEntry, {8, 8}, {1, 1, 1}, 0, shadeHits});
    ASSERT_TRUE(kernel.registered);
    kernelTest::KernelHarness harness;
    ASSERT_TRUE(harness.isReady());
    ASSERT_TRUE(harness.bindGeometry(compiled.data));
    // A nonzero entry shows that the value read back came through this table and not from a zeroed
    // field.
    const std::uint16_t materialEntries[] = {7};
    ASSERT_TRUE(harness.bindData("matindex_tex", materialEntries, sizeof(materialEntries)));
    // Both rays meet the wall at the same point after a distance of 1.5, the first from its front
    // and the second from behind, so only the side differs.
    const std::vector<HitRay> rays = {{{0.3f, -1.0f, 0.7f}, {0, 1, 0}}, {{0.3f, 2.0f, 0.7f}, {0, -1, 0}}};
    const DeviceMemory in = harness.upload(rays);
    const DeviceMemory out = harness.upload(nullptr, rays.size() * sizeof(ShadingHitOut));
    // The launch takes pointers to these variables, which hold the device addresses, so they must
    // live until it has run.
    std::uint64_t inAddress = in.ptr, outAddress = out.ptr;
    ASSERT_TRUE(harness.launch(hitEntry, std::uint32_t(rays.size()), 1, 1, 1, 0, {&inAddress, &outAddress}));
    const std::vector<ShadingHitOut> hits = harness.download<ShadingHitOut>(out, rays.size());
    ASSERT_EQ(hits.size(), rays.size());
    for (std::size_t i = 0; i < hits.size(); ++i)
    {
        const ShadingHitOut& hit = hits[i];
        EXPECT_NEAR(hit.position.y, 0.5f, 1e-5f);
        EXPECT_NEAR(hit.objectPosition.x, 0.3f, 1e-5f);
        EXPECT_NEAR(hit.objectPosition.y, 0.7f, 1e-5f);
        EXPECT_NEAR(hit.objectPosition.z, 0.0f, 1e-5f);
        // Both normals face the ray, whichever side it came from.
        const float facing = -rays[i].direction.y;
        // For the first ray facing is -1, the wall's own normal; for the second it is +1, so the
        // normal must have been flipped and the hit marked as a backface.
        EXPECT_NEAR(hit.geometricNormal.y, facing, 1e-5f);
        EXPECT_NEAR(hit.shadingNormal.y, facing, 1e-5f);
        EXPECT_EQ(hit.backface, i == 0 ? 0u : 1u);
        EXPECT_EQ(hit.materialEntry, 7u);
    }
}

} // namespace shadingInterfaceTests
} // namespace cudaStandIn
