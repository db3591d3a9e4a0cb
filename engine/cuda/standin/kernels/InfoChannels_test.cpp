// The info kernel's material options through a stand-in device: the shading normal channel with
// and without the bump of the material, and ambient occlusion that, with alpha shadows, lets
// rays through surfaces by their opacity.

#include "cuda/standin/kernels/InfoChannels.h"
#include "cuda/standin/kernels/PathTraceTestSupport.h"

namespace infoChannelsTest
{
using namespace pathTraceTest;

class InfoChannelsTest : public PathTraceSceneTest
{
};

} // namespace infoChannelsTest

using namespace infoChannelsTest;

TEST_F(InfoChannelsTest, TheShadingNormalFollowsTheBumpMapOnlyWithTheBumpOption)
{
    // A saw wave along world x rises by one per unit: the bumped normal leans 45° towards -x.
    Node* bumped = diffuse(0.5f, 0.5f, 0.5f);
    setFloat(*put(*put(*bumped, P_BUMP, NT_TEX_SAWWAVE), P_OFFSET, NT_TEX_FLOAT), 0.0f);
    compile(rectangle(-5, -5, 5, 5, 0, bumped), nullptr);
    CameraView view;
    view.position = {0, 0, 3};
    view.target = {0, 0, 0};
    const float lean = std::sqrt(0.5f);
    const struct
    {
        uint8_t bump;
        float x, z;
    } cases[] = {{0, 0.0f, 1.0f}, {1, -lean, lean}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "bump " << int(c.bump));
        KernelSettingsFields settings = infoKernel(cudaStandIn::SHADING_NORMAL);
        settings.info.bump = c.bump;
        onDevice([&] {
            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
            render(settings, view, 4);
            const PassFilm normals = read(RENDER_PASS_BEAUTY, view);
            // Between the saw's steps at x = 0 and x = 1.
            const auto pixel = pixelOf({0.5f, 0, 0});
            EXPECT_NEAR(normals.component(pixel[0], pixel[1], 0), c.x, 0.01);
            EXPECT_NEAR(normals.component(pixel[0], pixel[1], 1), 0.0, 0.01);
            EXPECT_NEAR(normals.component(pixel[0], pixel[1], 2), c.z, 0.01);
        });
    }
}

TEST_F(InfoChannelsTest, AmbientOcclusionWithAlphaShadowsSeesThroughWhatTheOpacityLeavesOpen)
{
    // A floor under a wide square half a unit up, seen from between the two.
    CameraView view;
    view.position = {0, -1, 0.3f};
    view.target = {0, 1, 0};
    const struct
    {
        float opacity;
        uint8_t alphaShadows;
        double low, high;
    } cases[] = {
        {0.0f, 0, 0.0, 0.5},
        {0.0f, 1, 1.0, 1.0},
        {1.0f, 1, 0.0, 0.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "opacity " << c.opacity << ", alpha shadows " << int(c.alphaShadows));
        Node* cover = diffuse(0.5f, 0.5f, 0.5f);
        setFloat(*put(*cover, P_OPACITY, NT_TEX_FLOAT), c.opacity);
        compile(group({rectangle(-5, -5, 5, 5, 0, diffuse(0.5f, 0.5f, 0.5f)), rectangle(-2, -2, 2, 2, 0.5f, cover)}),
                nullptr);
        KernelSettingsFields settings = infoKernel(cudaStandIn::AMBIENT_OCCLUSION);
        settings.info.aoDistance = 5.0f;
        settings.info.aoAlphaShadows = c.alphaShadows;
        onDevice([&] {
            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
            render(settings, view, 32);
            const PassFilm occlusion = read(RENDER_PASS_BEAUTY, view);
            const auto pixel = pixelOf({0, 1, 0});
            EXPECT_GE(occlusion.luminance(pixel[0], pixel[1]), c.low);
            EXPECT_LE(occlusion.luminance(pixel[0], pixel[1]), c.high);
        });
    }
}
