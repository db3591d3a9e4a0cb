#include "ui/viewport/ViewportNavigation.h"

#include <gtest/gtest.h>

using namespace viewportNavigation;

namespace viewportNavigationTest
{

struct ActionCase
{
    const char* what;
    Input input;
    bool camera;
    Action expected;
};

Input drag(bool left, bool middle, bool right, bool ctrl = false, bool shift = false)
{
    Input input;
    input.left = left;
    input.middle = middle;
    input.right = right;
    input.ctrl = ctrl;
    input.shift = shift;
    return input;
}

Input wheel(bool ctrl = false)
{
    Input input;
    input.wheel = true;
    input.ctrl = ctrl;
    return input;
}

TEST(ViewportNavigation, DefaultBindingsChooseTheActionsOfTheControlsPage)
{
    const ActionCase cases[] = {
        {"left drag", drag(true, false, false), true, Action::cameraRotate},
        {"right drag", drag(false, false, true), true, Action::cameraPan},
        {"middle drag", drag(false, true, false), true, Action::cameraZoom},
        {"wheel", wheel(), true, Action::cameraZoom},
        // Control's weight 2 beats the camera actions' weight 1.
        {"ctrl left drag", drag(true, false, false, true), true, Action::imagePan},
        {"ctrl wheel", wheel(true), true, Action::imageZoom},
        // Shift is the speed key, no action's modifier.
        {"shift left drag", drag(true, false, false, false, true), true, Action::cameraRotate},
        // Locked, paused or without a target: only the image actions remain.
        {"left drag, no camera", drag(true, false, false), false, Action::none},
        {"ctrl left drag, no camera", drag(true, false, false, true), false, Action::imagePan},
        {"ctrl wheel, no camera", wheel(true), false, Action::imageZoom},
        {"no button", drag(false, false, false), true, Action::none},
    };
    const Bindings bindings = Bindings::defaults();
    for (const ActionCase& c : cases)
        EXPECT_EQ(int(chooseAction(bindings, c.input, c.camera)), int(c.expected)) << c.what;
}

TEST(ViewportNavigation, BindingValuesOutsideTheTablesNeverMatch)
{
    Bindings bindings = Bindings::defaults();
    bindings.actions[0] = {WHEEL, MOD_NONE, false}; // rotate on the wheel alone: never a drag
    bindings.actions[1] = {8, MOD_NONE, false};
    bindings.actions[2] = {MMB, 9, false};
    EXPECT_EQ(chooseAction(bindings, drag(true, false, false), true), Action::none);
    EXPECT_EQ(chooseAction(bindings, drag(false, false, true), true), Action::none);
    EXPECT_EQ(chooseAction(bindings, drag(false, true, false), true), Action::none);
    EXPECT_EQ(chooseAction(bindings, wheel(), true), Action::cameraRotate);
    // CMD_WIN is the control key here; NULL acts like NONE.
    bindings.actions[3] = {RMB, MOD_CMD_WIN, false};
    bindings.actions[4] = {LMB, MOD_NULL, false};
    EXPECT_EQ(chooseAction(bindings, drag(false, false, true, true), true), Action::imagePan);
    EXPECT_EQ(chooseAction(bindings, drag(true, false, false), true), Action::imageZoom);
}

TEST(ViewportNavigation, TheMultiplierAppliesOnlyWhileItsKeyIsHeld)
{
    Bindings bindings = Bindings::defaults();
    EXPECT_FLOAT_EQ(speedFactor(bindings, drag(true, false, false)), 1.0f);
    EXPECT_FLOAT_EQ(speedFactor(bindings, drag(true, false, false, false, true)), 10.0f);
    bindings.multiplierKey = MOD_NONE;
    EXPECT_FLOAT_EQ(speedFactor(bindings, drag(true, false, false, false, true)), 1.0f);
    bindings.multiplierKey = MOD_CTRL;
    EXPECT_FLOAT_EQ(speedFactor(bindings, drag(true, false, false, true)), 10.0f);
}

TEST(ViewportNavigation, WheelStepsZoomOncePerFlick)
{
    WheelIntegrator wheel;
    const juce::Time start = juce::Time::getCurrentTime();
    const auto at = [&](int ms) { return start + juce::RelativeTime::milliseconds(ms); };
    // One step of 0.05 (-2.5 after the wheel factor) passes the first threshold of 2.
    EXPECT_TRUE(wheel.add(-2.5f, at(0)));
    // Within a second the threshold is 10.
    EXPECT_FALSE(wheel.add(-2.5f, at(100)));
    EXPECT_FALSE(wheel.add(-2.5f, at(200)));
    EXPECT_FALSE(wheel.add(-2.5f, at(300)));
    EXPECT_FALSE(wheel.add(-2.5f, at(400)));
    EXPECT_TRUE(wheel.add(-2.5f, at(500)));
    // A pause of more than a second starts over at 2.
    EXPECT_TRUE(wheel.add(2.5f, at(1600)));
    EXPECT_FALSE(wheel.add(1.0f, at(3000)));
    // A wheel step that zoomed the camera in between counts for the time too.
    EXPECT_TRUE(wheel.add(2.5f, at(5000)));
    wheel.noteWheel(at(5800));
    EXPECT_FALSE(wheel.add(2.5f, at(6500)));
}

TEST(ViewportNavigation, ZoomStaysAPowerOfTwoWithinItsLimits)
{
    float zoom = 1.0f;
    for (int i = 0; i < 8; ++i)
        zoom = nextZoom(zoom, -1.0f, false);
    EXPECT_FLOAT_EQ(zoom, 32.0f);
    for (int i = 0; i < 12; ++i)
        zoom = nextZoom(zoom, 1.0f, false);
    EXPECT_FLOAT_EQ(zoom, 0.03125f);
    EXPECT_FLOAT_EQ(nextZoom(1.0f, 1.0f, true), 1.0f) << "fitted images never shrink below 1";
    EXPECT_FLOAT_EQ(nextZoom(2.0f, 1.0f, true), 1.0f);
}

TEST(ViewportNavigation, ThePanKeepsPartOfTheImageInView)
{
    // 200 image pixels at zoom 1 in a 400-pixel view: (200 + 400) / 2 - 30.
    EXPECT_EQ(panLimit(1.0f, 200, 400), 270);
    // A narrow view keeps half of itself.
    EXPECT_EQ(panLimit(1.0f, 200, 40), 100);
    EXPECT_EQ(panLimit(2.0f, 200, 400), 370);
    EXPECT_EQ(panLimit(1.0f, 0, 400), 170);
}

TEST(ViewportNavigation, PixelsUnderTheViewFollowPanAndZoom)
{
    // A 100 x 50 image centred in a 200 x 100 view at zoom 2 fills it.
    const Pixel topLeft = pixelAt(0.0f, 0.0f, 200.0f, 100.0f, 0, 0, 2.0f, 100, 50);
    EXPECT_EQ(topLeft.x, 0);
    EXPECT_EQ(topLeft.y, 0);
    const Pixel last = pixelAt(199.0f, 99.0f, 200.0f, 100.0f, 0, 0, 2.0f, 100, 50);
    EXPECT_EQ(last.x, 99);
    EXPECT_EQ(last.y, 49);
    // Panned right by 10 view pixels: the left edge is 5 image pixels outside.
    const Pixel panned = pixelAt(0.0f, 0.0f, 200.0f, 100.0f, 10, 0, 2.0f, 100, 50);
    EXPECT_EQ(panned.x, -5);
}

} // namespace viewportNavigationTest
