/*
 * Drives one bound text editor through a script update, a typed letter and the return key, and
 * compares the printed order of events.
 */
#include "lua/gui/LuaTextEditor.h"

#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "lua/gui/LuaWidgetTestSupport.h"

namespace luaTextEditorTest
{

using LuaTextEditorTest = appTest::StartedAppTest;

// After the update data.s is already 'ab' though no event was printed. "typed" comes before event
// 13 because the edit's callback waits for dispatchGuiEvents; event 12 is the return key.
TEST_F(LuaTextEditorTest, UserEditsAndReturnFireThroughTheMessageLoopScriptTextDoesNot)
{
    EXPECT_EQ(luaGuiTest::runGuiScript(R"(
        local data = gui.createPropertyTable()
        local t = gui.create({type = T.TEXT_EDITOR, callback = function(c, e) print('event', e, c.text, data.s) end})
        gui.bind(t, 'text', data, 's')
        print(zizuza.widgettest.shown(t))
        t:updateProperties({text = 'ab', multiline = true})
        gui.dispatchGuiEvents(0)
        print(zizuza.widgettest.shown(t), data.s)
        zizuza.widgettest.type(t, 'c')
        print('typed')
        gui.dispatchGuiEvents(0)
        zizuza.widgettest.enter(t)
        gui.dispatchGuiEvents(0)
    )"),
              "Text... single\nab multi ab\ntyped\nevent 13 abc abc\nevent 12 abc abc");
}

} // namespace luaTextEditorTest
