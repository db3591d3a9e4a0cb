/*
 * Drives a numeric box from scripts and compares its properties with what the box itself shows.
 */
#include "lua/gui/LuaNumericBox.h"

#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "lua/gui/LuaWidgetTestSupport.h"

namespace luaNumericBoxTest
{

using LuaNumericBoxTest = appTest::StartedAppTest;

TEST_F(LuaNumericBoxTest, RefusedRangesLeaveTheBoxAndTheValueIsShownClamped)
{
    // The refused sets lean on the default range: a step of 100 is as wide as 0 to 100. A refused
    // update still changes the properties, so minValue reads 10 and value reads 3 while the box
    // keeps showing 100 in its old range. The next update has to give valid limits again to be
    // accepted. No "event" line is expected, even after a pass of the message loop.
    EXPECT_EQ(luaGuiTest::runGuiScript(R"(
        for _, bad in ipairs({{minValue = 5, maxValue = 5}, {step = 0}, {step = 100}}) do
          bad.type = T.NUMERIC_BOX
          print(pcall(gui.create, bad))
        end
        local n = gui.create({type = T.NUMERIC_BOX, value = 150, callback = function() print('event') end})
        print(n.value, zizuza.widgettest.shown(n))
        print(n:updateProperties({minValue = 10, maxValue = 10, value = 3}), n.minValue, n.value,
              zizuza.widgettest.shown(n))
        print(n:updateProperties({minValue = 0, maxValue = 100, step = -1, value = 3}), zizuza.widgettest.shown(n))
        gui.dispatchGuiEvents(0)
    )"),
              "false invalid component properties\nfalse invalid component properties\n"
              "false invalid component properties\n"
              "150 100.000000 [0.000000, 100.000000] step 1.000000\n"
              "false 10 3 100.000000 [0.000000, 100.000000] step 1.000000\n"
              "true 3.000000 [0.000000, 100.000000] step 1.000000");
}

TEST_F(LuaNumericBoxTest, OnlyAUserEditToAnotherNumberWritesTheValueAndFires)
{
    // The second edit to 42.5 prints nothing, and neither does the script's own assignment of 7,
    // though that one does reach the bound table. The callback prints data.v as well, which shows
    // that the binding is updated before the event fires.
    EXPECT_EQ(luaGuiTest::runGuiScript(R"(
        local data = gui.createPropertyTable()
        local n = gui.create({type = T.NUMERIC_BOX, value = 20, step = 0.5,
                              callback = function(c, e) print('event', e, c.value, data.v) end})
        gui.bind(n, 'value', data, 'v')
        zizuza.widgettest.userValue(n, 42.5)
        zizuza.widgettest.userValue(n, 42.5)
        n.value = 7
        print(n.value, data.v)
    )"),
              "event 13 42.5 42.5\n7 7");
}

} // namespace luaNumericBoxTest
