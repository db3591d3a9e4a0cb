#include "render/ThinLensCameraNavigator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "render/CameraNavigatorTestSupport.h"

namespace cameraNavigatorTest
{

class ThinLensNavigation : public CameraNavigation
{
protected:
    void SetUp() override
    {
        CameraNavigation::SetUp();
        startWith(NT_CAM_THINLENS);
    }

    void setResolution(int width, int height)
    {
        renderTargetNode->pin(P_RESOLUTION).writeInt2({width, height}, 0);
    }
};

TEST_F(ThinLensNavigation, ZoomScalesTheTargetDistance)
{
    place({1, 2, 3}, {1, 2, 0}, {0, 1, 0});
    navigator()->zoom(0.0f);
    expectNear(position(), {1, 2, 3});
    navigator()->zoom(float(std::log(2.0)));
    expectNear(position(), {1, 2, 6}, 1e-5f);
    expectNear(target(), {1, 2, 0});

    camera->pin(P_ORTHOGRAPHIC).writeBool(true, 3);
    camera->pin(P_SCALE).writeFloat(3.0f, 3);
    navigator()->zoom(float(std::log(0.5)));
    expectNear(position(), {1, 2, 3}, 1e-5f);
    EXPECT_NEAR(camera->pin(P_SCALE).readFloat(), 1.5f, 1e-5f);

    // A zoom beyond single precision writes nothing at all.
    navigator()->zoom(1000.0f);
    expectNear(position(), {1, 2, 3}, 1e-5f);
    EXPECT_NEAR(camera->pin(P_SCALE).readFloat(), 1.5f, 1e-5f);
}

TEST_F(ThinLensNavigation, PanMovesPositionAndTargetInTheViewPlane)
{
    place({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    const double k = 2.8 * std::tan(39.597752 * M_PI / 360.0) * 10.0;
    navigator()->pan(0.5f, -0.25f);
    expectNear(position(), {float(0.5 * k), float(-0.25 * k), 10}, 1e-4f);
    expectNear(target(), {float(0.5 * k), float(-0.25 * k), 0}, 1e-4f);
}

// From each side of a 2 x 2 x 2 box the camera stands off far enough to see the box whole in a
// square image with the default lens (tan of half the field of view 0.36).
TEST_F(ThinLensNavigation, ViewPresetsFrameTheSceneFromEachAxis)
{
    renderTarget.setSceneBounds({-1, -1, -1, 1, 1, 1});
    setResolution(512, 512);
    const float d = 1.0f + 2.0f / (2.0f * 0.36f);
    struct Case
    {
        int preset;
        Vec3 position, up;
    };
    const Case cases[] = {
        {0, {0, d, 0}, {0, 0, -1}}, {1, {0, -d, 0}, {0, 0, 1}}, {2, {0, 0, -d}, {0, 1, 0}},
        {3, {0, 0, d}, {0, 1, 0}},  {4, {-d, 0, 0}, {0, 1, 0}}, {5, {d, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        place({5, 5, 5}, {4, 4, 4}, {0, 1, 0});
        const int before = flushes;
        navigator()->applyViewPreset(c.preset, &renderTarget);
        expectNear(target(), {0, 0, 0});
        expectNear(position(), c.position, 1e-4f);
        expectNear(up(), c.up);
        EXPECT_EQ(flushes, before + 1) << c.preset;
    }
    EXPECT_NEAR(d, 3.777778f, 1e-5f);
}

TEST_F(ThinLensNavigation, ViewPresetOfAWideImageFitsTheWidthAndSetsTheOrthographicWidth)
{
    renderTarget.setSceneBounds({0, 0, 0, 4, 1, 1});
    setResolution(800, 400);
    camera->pin(P_ORTHOGRAPHIC).writeBool(true, 3);
    navigator()->applyViewPreset(3, &renderTarget);
    // Width 4 at tan 0.36 needs 5.5556; height 1 at the halved angle needs much less.
    const double tv = std::tan(39.597752 * M_PI / 360.0 / 2.0);
    ASSERT_GT(4.0 / 0.72, 1.0 / (2.0 * tv));
    expectNear(target(), {2, 0.5f, 0.5f});
    expectNear(position(), {2, 0.5f, float(0.5 + 0.5 + 4.0 / 0.72)}, 1e-4f);
    EXPECT_NEAR(camera->pin(P_SCALE).readFloat(), 4.0f, 1e-5f);
}

// Without a scene to frame the camera stays; a flat or point scene never puts the camera onto
// its own target; a preset out of range is reported and changes nothing.
TEST_F(ThinLensNavigation, ViewPresetsOnDegenerateScenesKeepAUsableCamera)
{
    setResolution(640, 480);
    NodesTestLog log;
    place({5, 5, 5}, {4, 4, 4}, {0, 1, 0});
    navigator()->applyViewPreset(6, &renderTarget);
    EXPECT_TRUE(NodesTestLog::contains("Invalid camera preset: 6"));
    expectNear(position(), {5, 5, 5});

    navigator()->applyViewPreset(3, &renderTarget); // nothing compiled yet: empty bounds
    expectNear(position(), {5, 5, 5});
    expectNear(target(), {4, 4, 4});
    navigator()->applyViewPreset(3, nullptr);
    expectNear(position(), {5, 5, 5});

    const float nan = std::nanf("");
    renderTarget.setSceneBounds({nan, 0, 0, 1, 1, 1});
    navigator()->applyViewPreset(3, &renderTarget);
    expectNear(position(), {5, 5, 5});

    renderTarget.setSceneBounds({-FLT_MAX, 0, 0, FLT_MAX, 1, 1});
    navigator()->applyViewPreset(3, &renderTarget);
    EXPECT_TRUE(isFiniteVector(position()));
    EXPECT_TRUE(isFiniteVector(target()));

    for (int preset = 0; preset < 6; ++preset)
    {
        renderTarget.setSceneBounds({2, 3, 4, 2, 3, 4});
        camera->pin(P_ORTHOGRAPHIC).writeBool(true, 3);
        navigator()->applyViewPreset(preset, &renderTarget);
        expectNear(target(), {2, 3, 4});
        EXPECT_GT(distance(position(), target()), 0.0f) << preset;
        EXPECT_LT(distance(position(), target()), 0.01f) << preset;
        EXPECT_GT(camera->pin(P_SCALE).readFloat(), 0.0f) << preset;
        for (const Vec3& v : {position(), target(), up()})
            EXPECT_TRUE(isFiniteVector(v)) << preset;
    }
}

} // namespace cameraNavigatorTest
