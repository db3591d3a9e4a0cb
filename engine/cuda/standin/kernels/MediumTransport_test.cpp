// Media inside closed meshes through the path tracing kernel of a stand-in device: a slab that
// absorbs and emits against the closed form of its transmittance, a scattering sphere in a white
// furnace that vanishes, the subsurface scattering pass within the beauty group, and the stack
// of nested media a path carries.

#include "cuda/standin/kernels/MediumTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cuda/standin/kernels/PathTraceTestSupport.h"

// Test names stay in this namespace: the kernels' other scene tests share a unity build with it.
namespace mediumTransportTest
{
namespace pt = pathTraceTest;
using cudaStandIn::MediumStack;
using cudaStandIn::shading::MediumProperties;
using cudaStandIn::shading::Spectrum;

class MediumTransportTest : public pt::PathTraceSceneTest
{
protected:
    // A boundary that lets light through unbent and unreflected: everything that happens on the
    // way is the medium's doing.
    Node* clearMaterial(float index = 1.0f)
    {
        Node* material = add(NT_MAT_SPECULAR);
        material->pin(P_INDEX).writeFloat(index, 0);
        setColour(*put(*material, P_TRANSMISSION, NT_TEX_RGB), 1, 1, 1);
        setColour(*put(*material, P_REFLECTION, NT_TEX_RGB), 1, 1, 1);
        return material;
    }

    static void setMediumColour(Node& medium, PinId pin, float r, float g, float b)
    {
        setColour(*put(medium, pin, NT_TEX_RGB), r, g, b);
    }

    Node* scatteringMedium(Node& material, float scattering, float absorption, float density, float anisotropy)
    {
        Node* medium = put(material, P_MEDIUM, NT_MED_SCATTERING);
        setMediumColour(*medium, P_ABSORPTION, absorption, absorption, absorption);
        setMediumColour(*medium, P_SCATTERING, scattering, scattering, scattering);
        medium->pin(P_SCALE).writeFloat(density, 0);
        Node* phase = put(*medium, P_PHASE, NT_PHASE_SCHLICK);
        phase->pin(P_SCATTERING_DIRECTION).writeFloat(anisotropy, 0);
        return medium;
    }

    // The film's XYZ means over the pixels that show the environment only, and over a square of
    // pixels round the centre.
    struct Reading
    {
        std::array<double, 3> environment{}, centre{};
    };
    static Reading readCentre(const pt::PassFilm& film, uint32_t halfWidth)
    {
        Reading r;
        int background = 0, middle = 0;
        for (uint32_t y = 0; y < film.height; ++y)
            for (uint32_t x = 0; x < film.width; ++x)
            {
                const float w = film.weights[film.at(x, y)];
                if (!(w > 0))
                    continue;
                const bool inCentre = x + halfWidth >= film.width / 2 && x < film.width / 2 + halfWidth &&
                                      y + halfWidth >= film.height / 2 && y < film.height / 2 + halfWidth;
                std::array<double, 3>* target = nullptr;
                if (film.coverage(x, y) == 0.0)
                {
                    target = &r.environment;
                    ++background;
                }
                else if (inCentre)
                {
                    target = &r.centre;
                    ++middle;
                }
                if (target != nullptr)
                    for (size_t c = 0; c < 3; ++c)
                        (*target)[c] += film.pixels[film.at(x, y)][c] / w;
            }
        EXPECT_GT(background, 20);
        EXPECT_EQ(middle, int(4 * halfWidth * halfWidth));
        for (size_t c = 0; c < 3; ++c)
        {
            r.environment[c] /= std::max(background, 1);
            r.centre[c] /= std::max(middle, 1);
        }
        return r;
    }

    // A slab of a medium over [-1, 1]² × [0, thickness] seen from above against a white sky.
    Reading renderSlab(Node* material, float thickness)
    {
        compile(box({-1, -1, 0}, {1, 1, thickness}, material), colourEnvironment(1, 1, 1));
        pt::CameraView view;
        view.position = {0, 0, 10 + thickness};
        view.target = {0, 0, 0};
        view.fov = 20.0f;
        Reading reading;
        onDevice([&] {
            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
            render(pt::pathTracingSettings(), view, 256);
            reading = readCentre(read(RENDER_PASS_BEAUTY, view), 3);
        });
        return reading;
    }
};


TEST_F(MediumTransportTest, ASlabTransmitsTheClosedFormOfItsAbsorptionAndAddsItsEmission)
{
    // What a slab of thickness d lets through of a sky of 1 and adds of its own emission e per
    // unit length, for an extinction σ = density · absorption: exp(-σ d) + e (1 - exp(-σ d)) / σ.
    const struct
    {
        float absorption, density, thickness, emission;
    } cases[] = {
        {0.5f, 1.0f, 1.0f, 0.0f},
        {1.0f, 2.0f, 0.5f, 0.0f},
        {0.2f, 1.0f, 3.0f, 0.0f},
        {0.5f, 2.0f, 1.0f, 0.4f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "absorption " << c.absorption << " density " << c.density << " thickness "
                                          << c.thickness << " emission " << c.emission);
        Node* slab = clearMaterial();
        Node* medium = put(*slab, P_MEDIUM, c.emission > 0 ? NT_MED_SCATTERING : NT_MED_ABSORPTION);
        setMediumColour(*medium, P_ABSORPTION, c.absorption, c.absorption, c.absorption);
        medium->pin(P_SCALE).writeFloat(c.density, 0);
        if (c.emission > 0)
        {
            setMediumColour(*medium, P_SCATTERING, 0, 0, 0);
            Node* emission = put(*medium, P_EMISSION, NT_EMIS_TEXTURE);
            setColour(*put(*emission, P_TEX_OR_EFF, NT_TEX_RGB), 1, 1, 1);
            setFloat(*held(*emission, P_POWER), c.emission);
        }
        const Reading reading = renderSlab(slab, c.thickness);
        ASSERT_NEAR(reading.environment[1], 1.0, 0.02);
        const double sigma = double(c.absorption) * c.density;
        const double through = std::exp(-sigma * c.thickness);
        // The medium's emission is its power per unit length, scaled with its density.
        const double expected = through + double(c.density) * c.emission * (1.0 - through) / sigma;
        EXPECT_NEAR(reading.centre[1] / reading.environment[1], expected, 0.01 * expected);
    }
}

TEST_F(MediumTransportTest, AColouredAbsorptionDimsEachWavelengthByItsOwnTransmittance)
{
    // Absorbing mostly blue: the longer the way, the less blue (Z) is left against red (X).
    std::array<double, 3> kept[2];
    const float thicknesses[2] = {0.5f, 2.0f};
    for (int i = 0; i < 2; ++i)
    {
        Node* slab = clearMaterial();
        Node* medium = put(*slab, P_MEDIUM, NT_MED_ABSORPTION);
        setMediumColour(*medium, P_ABSORPTION, 0.05f, 0.3f, 2.0f);
        medium->pin(P_SCALE).writeFloat(1.0f, 0);
        const Reading reading = renderSlab(slab, thicknesses[i]);
        for (size_t c = 0; c < 3; ++c)
            kept[i][c] = reading.centre[c] / reading.environment[c];
    }
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(thicknesses[i]);
        EXPECT_GT(kept[i][0], kept[i][1]);
        EXPECT_GT(kept[i][1], kept[i][2]);
        EXPECT_GT(kept[i][2], 0.0);
    }
    EXPECT_LT(kept[1][2] / kept[0][2], kept[1][0] / kept[0][0]) << "blue fades faster with the distance";
}

TEST_F(MediumTransportTest, AScatteringSphereOfAlbedoOneVanishesInAWhiteFurnaceAndShowsInTheSssPass)
{
    const struct
    {
        float anisotropy, index;
        int rings;
    } cases[] = {{0.0f, 1.0f, 24}, {0.7f, 1.0f, 24}, {-0.4f, 1.33f, 96}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "g " << c.anisotropy << " index " << c.index);
        Node* material = clearMaterial(c.index);
        scatteringMedium(*material, 1.0f, 0.0f, 1.5f, c.anisotropy);
        compile(sphere(1.0f, material, c.rings, 2 * c.rings), colourEnvironment(1, 1, 1));
        pt::CameraView view;
        view.position = {0, 0, 6};
        view.target = {0, 0, 0};
        view.fov = 30.0f;
        onDevice([&] {
            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY, RENDER_PASS_SSS}));
            // Light caught between the walls of a refracting sphere reflects many times over:
            // depths high enough that next to no path ends by them.
            KernelSettingsFields settings = pt::pathTracingSettings();
            settings.maxGlossyDepth = settings.maxDiffuseDepth = 128;
            render(settings, view, 256);
            const pt::PassFilm beauty = read(RENDER_PASS_BEAUTY, view);
            const pt::PassFilm sss = read(RENDER_PASS_SSS, view);
            double environment = 0;
            int background = 0, covered = 0;
            for (uint32_t y = 0; y < view.height; ++y)
                for (uint32_t x = 0; x < view.width; ++x)
                    if (beauty.coverage(x, y) == 0.0)
                    {
                        environment += beauty.luminance(x, y);
                        ++background;
                        EXPECT_EQ(sss.luminance(x, y), 0.0);
                    }
            ASSERT_GT(background, 20);
            environment /= background;
            double sphere = 0, scattered = 0;
            for (uint32_t y = 0; y < view.height; ++y)
                for (uint32_t x = 0; x < view.width; ++x)
                    if (beauty.coverage(x, y) == 1.0)
                    {
                        ++covered;
                        sphere += beauty.luminance(x, y) / environment;
                        scattered += sss.luminance(x, y) / environment;
                        EXPECT_NEAR(beauty.luminance(x, y) / environment, 1.0, 0.02) << "pixel " << x << ", " << y << " g " << c.anisotropy << " index " << c.index;
                    }
            ASSERT_GT(covered, 40);
            EXPECT_NEAR(sphere / covered, 1.0, 0.005);
            // An optical diameter of 3 scatters most of what enters.
            EXPECT_GT(scattered / sphere, 0.6);
            EXPECT_LT(scattered / sphere, 1.0);
        });
    }
}

TEST_F(MediumTransportTest, TheSssPassHoldsWhatADenseMediumScattersAndTheBeautyGroupStillAddsUp)
{
    // A light above the sphere (the camera sees its black back) and a coloured sky.
    Node* light = ceilingLight(-1, -1, 1, 1, 3, 50.0f);
    Node* material = clearMaterial();
    scatteringMedium(*material, 0.9f, 0.1f, 6.0f, 0.3f);
    compile(group({light, sphere(1.0f, material, 12, 24)}), colourEnvironment(0.3f, 0.4f, 0.5f));
    const pt::CameraView view = pt::lookingDownAt({0.5f, -6, 4}, {0, 0, -0.5f}, 40.0f);
    const RenderPassId beautyGroup[] = {RENDER_PASS_EMIT,           RENDER_PASS_ENVIRONMENT,
                                        RENDER_PASS_DIFFUSE_DIRECT, RENDER_PASS_DIFFUSE_INDIRECT,
                                        RENDER_PASS_REFLECTION_DIRECT, RENDER_PASS_REFLECTION_INDIRECT,
                                        RENDER_PASS_REFRACTION,     RENDER_PASS_TRANSMISSION,
                                        RENDER_PASS_SSS};
    RenderPassIdSet passes = renderDeviceTest::passSet({RENDER_PASS_BEAUTY});
    for (RenderPassId id : beautyGroup)
        passes.insert(id);
    onDevice([&] {
        prepare(view, passes);
        render(pt::pathTracingSettings(), view, 16);
        const pt::PassFilm beauty = read(RENDER_PASS_BEAUTY, view);
        std::vector<pt::PassFilm> parts;
        for (RenderPassId id : beautyGroup)
            parts.push_back(read(id, view));
        const pt::PassFilm& sss = parts.back();
        double scattered = 0, unscattered = 0, background = 0;
        for (uint32_t y = 0; y < view.height; ++y)
            for (uint32_t x = 0; x < view.width; ++x)
                for (size_t c = 0; c < 3; ++c)
                {
                    double sum = 0;
                    for (const pt::PassFilm& part : parts)
                        sum += part.pixels[part.at(x, y)][c];
                    const double whole = beauty.pixels[beauty.at(x, y)][c];
                    ASSERT_NEAR(sum, whole, 1e-4 * std::fabs(whole) + 1e-6) << "pixel " << x << ", " << y;
                    const double inVolume = sss.pixels[sss.at(x, y)][c];
                    scattered += inVolume;
                    // Seen straight through a clear boundary, an optical radius of 6 lets little
                    // pass unscattered (short chords along the outline only): what the sphere
                    // shows is in the SSS pass.
                    if (beauty.coverage(x, y) == 1.0)
                        unscattered += whole - inVolume;
                    else if (beauty.coverage(x, y) == 0.0)
                        background += inVolume;
                }
        EXPECT_GT(scattered, 0.0);
        EXPECT_GE(unscattered, -1e-4 * scattered);
        // Each render draws other numbers (the device seeds itself): over 400 renders of 16
        // samples the share was 0.4 % at the median and 2.4 % at most. Without the pass it is
        // nearly all of what the sphere shows.
        EXPECT_LT(unscattered, 0.08 * scattered);
        EXPECT_EQ(background, 0.0) << "the sky scatters in no volume";
    });
}

TEST_F(MediumTransportTest, LightSampledAtScatteringEventsMatchesLightFoundByChance)
{
    // A light inside a box of fog: sampled from every scattering event when it casts
    // illumination, met only by the paths that happen to reach it when it does not. Both ways
    // must see the same fog. The camera sees the lower part of the fog only: a scattering event
    // right at the light gives light sampling rare huge values that no test count tames.
    const pt::CameraView view = pt::lookingDownAt({0, -8, -1.2f}, {0, 0, -1.2f}, 10.0f, 8);
    double means[2] = {0, 0};
    for (int sampled = 0; sampled < 2; ++sampled)
    {
        Node* fog = clearMaterial();
        scatteringMedium(*fog, 0.15f, 0.25f, 1.0f, 0.3f);
        Node* light = emitter(10.0f);
        held(*light, P_EMISSION)->pin(P_ILLUMINATION).writeBool(sampled == 1, 0);
        // A ceiling all over the box: paths find it by chance often enough to compare.
        Node* lamp = mesh({{-1.9f, -1.9f, 1.9f}, {1.9f, -1.9f, 1.9f}, {1.9f, 1.9f, 1.9f}, {-1.9f, 1.9f, 1.9f}}, {4},
                          {0, 3, 2, 1}, light);
        compile(group({box({-2, -2, -2}, {2, 2, 2}, fog), lamp}), nullptr);
        ASSERT_EQ(emitters.emitterCount > 0, sampled == 1);
        // Sixteen renders, each drawing numbers of its own, and the median of their means: now and
        // then a scattering event close to the light gives one render a huge sample. The mean of
        // one render of all the samples was off by more than 8 % in 1 run of 100 and by half in
        // 1 of 400; the median of 16 stayed within 5 % in 400 runs.
        std::vector<double> renders;
        onDevice([&] {
            for (int r = 0; r < 16; ++r)
            {
                prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
                render(pt::pathTracingSettings(), view, 256);
                renders.push_back(read(RENDER_PASS_BEAUTY, view).meanLuminance());
            }
        });
        std::sort(renders.begin(), renders.end());
        means[sampled] = 0.5 * (renders[7] + renders[8]);
    }
    ASSERT_GT(means[0], 0.0);
    // Light lost or counted twice on the way through the fog is off by far more than the noise.
    EXPECT_NEAR(means[1] / means[0], 1.0, 0.08);
}

TEST(MediumStackTest, TheInnermostMediumDecidesAndLeavingHandsBackToTheOneOutside)
{
    auto medium = [](float absorption) {
        MediumProperties m;
        m.present = true;
        m.absorption = Spectrum::constant(absorption);
        return m;
    };
    MediumStack stack;
    EXPECT_EQ(stack.current(), nullptr);
    stack.cross(1, medium(1), false);
    stack.cross(2, medium(2), false);
    ASSERT_NE(stack.current(), nullptr);
    EXPECT_EQ(stack.current()->absorption[0], 2.0f);
    // Overlapping objects are left in any order; a medium the path never entered changes nothing.
    stack.cross(1, medium(1), true);
    stack.cross(7, medium(7), true);
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(stack.current()->absorption[0], 2.0f);
    // Entries that are no medium are no boundary.
    stack.cross(cudaStandIn::shading::noEntry, medium(3), false);
    stack.cross(3, MediumProperties{}, false);
    EXPECT_EQ(stack.depth(), 1);
    stack.cross(2, medium(2), true);
    EXPECT_TRUE(stack.empty());
    // Nesting deeper than the stack holds forgets the outermost medium.
    for (int i = 0; i <= MediumStack::maxDepth; ++i)
        stack.cross(std::uint16_t(10 + i), medium(float(i)), false);
    EXPECT_EQ(stack.depth(), MediumStack::maxDepth);
    EXPECT_EQ(stack.current()->absorption[0], float(MediumStack::maxDepth));
    stack.cross(10, medium(0), true);
    EXPECT_EQ(stack.depth(), MediumStack::maxDepth);
}

} // namespace mediumTransportTest
