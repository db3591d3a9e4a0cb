/*
 * Tests the panel stack through scripts run in a started application. A native function registered
 * as a script module reads back what the toolkit component shows, and the test compares the
 * script's printed output with one expected text.
 */
#include "lua/gui/LuaPanelStack.h"

#include <gtest/gtest.h>

#include <string>

#include "app/AppTestSupport.h"
#include "lua/gui/LuaGuiTestSupport.h"
#include "ui/CollapsiblePanel.h"

namespace luaPanelStackTest
{

// The panels' captions with their open state ("+" open, "-" closed), the scroll-bar thickness and
// the JUCE width and height of the stack.
int panelsShown(lua_State* L)
{
    auto* stack = luaGuiTest::checkComponentAs<LuaPanelStack>(L, 1);
    std::string text;
    // The cast also ends the loop: it stops at the first index that yields no CollapsiblePanel.
    for (int i = 0; auto* panel = dynamic_cast<CollapsiblePanel*>(stack->getPanel(i)); ++i)
        text += (text.empty() ? "" : ",") + panel->getTitle().toStdString() + (panel->isExpanded() ? "+" : "-");
    lua_pushstring(L, text.c_str());
    lua_pushinteger(L, stack->getScrollBarThickness());
    lua_pushinteger(L, stack->getWidth());
    lua_pushinteger(L, stack->getHeight());
    // Lua takes the four pushed values as results in the order they were pushed.
    return 4;
}

// Initialising this constant registers the module during static initialisation, before a test's
// script can look it up.
const int panelStackTestModuleRegistered =
    luaGuiTest::registerTestModule("panelstacktest", {{"shown", panelsShown}});

class LuaPanelStackTest : public appTest::StartedAppTest
{
};

TEST_F(LuaPanelStackTest, OnePanelPerChildAndOneCaptionAndFlagEach)
{
    // The widest child is 300, so the natural width is 300 plus the scroll bar and 12 more. Lists
    // of unequal length are refused, and so is an update to no children at all. The last update
    // shows that the stack still accepts valid lists after the refusals, that an explicit width of
    // 50 replaces the natural one, and that the height of 90 stays because the update does not
    // name it.
    EXPECT_EQ(luaGuiTest::runGuiScript(R"(
        local a, b = leaf(300, 20), leaf(100, 20)
        local stack = gui.create({type = T.PANEL_STACK, children = {a, b}, captions = {'one', 'two'},
                                  open = {true, false}, height = 90})
        local text, thickness, width, height = zizuza.panelstacktest.shown(stack)
        print(text, stack.width == 300 + thickness + 12, width == stack.width, height, stack.height)
        print(stack:updateProperties({captions = {'only'}}), stack:updateProperties({children = {}, captions = {},
              open = {}}))
        print(pcall(gui.create, {type = T.PANEL_STACK, children = {a, b}, captions = {'one'}, open = {true, true}}))
        print(pcall(gui.create, {type = T.PANEL_STACK, children = {a}, captions = {'one'}, open = {}}))
        stack:updateProperties({children = {b}, captions = {'back'}, open = {true}, width = 50})
        print(zizuza.panelstacktest.shown(stack))
    )"),
              "one+,two- true true 90 90\n"
              "false false\n"
              "false invalid component properties\n"
              "false invalid component properties\n"
              "back+ 18 50 90");
}

} // namespace luaPanelStackTest
