/*
 * Checks the button's colours, its reaction to the mouse and the pixels it draws. The mouse tests
 * need no drawing: placedButton writes the screen rectangle by hand, and pressAt makes the events.
 * The drawing tests run in the plug-in fixture, one through a user area painted on a canvas, the
 * other straight into a clip map.
 */
#include <gtest/gtest.h>

#include "widgets/cbutton.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

// A press differs from a move by its channel and by the 1 passed as the fifth argument; the move
// further down passes 0 for both.
MouseEvent pressAt(double x, double y, Int32 channel = BFM_INPUT_MOUSELEFT)
{
    MouseEvent e;
    e.process(HostInput::event(BFM_INPUT_MOUSE, channel, 0, 0, 1, 0), Point2(x, y));
    return e;
}

// A button as the last drawing placed it: 10 × 10 at (20, 30).
cButton placedButton()
{
    cButton b(String("Beauty"), 20, 30, 10, 10, 7);
    b.screenLeft = 20;
    b.screenTop = 30;
    b.screenRight = 30;
    b.screenBottom = 40;
    return b;
}

TEST(ButtonTest, DimmedColoursAndProgressAlpha)
{
    cButton b(String("x"), 0, 0, 32, 16, 1);
    b.opacity = 0.2;
    EXPECT_EQ(b.drawnFill(), (ButtonColor {55, 55, 55, 51}));
    // The line's own alpha is 76, and 76 × 0.2 = 15.2 is cut to 15.
    EXPECT_EQ(b.drawnLine().a, 15);
    b.active = 1;
    EXPECT_EQ(b.drawnFill(), (ButtonColor {255, 170, 24, 51}));
    b.style = 3;
    b.setHeadColor(Vector64(10.7, 20.2, 30.9));
    // Colour components lose their fraction and are not rounded, so 10.7 becomes 10 and 30.9
    // becomes 30.
    EXPECT_EQ(b.drawnFill(), (ButtonColor {10, 20, 30, 51}));
    b.progress = 1.0;
    EXPECT_EQ(b.drawnProgress().a, 127);
    b.progress = 0.0;
    EXPECT_EQ(b.drawnProgress().a, 255);
}

TEST(ButtonTest, PressesHitBothEdgesAndMovesOnlyTrackThePointer)
{
    cButton b = placedButton();
    // (30, 40) is the bottom right corner itself, which still counts as a hit; half a pixel
    // further right does not.
    EXPECT_TRUE(b.ProcessMouse(pressAt(30, 40), 1, 0, 0));
    EXPECT_EQ(b.active, 1);
    EXPECT_FALSE(b.ProcessMouse(pressAt(30.5, 35), 1, 0, 0));
    EXPECT_EQ(b.pressPos.x, 30.5);

    // A move without a press changes neither the state nor the press position.
    cButton moved = placedButton();
    MouseEvent move;
    move.process(HostInput::event(BFM_INPUT_MOUSE, 0, 0, 0, 0, 0), Point2(25, 35));
    EXPECT_FALSE(moved.ProcessMouse(move, 1, 0, 0));
    EXPECT_EQ(moved.active, 0);
    EXPECT_EQ(moved.pressPos.x, 0.0);
    EXPECT_EQ(moved.mousePos.x, 25.0);
    EXPECT_TRUE(moved.underMouse(move));
}

TEST(ButtonTest, ToggleModeFlipsAndHiddenButtonsIgnoreThePointer)
{
    cButton b = placedButton();
    b.toggleMode = 1;
    b.ProcessMouse(pressAt(25, 35), 1, 0, 0);
    b.ProcessMouse(pressAt(25, 35), 1, 0, 0);
    EXPECT_EQ(b.active, 0);
    b.ProcessMouse(pressAt(25, 35, BFM_INPUT_MOUSERIGHT), 1, 0, 0);
    EXPECT_EQ(b.active, 0);
    EXPECT_EQ(b.rightActive, 1);

    cButton hidden = placedButton();
    hidden.visible = 0;
    // A position no event here uses, so that a hidden button storing the pointer would show.
    hidden.mousePos = Point2(1, 2);
    EXPECT_FALSE(hidden.ProcessMouse(pressAt(25, 35), 1, 0, 0));
    EXPECT_FALSE(hidden.underMouse(pressAt(25, 35)));
    EXPECT_EQ(hidden.mousePos.x, 1.0);
    EXPECT_EQ(hidden.active, 0);
}

class ButtonDrawingTest : public PluginTest
{
};

TEST_F(ButtonDrawingTest, TheHitRectangleScalesWithZoomButTheBitmapKeepsItsSize)
{
    class Area : public GeUserArea
    {
    public:
        void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override { button.renderButton(this, 2, 5, 0); }
        cButton button {String(""), 10, 10, 20, 8, 1};
    } area;
    area.HostPlace(HostRect {0, 0, 100, 60});
    HostCanvas canvas(100, 60);
    area.HostPaint(canvas);
    // With zoom 2 and pan (5, 0): left 10 × 2 + 5 = 25, right 30 × 2 + 5 = 65, bottom 18 × 2 = 36.
    EXPECT_EQ(area.button.screenLeft, 25.0);
    EXPECT_EQ(area.button.screenRight, 65.0);
    EXPECT_EQ(area.button.screenBottom, 36.0);
    // Drawn at the scaled corner, 20 × 8 pixels: grey inside, nothing past its own size.
    int inside[4] = {}, past[4] = {};
    canvas.pixel(26, 22, inside);
    // x = 50 lies inside the hit rectangle, which ends at 65, but past the bitmap, which ends at
    // 25 + 20 = 45.
    canvas.pixel(50, 22, past);
    EXPECT_EQ(inside[0], 55);
    EXPECT_EQ(inside[3], 255);
    EXPECT_EQ(past[3], 0);
}

TEST_F(ButtonDrawingTest, TheFillAndTheProgressBarReachTheBitmap)
{
    cButton b(String(""), 0, 0, 20, 10, 1);
    b.progress = 0.5;
    AutoAlloc<BaseBitmap> bitmap;
    ASSERT_EQ(bitmap->Init(20, 10, 32), IMAGERESULT_OK);
    GeClipMap* map = GeClipMap::Alloc();
    ASSERT_EQ(map->Init(bitmap), IMAGERESULT_OK);
    b.drawInto(*map);
    Int32 r = 0, g = 0, bl = 0, a = 0;
    map->GetPixelRGBA(15, 3, &r, &g, &bl, &a);
    EXPECT_EQ(r, 55);
    // Half of 20 pixels is 10, so x = 2 is under the bar and x = 15, read next, shows just the
    // bottom line over the fill.
    map->GetPixelRGBA(2, 9, &r, &g, &bl, &a);
    EXPECT_GT(g, 150) << "the progress bar covers the left half of the bottom rows";
    map->GetPixelRGBA(15, 9, &r, &g, &bl, &a);
    EXPECT_LT(g, 100);
    GeClipMap::Free(map);
}

} // namespace plugintest
