#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "widgets/MouseEvent.h"

namespace plugintest {

BaseContainer inputOn(Int32 channel)
{
    return HostInput::event(BFM_INPUT_MOUSE, channel, 0, 0, 1, 0);
}

// The press, held and release protocol: each row feeds the next message (or the release) to
// one event and reads its flags.
TEST(MouseEventTest, PressHeldAndReleaseFollowThePreviousButton)
{
    struct Step
    {
        const char* what;
        Int32 channel;  // 0: up()
        Int32 leftDown, leftIsDown, leftUp, rightDown, rightIsDown;
    };
    const Step steps[] = {
        {"left press", BFM_INPUT_MOUSELEFT, 1, 0, 0, 0, 0},
        {"left held", BFM_INPUT_MOUSELEFT, 0, 1, 0, 0, 0},
        {"release", 0, 0, 0, 1, 0, 0},
        {"a new press after the release", BFM_INPUT_MOUSELEFT, 1, 0, 0, 0, 0},
        // A move or wheel message ends the held button, so the next left message is a press.
        {"wheel between two left messages", BFM_INPUT_MOUSEWHEEL, 1, 0, 0, 0, 0},
        {"left after the wheel", BFM_INPUT_MOUSELEFT, 1, 0, 0, 0, 0},
        // Another button while one is held gives neither a press nor a held flag.
        {"right while left is held", BFM_INPUT_MOUSERIGHT, 0, 0, 0, 0, 0},
    };
    MouseEvent event;
    for (const Step& s : steps)
    {
        if (s.channel == 0)
            event.up();
        else
            event.process(inputOn(s.channel), Point2(3, 4));
        SCOPED_TRACE(s.what);
        EXPECT_EQ(event.LeftDown(), s.leftDown);
        EXPECT_EQ(event.LeftIsDown(), s.leftIsDown);
        EXPECT_EQ(event.LeftUp(), s.leftUp);
        EXPECT_EQ(event.RightDown(), s.rightDown);
        EXPECT_EQ(event.RightIsDown(), s.rightIsDown);
    }
    EXPECT_FALSE(event.buttonIsDown());
    EXPECT_EQ(event.GetX(), 3.0);
    EXPECT_EQ(event.buttonNumber, 3);
}

TEST(MouseEventTest, ReleaseMarksOnlyTheHeldButton)
{
    MouseEvent event;
    event.process(inputOn(BFM_INPUT_MOUSEMIDDLE), Point2());
    EXPECT_TRUE(event.buttonDown());
    event.up();
    EXPECT_EQ(event.MiddleUp(), 1);
    EXPECT_EQ(event.ButtonUp(), 1);
    EXPECT_FALSE(event.buttonIsDown());
    EXPECT_EQ(event.button, MouseEvent::BUTTON_NONE);
}

TEST(MouseEventTest, RectanglesHoldBothEdgesAndPointsMeasure)
{
    const wxRect r(0, 0, 10, 10);
    EXPECT_TRUE(r.Contains(Point2(10, 10)));
    EXPECT_TRUE(r.Contains(Point2(0, 0)));
    EXPECT_FALSE(r.Contains(Point2(10.5, 5)));
    EXPECT_FALSE(r.Contains(Point2(-0.1, 5)));
    EXPECT_EQ(Point2(3, 4).len(), 5.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(Point2(nan, 0) != Point2(nan, 0));
    EXPECT_FALSE(Point2(1, 2) != Point2(1, 2));
    const Point2 p = (Point2(1, 2) + Point2(3, 4) - Point2(1, 1)) * 2.0;
    EXPECT_EQ(p.x, 6.0);
    EXPECT_EQ(p.y, 10.0);
}

} // namespace plugintest
