/*
 * Clicks a button from a script and checks caption and event through the printed text.
 */
#include "lua/gui/LuaButton.h"

#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "lua/gui/LuaWidgetTestSupport.h"

namespace luaButtonTest
{

using LuaButtonTest = appTest::StartedAppTest;

TEST_F(LuaButtonTest, AClickFiresButtonClickWithTheButtonItself)
{
    // b is declared before the assignment so that the callback captures this local; in a single
    // local statement it would see a global b.
    EXPECT_EQ(luaGuiTest::runGuiScript(R"(
        local b
        b = gui.create({type = T.BUTTON, text = 'Go', callback = function(c, e) print('event', c == b, e, type(e)) end})
        print(zizuza.widgettest.shown(b), b.text)
        zizuza.widgettest.click(b)
        gui.dispatchGuiEvents(0)
        b.text = 'Again'
        print(zizuza.widgettest.shown(b))
    )"),
              "Go Go\nevent true 0 number\nAgain");
}

} // namespace luaButtonTest
