/*
 * Checks camera navigation by placing a camera with simple coordinates, running an operation and
 * comparing the pins with values worked out by hand. The first tests cover creation, the
 * navigation up, orbiting, look presets and 3D-mouse motion; the last two feed in a camera without
 * view direction and input that is not finite. Most calls use a temporary navigator, while tests
 * about state that lasts between operations hold one.
 */
#include "render/CameraNavigator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/CameraNavigatorTestSupport.h"
#include "render/PanoramicCameraNavigator.h"
#include "render/ThinLensCameraNavigator.h"

namespace cameraNavigatorTest
{

// Starts each test with a thin lens camera; a test can assign another node to camera, and the
// helpers then work on that one.
class NavigatorBase : public CameraNavigation
{
protected:
    void SetUp() override
    {
        CameraNavigation::SetUp();
        startWith(NT_CAM_THINLENS);
    }
};

TEST_F(NavigatorBase, EachCameraKindGetsItsOwnNavigator)
{
    EXPECT_NE(dynamic_cast<ThinLensCameraNavigator*>(navigator().get()), nullptr);
    Node* panoramic = root->createNode(NT_CAM_PANORAMIC, 0, "", false, true, {0, 0});
    EXPECT_NE(dynamic_cast<PanoramicCameraNavigator*>(CameraNavigator::create(panoramic).get()), nullptr);
    // A node that is not a camera reaches the default branch of create(), and a null pointer is
    // caught before its type is read.
    EXPECT_FALSE(CameraNavigator::create(renderTargetNode));
    EXPECT_FALSE(CameraNavigator::create(nullptr));
    RefPtr<CameraNavigator> held = navigator();
    // One reference means that create() leaves no extra one behind, which would keep the navigator
    // alive forever.
    EXPECT_EQ(held->referenceCount(), 1);
}

// The navigation up is the node's up made perpendicular to the view; a node up along the view
// (or none at all) falls back to a coordinate axis across the view.
TEST_F(NavigatorBase, NavigationUpIsPerpendicularToTheView)
{
    struct Case
    {
        Vec3 position, target, up, navigationUp;
    };
    // In order: an oblique up loses its part along the view; an up parallel to a view down y falls
    // back to z; an up parallel to a view along z falls back to y; and with neither a view nor an
    // up, the fallback ends at z.
    const Case cases[] = {
        {{0, 0, 5}, {0, 0, 0}, {0, 1, 1}, {0, 1, 0}},
        {{0, 5, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 5}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        place(c.position, c.target, c.up);
        expectNear(navigator()->navigationUp(), c.navigationUp);
    }
}

TEST_F(NavigatorBase, OrbitTurnsThePositionAboutTheTarget)
{
    place({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    // Taken after place(), so that the difference counts the orbit alone.
    const int before = flushes;
    // A quarter turn about y takes the view (0, 0, -10) to (-10, 0, 0), and target minus view
    // gives the position (10, 0, 0).
    navigator()->orbit(float(M_PI / 2), 0.0f);
    expectNear(position(), {10, 0, 0}, 1e-4f);
    expectNear(target(), {0, 0, 0});
    EXPECT_EQ(flushes, before + 1);

    place({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    navigator()->orbit(0.0f, float(M_PI / 6));
    EXPECT_NEAR(distance(position(), target()), 10.0f, 1e-4f);
    // Rising 30 degrees on a circle of radius 10 gives a height of 10 * sin(30°) = 5. The absolute
    // value leaves the direction of the turn open.
    EXPECT_NEAR(std::abs(position().y), 5.0f, 1e-4f);
}

// However far the mouse goes, the navigation up keeps a cosine of 0.001 with the node's up.
TEST_F(NavigatorBase, OrbitStopsBeforeTheCameraTipsOver)
{
    place({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    RefPtr<CameraNavigator> held = navigator();
    // A turn of 3 radians would bring the cosine to about -0.99, so both directions have to be cut
    // at the limit.
    for (float step : {3.0f, -3.0f})
    {
        place({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
        held = navigator();
        held->orbit(0.0f, step);
        const Vec3 u = held->navigationUp();
        EXPECT_NEAR(u.y, 0.001f, 1e-5f) << step;
        EXPECT_NEAR(distance(position(), target()), 10.0f, 1e-3f);
        // At the limit, no further vertical turn in the same direction.
        const Vec3 atLimit = position();
        // Uses the same navigator, whose up vector already lies at the limit, so next to nothing
        // is left of the vertical turn.
        held->orbit(0.0f, step);
        expectNear(position(), atLimit, 1e-4f);
    }
}

TEST_F(NavigatorBase, LookPresetsTurnTheViewAtTheSameDistance)
{
    struct Case
    {
        int preset;
        Vec3 target, up;
    };
    // The camera stands at (1, 2, 3), 10 from its target, so each expected target differs from the
    // position by 10 along one axis: for preset 0, y goes from 2 to -8.
    const Case cases[] = {
        {0, {1, -8, 3}, {0, 0, -1}}, {1, {1, 12, 3}, {0, 0, 1}}, {2, {1, 2, 13}, {0, 1, 0}},
        {3, {1, 2, -7}, {0, 1, 0}},  {4, {11, 2, 3}, {0, 1, 0}}, {5, {-9, 2, 3}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        place({1, 2, 3}, {1, 2, -7}, {0, 1, 0});
        navigator()->applyLookPreset(c.preset);
        expectNear(position(), {1, 2, 3});
        expectNear(target(), c.target, 1e-4f);
        expectNear(up(), c.up);
    }
    NodesTestLog log;
    place({1, 2, 3}, {1, 2, -7}, {0, 1, 0});
    // The first number past the table must be reported and leave the target where it was.
    navigator()->applyLookPreset(6);
    EXPECT_TRUE(NodesTestLog::contains("Invalid camera look preset: 6"));
    expectNear(target(), {1, 2, -7});
}

TEST_F(NavigatorBase, ThreeDimensionalMouseMovesAndTurnsTheCamera)
{
    place({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    // Forward is a fraction of the view vector: half of 10 moves both points 5 along -z, and the
    // target ends up beyond the origin.
    navigator()->translate(0.0f, 0.0f, 0.5f);
    expectNear(position(), {0, 0, 5});
    expectNear(target(), {0, 0, -5});

    place({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    // At distance 10, 0.1 to the right and 0.2 up become 1 and 2 units.
    navigator()->translate(0.1f, 0.2f, 0.0f);
    expectNear(position(), {1, 2, 10}, 1e-4f);
    expectNear(target(), {1, 2, 0}, 1e-4f);

    // A yaw of a quarter turn looks sideways from where the camera stands; the distance stays.
    place({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    navigator()->rotateView(0.0f, float(M_PI / 2), 0.0f);
    expectNear(position(), {0, 0, 10});
    expectNear(target(), {-10, 0, 10}, 1e-4f);
    expectNear(up(), {0, 1, 0}, 1e-5f);

    place({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    // Rolling about the view leaves the target alone and lays the up vector along x, on either
    // side.
    navigator()->rotateView(0.0f, 0.0f, float(M_PI / 2));
    expectNear(target(), {0, 0, 0}, 1e-4f);
    EXPECT_NEAR(std::abs(up().x), 1.0f, 1e-5f);
}

// A camera whose position is its target has no view direction: every operation leaves it
// finite, and orbiting, panning and the 3D mouse leave it where it is.
TEST_F(NavigatorBase, CameraWithoutViewDirectionStaysFinite)
{
    RefPtr<CameraNavigator> held;
    // The pins must be placed before the navigator is created, because its constructor derives the
    // navigation up from them.
    const auto reset = [&] {
        place({1, 1, 1}, {1, 1, 1}, {0, 1, 0});
        held = navigator();
    };
    reset();
    // The view is a zero vector, which stays zero under any rotation, so the new position is the
    // target itself.
    held->orbit(0.5f, 0.5f);
    expectNear(position(), {1, 1, 1});
    reset();
    held->pan(0.3f, 0.4f);
    expectNear(position(), {1, 1, 1});
    expectNear(target(), {1, 1, 1});
    reset();
    // These run one after another without a reset, so each starts from what the one before it
    // left; only finiteness is checked at the end.
    held->rotateView(0.3f, 0.2f, 0.1f);
    held->translate(1.0f, 1.0f, 1.0f);
    held->zoom(1.0f);
    held->applyLookPreset(2);
    for (const Vec3& v : {position(), target(), up(), held->navigationUp()})
        EXPECT_TRUE(isFiniteVector(v)) << v.x << " " << v.y << " " << v.z;
}

// Mouse and 3D-mouse input that is not a number, or that overflows, never reaches the pins.
TEST_F(NavigatorBase, InputsThatAreNotFiniteWriteNothingThatIsNotFinite)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    Node* panoramic = root->createNode(NT_CAM_PANORAMIC, 0, "", false, true, {0, 0});
    ASSERT_NE(panoramic, nullptr);
    // Gives applyViewPreset() below a scene to frame.
    renderTarget.setSceneBounds({-1, -1, -1, 1, 1, 1});
    for (Node* node : {camera, panoramic})
    {
        // Redirects the fixture's helpers to this node. The loop goes over a list of copied
        // pointers, so the assignment does not disturb it.
        camera = node;
        // The value 1e30 is itself a finite float, so testing the input alone would let it
        // through; the results computed from it have to be checked.
        for (float bad : {nan, inf, -inf, 1e30f})
        {
            place({1, 2, 3}, {0, 0, 0}, {0, 1, 0});
            RefPtr<CameraNavigator> held = navigator();
            held->orbit(bad, bad);
            held->pan(bad, bad);
            held->zoom(bad);
            held->rotateView(bad, bad, bad);
            held->translate(bad, bad, bad);
            // The presets come last, so that they also start from whatever state the bad input
            // left behind.
            held->applyLookPreset(1);
            held->applyViewPreset(2, &renderTarget);
            for (const Vec3& v : {position(), target(), up(), held->navigationUp()})
                EXPECT_TRUE(isFiniteVector(v)) << bad << ": " << v.x << " " << v.y << " " << v.z;
            // The scale pin is read for the thin lens camera only; the panoramic one passes on the
            // first condition.
            EXPECT_TRUE(camera == panoramic || std::isfinite(camera->pin(P_SCALE).readFloat()));
        }
    }
}

} // namespace cameraNavigatorTest
