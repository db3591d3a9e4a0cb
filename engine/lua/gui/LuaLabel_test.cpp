/*
 * Updates a label from a script and reads back, through the widget test module, what it then
 * shows.
 */
#include "lua/gui/LuaLabel.h"

#include <gtest/gtest.h>

#include <utility>

#include "app/AppTestSupport.h"
#include "lua/gui/LuaWidgetTestSupport.h"

namespace luaLabelTest
{

using LuaLabelTest = appTest::StartedAppTest;

TEST_F(LuaLabelTest, TheColourNeedsFourNumbersEachTakenModulo256)
{
    // The shown colour is in ARGB order: {256, 1, 2, 511} wraps to red 0 and alpha 255, hence
    // FF000102. Lists of three or five numbers leave the initial white in place.
    const std::pair<const char*, const char*> cases[] = {
        {"{255, 0, 0, 255}", "true Hi FFFF0000"},
        {"{256, 1, 2, 511}", "true Hi FF000102"},
        // The text is applied before the colour is refused.
        {"{255, 0, 0}", "false Hi FFFFFFFF"},
        {"{1, 2, 3, 4, 5}", "false Hi FFFFFFFF"},
    };
    for (const auto& [colour, expected] : cases)
        EXPECT_EQ(luaGuiTest::runGuiScript(std::string(R"(
            local l = gui.create({type = T.LABEL, text = 'old'})
            print(l:updateProperties({text = 'Hi', textColour = )") + colour + R"(}), zizuza.widgettest.shown(l))
        )"),
                  expected)
            << colour;
}

} // namespace luaLabelTest
