/*
 * Runs Lua scripts that create bitmaps and compares everything they print with the expected text.
 * The helpers in zizuza.widgettest make images, read back single pixels of the built picture and
 * simulate the mouse, so the checks cover the path from property to picture and from mouse action
 * to callback.
 */
#include "lua/gui/LuaBitmap.h"

#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "lua/gui/LuaWidgetTestSupport.h"

namespace luaBitmapTest
{

using LuaBitmapTest = appTest::StartedAppTest;

TEST_F(LuaBitmapTest, TheImageSetsTheSizeAndItsPixelsArePremultipliedBottomRowFirst)
{
    // Pixel (0, 1) is the lower left one and comes from the first stored row: 200, 100, 50 at
    // alpha 128 become 100, 50, 25. In the mono image, (1, 0) is the upper right pixel, the last
    // stored value, 10. Opacities 2 and -1 are clamped to 1 and 0. The third image has an
    // unsupported type, so it sets the size but leaves the picture clear.
    EXPECT_EQ(luaGuiTest::runGuiScript(R"(
        local W = zizuza.widgettest
        -- 3 x 2 RGBA: the stored first row (bottom line) starts with (200, 100, 50, 128).
        local rgba = W.image(3, 2, 0, {200, 100, 50, 128, 0, 0, 0, 255, 0, 0, 0, 255,
                                       10, 20, 30, 255, 0, 0, 0, 0, 0, 0, 0, 0})
        local b = gui.create({type = T.BITMAP, x = 4, y = 5, image = rgba, opacity = 2})
        print(b.width, b.height, W.shown(b))
        print(W.pixel(b, 0, 1))
        print(W.pixel(b, 0, 0))
        local mono = W.image(2, 2, 1, {7, 8, 9, 10})
        b:updateProperties({image = mono, opacity = -1})
        print(W.shown(b), W.pixel(b, 1, 0))
        b:updateProperties({image = W.image(4, 1, 2, {})})
        print(W.shown(b), W.pixel(b, 0, 0))
    )"),
              "3 2 3x2 picture 3x2 opacity 1.000000\n100 50 25 128\n10 20 30 255\n"
              "2x2 picture 2x2 opacity 0.000000 10 10 10 255\n"
              "4x1 picture 4x1 opacity 0.000000 0 0 0 0");
    EXPECT_EQ(appTest::countLinesContaining("HDR image displaying not yet supported in lua"), 1);
}

// Assigned directly or through a bound table, nil takes the picture away: the size stays the
// image's and only the background shows.
TEST_F(LuaBitmapTest, NilTakesThePictureAwayAndKeepsTheSize)
{
    // Changing the opacity after the nil applies all properties again and must not bring the old
    // picture back.
    EXPECT_EQ(luaGuiTest::runGuiScript(R"(
        local W = zizuza.widgettest
        local function picture() return W.image(3, 2, 1, {9, 9, 9, 9, 9, 9}) end
        local b = gui.create({type = T.BITMAP, image = picture()})
        b.image = nil
        print(b.image, b.width, b.height, W.shown(b), W.pixel(b, 2, 1))
        b.opacity = 0.5
        print(b.image, W.shown(b))

        local data = gui.createPropertyTable()
        b.image = picture()
        gui.bind(b, 'image', data, 'picture')
        print(type(data.picture), W.pixel(b, 0, 0))
        data.picture = nil
        print(b.image, data.picture, W.shown(b), W.pixel(b, 0, 0))
    )"),
              "nil 3 2 3x2 picture 3x2 opacity 1.000000 0 0 0 0\n"
              "nil 3x2 picture 3x2 opacity 0.500000\n"
              "userdata 9 9 9 255\n"
              "nil nil 3x2 picture 3x2 opacity 0.500000 0 0 0 0");
}

TEST_F(LuaBitmapTest, MouseActionsReachOnlyTheMouseCallbackWithPositionAndWheel)
{
    // The ordinary callback would print a line of its own, so its absence from the expected text
    // shows it was not called. The wheel deltas are exact binary fractions and print unrounded.
    // error with level 0 adds no position, so pcall returns the bare message.
    EXPECT_EQ(luaGuiTest::runGuiScript(R"(
        local W = zizuza.widgettest
        local b = gui.create({type = T.BITMAP, width = 50, height = 40,
                              callback = function() print('ordinary callback') end,
                              mouseCallback = function(c, e, x, y, dx, dy) print(e, x, y, dx, dy) end})
        for _, action in ipairs({'move', 'enter', 'exit', 'down', 'drag', 'up', 'double'}) do
          W.mouse(b, action, 7, 9)
        end
        W.mouse(b, 'wheel', 1, 2, 0.25, -0.5)
        b.mouseCallback = function() error('mouse failed', 0) end
        print(pcall(W.mouse, b, 'down', 1, 1))
    )"),
              "6 7 9 0 0\n4 7 9 0 0\n5 7 9 0 0\n2 7 9 0 0\n3 7 9 0 0\n7 7 9 0 0\n1 7 9 0 0\n8 1 2 0.25 -0.5\n"
              "false mouse failed");
}

} // namespace luaBitmapTest
