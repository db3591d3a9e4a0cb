// The noise pattern of the path tracing kernel between renders: each render draws a new device
// seed, and the pattern follows the host's sample blocks, so that unmasked blocks (static noise)
// give the very same image again while masked ones give a new one.

#include "cuda/standin/kernels/PathTraceTestSupport.h"
#include "render/ShuffledSobolSequence.h"

namespace pathSamplesTest
{
using namespace pathTraceTest;

class PathSamplesTest : public PathTraceSceneTest
{
};

} // namespace pathSamplesTest

using namespace pathSamplesTest;

TEST_F(PathSamplesTest, StaticNoiseRepeatsTheImageWhateverTheDeviceSeed)
{
    Node* floor = rectangle(-5, -5, 5, 5, 0, diffuse(0.6f, 0.5f, 0.4f));
    Node* light = rectangle(-0.5f, -0.5f, 0.5f, 0.5f, 2, emitter(50.0f), 0, true);
    compile(group({floor, light}), colourEnvironment(0.2f, 0.3f, 0.4f));
    CameraView view;
    view.position = {0, -4, 3};
    view.target = {0, 0, 0};
    view.width = view.height = 8;
    const struct
    {
        const char* what;
        bool withBlocks;
        bool masked;
        bool same;
    } cases[] = {
        {"unmasked sample blocks", true, false, true},
        {"masked sample blocks", true, true, false},
        {"no sample blocks: the device seed decides", false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShuffledSobolSequence sequence(c.masked);
        auto blocks = [&](KernelJob& job, int batch) {
            if (batch > 0)
                sequence.advance();
            job.sampleBlock = c.withBlocks ? sequence.current() : nullptr;
        };
        std::vector<std::array<float, 4>> images[2];
        onDevice([&] {
            for (auto& image : images)
            {
                sequence.reset(c.masked);
                prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
                // The first batch of each render draws a new seed (its sample count is 0).
                render(pathTracingSettings(), view, 4, blocks);
                image = read(RENDER_PASS_BEAUTY, view).pixels;
            }
        });
        ASSERT_EQ(images[0].size(), images[1].size());
        size_t equal = 0;
        for (size_t i = 0; i < images[0].size(); ++i)
            equal += images[0][i] == images[1][i] ? 1 : 0;
        if (c.same)
            EXPECT_EQ(equal, images[0].size());
        else
            EXPECT_LT(equal, images[0].size() / 4);
    }
}
