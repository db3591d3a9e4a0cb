#include "render/PanoramicCameraNavigator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/CameraNavigatorTestSupport.h"

namespace cameraNavigatorTest
{

class PanoramicNavigation : public CameraNavigation
{
protected:
    void SetUp() override
    {
        CameraNavigation::SetUp();
        startWith(NT_CAM_PANORAMIC);
    }

    bool upright() { return camera->pin(P_KEEP_UPRIGHT).readBool(); }
};

// The panoramic camera stands in the centre of the scene and looks half the scene's extent
// along the preset's axis.
TEST_F(PanoramicNavigation, ViewPresetsStandInTheSceneCentre)
{
    renderTarget.setSceneBounds({-1, -2, -3, 1, 2, 3});
    struct Case
    {
        int preset;
        Vec3 target, up;
        bool upright;
    };
    const Case cases[] = {
        {0, {0, -2, 0}, {0, 0, -1}, false}, {1, {0, 2, 0}, {0, 0, 1}, false}, {2, {0, 0, 3}, {0, 1, 0}, true},
        {3, {0, 0, -3}, {0, 1, 0}, true},   {4, {1, 0, 0}, {0, 1, 0}, true},  {5, {-1, 0, 0}, {0, 1, 0}, true},
    };
    for (const Case& c : cases)
    {
        place({5, 5, 5}, {5, 5, 4}, {0, 1, 0});
        camera->pin(P_KEEP_UPRIGHT).writeBool(true, 3);
        navigator()->applyViewPreset(c.preset, &renderTarget);
        expectNear(position(), {0, 0, 0});
        expectNear(target(), c.target);
        expectNear(up(), c.up);
        EXPECT_EQ(upright(), c.upright) << c.preset;
    }
}

TEST_F(PanoramicNavigation, ViewPresetsOnDegenerateScenesKeepAUsableCamera)
{
    NodesTestLog log;
    place({5, 5, 5}, {5, 5, 4}, {0, 1, 0});
    navigator()->applyViewPreset(7, &renderTarget);
    EXPECT_TRUE(NodesTestLog::contains("Invalid camera view preset: 7"));
    navigator()->applyViewPreset(2, &renderTarget); // empty bounds
    navigator()->applyViewPreset(2, nullptr);
    expectNear(position(), {5, 5, 5});
    expectNear(target(), {5, 5, 4});

    // Flat along the view axis: the target still lies a little way off the position.
    const int viewAxis[] = {1, 1, 2, 2, 0, 0};
    for (int preset = 0; preset < 6; ++preset)
    {
        RenderTarget::Bounds flat = {-1, -1, -1, 1, 1, 1};
        flat[viewAxis[preset]] = flat[viewAxis[preset] + 3] = 0.0f;
        renderTarget.setSceneBounds(flat);
        navigator()->applyViewPreset(preset, &renderTarget);
        EXPECT_GT(distance(position(), target()), 0.0f) << preset;
        EXPECT_LT(distance(position(), target()), 0.01f) << preset;
    }
}

TEST_F(PanoramicNavigation, UprightCameraOrbitsOnlyHorizontally)
{
    place({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    camera->pin(P_KEEP_UPRIGHT).writeBool(true, 3);
    navigator()->orbit(0.0f, 0.5f);
    expectNear(position(), {0, 0, 0});
    navigator()->orbit(float(M_PI), 0.5f);
    expectNear(position(), {0, 0, -2}, 1e-5f);
    EXPECT_NEAR(position().y, 0.0f, 1e-6f);

    camera->pin(P_KEEP_UPRIGHT).writeBool(false, 3);
    place({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    navigator()->orbit(0.0f, 0.5f);
    EXPECT_GT(std::abs(position().y), 0.1f);
}

TEST_F(PanoramicNavigation, LookingStraightUpOrDownGivesUpKeepingUpright)
{
    for (int preset = 0; preset < 6; ++preset)
    {
        place({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
        camera->pin(P_KEEP_UPRIGHT).writeBool(true, 3);
        navigator()->applyLookPreset(preset);
        EXPECT_EQ(upright(), preset >= 2) << preset;
        EXPECT_NEAR(distance(position(), target()), 1.0f, 1e-5f) << preset;
    }
}

TEST_F(PanoramicNavigation, PanAndZoom)
{
    place({0, 0, 2}, {0, 0, 0}, {0, 1, 0});
    navigator()->pan(0.1f, 0.0f);
    const float fx = 360.0f * 0.017453292f;
    expectNear(position(), {0.1f * fx * 2.0f, 0, 2}, 1e-4f);
    expectNear(target(), {0.1f * fx * 2.0f, 0, 0}, 1e-4f);

    place({0, 0, 2}, {0, 0, 0}, {0, 1, 0});
    navigator()->zoom(float(std::log(2.0)));
    expectNear(position(), {0, 0, 4}, 1e-5f);

    place({3, 3, 3}, {3, 3, 3}, {0, 1, 0});
    navigator()->zoom(1.0f);
    navigator()->pan(1.0f, 1.0f);
    expectNear(position(), {3, 3, 3});
    expectNear(target(), {3, 3, 3});
}

} // namespace cameraNavigatorTest
