// Caustic blur through the path tracing kernel: a floor lit only by way of a mirror ceiling from
// a small light that faces up. Without blur a path finds the light only when its bounce off the
// mirror happens to hit it, which leaves a few very bright pixels; with blur the mirror seen
// after the floor is rough enough for light sampling, and the floor fills in evenly.

#include "cuda/standin/kernels/PathTraceTestSupport.h"

#include <algorithm>

namespace causticBlurTest
{
using namespace pathTraceTest;

class CausticBlurTest : public PathTraceSceneTest
{
protected:
    Node* mirror()
    {
        Node* material = add(NT_MAT_GLOSSY);
        setColour(*put(*material, P_DIFFUSE, NT_TEX_RGB), 0, 0, 0);
        setFloat(*put(*material, P_ROUGHNESS, NT_TEX_FLOAT), 0.0f);
        material->pin(P_INDEX).writeFloat(8.0f, 0);
        return material;
    }
};

// The brightest pixel over the mean: a firefly stands far above its neighbours.
double peakOverMean(const PassFilm& pass)
{
    double peak = 0, sum = 0;
    for (uint32_t y = 0; y < pass.height; ++y)
        for (uint32_t x = 0; x < pass.width; ++x)
        {
            peak = std::max(peak, pass.luminance(x, y));
            sum += pass.luminance(x, y);
        }
    const double mean = sum / (double(pass.width) * pass.height);
    return mean > 0 ? peak / mean : 1e30;
}

} // namespace causticBlurTest

using namespace causticBlurTest;

TEST_F(CausticBlurTest, BlurTurnsACausticsFirefliesIntoAnEvenlyLitFloor)
{
    Node* floor = rectangle(-6, -6, 6, 6, 0, diffuse(0.8f, 0.8f, 0.8f));
    Node* ceiling = rectangle(-6, -6, 6, 6, 2, mirror(), 0, true);
    Node* light = rectangle(-0.15f, -0.15f, 0.15f, 0.15f, 1, emitter(2000.0f));
    compile(group({floor, ceiling, light}), nullptr);
    // Looking down at the floor from below the light, which it does not see.
    CameraView view;
    view.position = {0, -1.5f, 0.8f};
    view.target = {0, 0.5f, 0};
    view.fov = 40.0f;
    double sharp = 0, blurred = 0;
    onDevice([&] {
        for (float blur : {0.0f, 0.5f})
        {
            KernelSettingsFields settings = pathTracingSettings();
            settings.causticBlur = blur;
            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
            render(settings, view, 32);
            (blur > 0 ? blurred : sharp) = peakOverMean(read(RENDER_PASS_BEAUTY, view));
        }
    });
    EXPECT_LT(blurred, 4.0);
    EXPECT_GT(sharp, 2.0 * blurred);
}
