// The info and wireframe kernels launched by the kernel set's banded launches, as the render
// device runs them: the wireframe's grid at subsampling 4 rounds up past a window of an odd
// number of sample blocks, and the kernel draws the window's last columns and nothing beyond.
#include "cuda/KernelSetTestSupport.h"
#include "cuda/standin/kernels/InfoChannels.h"
#include "cuda/standin/kernels/KernelFormats.h"
#include "cuda/standin/kernels/KernelTestSupport.h"
#include "geometry/scene/MeshAttributesTestSupport.h"
#include "nodes/NodeTypes.h"
#include "render/CameraSettingsData.h"
#include "render/KernelCamera.h"

namespace traceKernelLaunchesTest {

using namespace sceneTest;

// A plane filling the view of a camera that looks straight at it.
struct Wall
{
    MeshAttributes mesh = grid(4, 4, -2, -2);
    RefPtr<MeshSceneGraphNode> node = meshNode(mesh);
    RefPtr<TransformSceneGraphNode> placed = transformNode(node.get(), {scaling(10.0f)});
    kernelTest::CompiledScene compiled{placed.get()};

    static KernelCamera camera()
    {
        CameraSettingsData settings;
        settings.nodeType = NT_CAM_THINLENS;
        settings.fov = 60;
        settings.pixelAspectRatio = 1.0f;
        settings.focalDepth = 1.0f;
        settings.scale = 1.0f;
        settings.position = {0, 0, 5};
        settings.target = {0, 0, 0};
        settings.up = {0, 1, 0};
        KernelCamera camera;
        camera.setFromSettings(settings);
        camera.setResolution(64, 48);
        return camera;
    }
};

} // namespace traceKernelLaunchesTest

using namespace traceKernelLaunchesTest;

class TraceKernelLaunchesTest : public kernelSetTest::KernelSetFixture
{
};

TEST_F(TraceKernelLaunchesTest, BandedInfoAndWireframeLaunchesCoverTheWindowExactly)
{
    ASSERT_TRUE(set->bind());
    const Wall wall;
    kernelTest::KernelHarness harness(bound->device);
    ASSERT_TRUE(harness.bindGeometry(wall.compiled.data));
    const KernelCamera camera = Wall::camera();
    ASSERT_TRUE(harness.setGlobal("cu_cam", camera.kernelImage(), KernelCamera::kernelImageSize));
    struct Case
    {
        int32_t channel;
        std::uint32_t subsample;
        std::uint32_t windowMax;
    };
    // 24 columns at subsampling 4 are three sample blocks of 8: the wireframe's grid of one and a
    // half blocks rounds up to two.
    const Case cases[] = {{cudaStandIn::WIREFRAME, 4, 23}, {cudaStandIn::WIREFRAME, 1, 37}, {cudaStandIn::Z_DEPTH, 2, 37}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.channel << " at " << c.subsample);
        film->clear();
        InfoKernelFields info{};
        info.infoChannel = c.channel;
        ASSERT_TRUE(set->launchInfo(view, jobFor(kernelSetTest::windowOf(0, 0, c.windowMax, 47), c.subsample), info, nullptr));
        const PitchedDeviceMemory buffer = film->buffer(RENDER_PASS_BEAUTY);
        std::vector<kernelFormats::FilmPixel> pixels(64 * 48);
        ASSERT_TRUE(bound->device.copyPitchedMemory(pixels.data(), 64 * 16, buffer, false));
        for (std::uint32_t y = 0; y < 48; ++y)
            for (std::uint32_t x = 0; x < 64; ++x)
            {
                const kernelFormats::FilmPixel& pixel = pixels[y * 64 + x];
                ASSERT_EQ(pixel.w, x <= c.windowMax ? 1.0f : 0.0f) << x << ", " << y;
                if (x <= c.windowMax)
                {
                    EXPECT_GT(pixel.x, 0.0f) << "the wall fills the view";
                }
            }
    }
}
