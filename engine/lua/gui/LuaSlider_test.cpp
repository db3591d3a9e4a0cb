/*
 * Tests the slider by script: what the widget shows for given properties, and what a user's change
 * sets off in the property, the binding and the callback.
 */
#include "lua/gui/LuaSlider.h"

#include <gtest/gtest.h>

#include <utility>

#include "app/AppTestSupport.h"
#include "lua/gui/LuaWidgetTestSupport.h"

namespace luaSliderTest
{

using LuaSliderTest = appTest::StartedAppTest;

TEST_F(LuaSliderTest, TheValueIsClampedAndALogarithmicScaleFromZeroGetsAnOffsetOfTenSteps)
{
    // Each expected text starts with the property, then the widget's value. The default maximum of
    // 100 turns 150 into 100, and a minimum of -2 turns -3 into -2. The last two cases differ in
    // the minimum: from 0 the offset is 5, from 1 there is none.
    const std::pair<const char*, const char*> cases[] = {
        {"value = 150", "150 100.000000 log offset 0.000000"},
        {"value = -3, minValue = -2", "-3 -2.000000 log offset 0.000000"},
        {"logarithmic = true, step = 0.5, value = 10", "10 10.000000 log offset 5.000000"},
        {"logarithmic = true, minValue = 1, step = 0.5, value = 10", "10 10.000000 log offset 0.000000"},
    };
    for (const auto& [values, expected] : cases)
        EXPECT_EQ(luaGuiTest::runGuiScript(std::string(R"(
            local s = gui.create({type = T.SLIDER, )") + values + R"(})
            print(s.value, zizuza.widgettest.shown(s))
        )"),
                  expected)
            << values;
}

TEST_F(LuaSliderTest, EveryUserChangeWritesTheValueTellsTheBindingAndFires)
{
    // A step of 0 is refused. When the callback prints, both c.value and the bound data.v already
    // hold the user's number. Setting data.v to 12 moves the property and the widget but prints no
    // further event line.
    EXPECT_EQ(luaGuiTest::runGuiScript(R"(
        local data = gui.createPropertyTable()
        local s = gui.create({type = T.SLIDER, callback = function(c, e) print('event', e, c.value, data.v) end})
        gui.bind(s, 'value', data, 'v')
        print(pcall(gui.create, {type = T.SLIDER, step = 0}))
        zizuza.widgettest.userValue(s, 70)
        zizuza.widgettest.userValue(s, 30)
        data.v = 12
        print(s.value, zizuza.widgettest.shown(s))
    )"),
              "false invalid component properties\nevent 13 70 70\nevent 13 30 30\n12 12.000000 log offset 0.000000");
}

} // namespace luaSliderTest
