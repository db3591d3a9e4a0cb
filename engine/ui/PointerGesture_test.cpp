// The pointer gestures of the on-screen tests where the screen changes under them.

#include "ui/GuiTestSupport.h"

namespace pointerGestureTest
{
using namespace guiTest;

class PressCounter : public juce::Component
{
public:
    void mouseDown(const juce::MouseEvent&) override { ++presses; }
    int presses = 0;
};

class PointerGestureTest : public GuiAppTest
{
};

// The pointer has reached the target and the click waits (a second click at one place waits for
// the double-click interval) when the window manager moves the window: the click must follow the
// target, not go to the place the window left, where nothing takes it.
TEST_F(PointerGestureTest, AClickFollowsItsTargetWhenTheWindowMovesBeforeTheClickGoes)
{
    PressCounter target;
    TestWindow window(target, 120, 80);
    const juce::Point<int> middle = target.getLocalBounds().getCentre();
    clickAt(target, middle);
    ASSERT_EQ(target.presses, 1);

    // The wait is short and the loop may be late for it: a click that went before the window
    // could move is just another click, and the next one tries again.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        const int pressesBefore = target.presses;
        PointerGesture again(target);
        again.click(middle);
        again.start();
        ASSERT_TRUE(pumpUntil([&] { return again.clickDue() || again.finished(); }));
        const bool moved = again.clickDue();
        if (moved)
            window.setTopLeftPosition(window.getX() + 300, window.getY() + 200);
        ASSERT_TRUE(pumpUntil([&] { return again.finished(); }, 3 * displayWait));
        EXPECT_TRUE(again.arrived()) << again.failureText();
        ASSERT_TRUE(pumpUntil([&] { return target.presses == pressesBefore + 1; })) << "the click went nowhere";
        if (moved)
        {
            EXPECT_EQ(pointerOnScreen(), target.localPointToGlobal(middle));
            return;
        }
    }
    ADD_FAILURE() << "the window never moved while a click waited";
}
} // namespace pointerGestureTest
