/*
 * Checks through printed text that a click and a change of the bound table both reach the check
 * box.
 */
#include "lua/gui/LuaCheckBox.h"

#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "lua/gui/LuaWidgetTestSupport.h"

namespace luaCheckBoxTest
{

using LuaCheckBoxTest = appTest::StartedAppTest;

TEST_F(LuaCheckBoxTest, AClickFlipsCheckedTellsTheBindingThenFiresButtonClick)
{
    // The click prints the bound line before the event line, and both already see false. Setting
    // data.on prints only a bound line: the box follows the table without firing BUTTON_CLICK.
    EXPECT_EQ(luaGuiTest::runGuiScript(R"(
        local data = gui.createPropertyTable()
        local box = gui.create({type = T.CHECK_BOX, text = 'Use it',
                                callback = function(c, e) print('event', e, c.checked, data.on) end})
        gui.bind(box, 'checked', data, 'on', function(key, value) print('bound', key, value, data.on) end)
        print(zizuza.widgettest.shown(box), box.checked)
        zizuza.widgettest.click(box)
        gui.dispatchGuiEvents(0)
        print(zizuza.widgettest.shown(box), box.checked)
        data.on = true
        print(zizuza.widgettest.shown(box), box.checked)
    )"),
              "Use it on true\n"
              "bound on false false\nevent 0 false false\n"
              "Use it off false\n"
              "bound on true true\n"
              "Use it on true");
}

} // namespace luaCheckBoxTest
