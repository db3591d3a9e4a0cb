// The daylight sky's colours through the path tracing kernel: the new model paints the sky in
// its sky colour overhead and in its sunset colour around a low sun; the old model keeps the
// colours of its chromaticity distributions. A constant environment of the same colour is the
// reference, so that the colour's way into spectra and back is the same on both sides.

#include "cuda/standin/kernels/PathTraceTestSupport.h"

namespace daylightColoursTest
{
using namespace pathTraceTest;

constexpr int oldModel = 0, newModel = 1;

class DaylightColoursTest : public PathTraceSceneTest
{
protected:
    // The CIE chromaticity x of a pass's whole image.
    double chromaticityX(const CameraView& view, RenderPassId pass = RENDER_PASS_BEAUTY)
    {
        const PassFilm image = read(pass, view);
        double xyz[3] = {0, 0, 0};
        for (uint32_t y = 0; y < view.height; ++y)
            for (uint32_t x = 0; x < view.width; ++x)
                for (int c = 0; c < 3; ++c)
                    xyz[c] += image.component(x, y, c);
        EXPECT_GT(xyz[1], 0.0);
        return xyz[0] / (xyz[0] + xyz[1] + xyz[2]);
    }
};

} // namespace daylightColoursTest

using namespace daylightColoursTest;

TEST_F(DaylightColoursTest, TheNewModelPaintsTheSkyInItsSkyAndSunsetColours)
{
    const Vec3f skyColour{0.05f, 0.3f, 1.0f}, sunsetColour{0.6f, 0.12f, 0.02f};
    // Far out of sight: the views show only the sky.
    compile(rectangle(-1, -1, 1, 1, -100, diffuse(0.5f, 0.5f, 0.5f)), colourEnvironment(skyColour.x, skyColour.y, skyColour.z));
    CameraView view;
    view.position = {0, 0, 0};
    view.fov = 10.0f;
    view.width = view.height = 4;
    double skyX = 0, sunsetX = 0;
    onDevice([&] {
        view.target = {1, 1, 0};
        prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
        render(pathTracingSettings(), view, 16);
        skyX = chromaticityX(view);
    });
    compile(rectangle(-1, -1, 1, 1, -100, diffuse(0.5f, 0.5f, 0.5f)),
            colourEnvironment(sunsetColour.x, sunsetColour.y, sunsetColour.z));
    onDevice([&] {
        prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
        render(pathTracingSettings(), view, 16);
        sunsetX = chromaticityX(view);
    });
    ASSERT_LT(skyX + 0.2, sunsetX);

    compile(rectangle(-1, -1, 1, 1, -100, diffuse(0.5f, 0.5f, 0.5f)), nullptr);
    const Vec3f overhead{0, 1, 0}, setting{1, 0.02f, 0};
    const struct
    {
        const char* what;
        int32_t model;
        Vec3f sun, look;
        double expectedX; // < 0: neither colour
    } cases[] = {
        {"new model, high sun: the sky colour", newModel, overhead, {1, 1, 0}, skyX},
        {"new model, setting sun, away from it: the sky colour", newModel, setting, {-1, 1, 0}, skyX},
        {"new model, setting sun, next to it: mostly the sunset colour", newModel, setting, {1, 0.15f, 0}, -1.0},
        {"old model: its own blue", oldModel, overhead, {1, 1, 0}, -2.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        onDevice([&] {
            view.target = c.look;
            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
            useDaylight(c.sun, c.model, skyColour, sunsetColour);
            render(pathTracingSettings(), view, 16);
            const double x = chromaticityX(view);
            if (c.expectedX >= 0)
                EXPECT_NEAR(x, c.expectedX, 0.01);
            else if (c.expectedX == -1.0)
                EXPECT_GT(x, skyX + 0.3 * (sunsetX - skyX));
            else
                EXPECT_GT(std::fabs(x - skyX), 0.03);
        });
    }
}

TEST_F(DaylightColoursTest, TheNewModelsSunTurnsToTheSunsetColourAsItSets)
{
    // A white wall facing +x (the sun's side), seen from in front.
    compile(mesh({{0, 0, -5}, {0, 0, 5}, {0, 5, 5}, {0, 5, -5}}, {4}, {0, 3, 2, 1}, diffuse(1.0f, 1.0f, 1.0f)), nullptr);
    CameraView view;
    view.position = {5, 2, 0};
    view.target = {0, 2, 0};
    view.fov = 30.0f;
    view.width = view.height = 4;
    const Vec3f skyColour{0.05f, 0.3f, 1.0f}, sunsetColour{0.6f, 0.12f, 0.02f};
    double x[2] = {0, 0};
    const Vec3f suns[2] = {{1, 1, 0}, {1, 0.02f, 0}};
    for (int setting = 0; setting < 2; ++setting)
        onDevice([&] {
            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY, RENDER_PASS_SUNLIGHT}));
            useDaylight(suns[setting], newModel, skyColour, sunsetColour);
            render(pathTracingSettings(), view, 16);
            x[setting] = chromaticityX(view, RENDER_PASS_SUNLIGHT);
        });
    // A high sun is white (x = 1/3 for equal energy); a setting one leans far towards red.
    EXPECT_NEAR(x[0], 1.0 / 3.0, 0.02);
    EXPECT_GT(x[1], x[0] + 0.06);
}
