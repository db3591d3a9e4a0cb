/*
 * Scripts build tab containers and print both their properties and what the JUCE tab bar holds, so
 * the two can be compared. The names and index come from tabsShown, which scripts reach as
 * zizuza.tabstest.shown.
 */
#include "lua/gui/LuaTabs.h"

#include <gtest/gtest.h>

#include <string>

#include "app/AppTestSupport.h"
#include "lua/gui/LuaGuiTestSupport.h"

namespace luaTabsTest
{

// The tab names, separated by commas, and the index the tab bar has current.
int tabsShown(lua_State* L)
{
    auto* tabs = luaGuiTest::checkComponentAs<LuaTabs>(L, 1);
    lua_pushstring(L, tabs->getTabNames().joinIntoString(",").toRawUTF8());
    // JUCE counts from 0, so a script's currentTab of 1 shows here as 0, and no current tab as -1.
    lua_pushinteger(L, tabs->getCurrentTabIndex());
    return 2;
}

const int tabsTestModuleRegistered = luaGuiTest::registerTestModule("tabstest", {{"shown", tabsShown}});

class LuaTabsTest : public appTest::StartedAppTest
{
protected:
    static std::string run(const std::string& text) { return luaGuiTest::runGuiScript(text); }
};

// The size fits the largest child plus a 24 high bar: 150 + 10 + 24 = 184. An empty or absent name
// becomes "Tab" and its number, names beyond the children are dropped, and an index of 5 with
// three tabs leaves tab 1 current.
TEST_F(LuaTabsTest, OneTabPerChildNamedByTheHeader)
{
    EXPECT_EQ(run(R"(
        local kids = {leaf(200, 100), leaf(150, 150, 10, 10), leaf(1, 1)}
        local tabs = gui.create({type = T.TABS, children = kids, header = {'A'}})
        print(zizuza.tabstest.shown(tabs))
        print(tabs.currentTab, tabs.width, tabs.height)
        tabs:updateProperties({header = {'', 'B', 'C', 'D'}})
        print(zizuza.tabstest.shown(tabs))
        tabs.currentTab = 5
        print(tabs.currentTab, zizuza.tabstest.shown(tabs))
        tabs.children = {}
        print(tabs.currentTab, tabs.width, tabs.height, zizuza.tabstest.shown(tabs))
    )"),
              "A,Tab2,Tab3 0\n"
              "1 200 184\n"
              "Tab1,B,C 0\n"
              "1 Tab1,B,C 0\n"
              "0 0 24  -1");
}

// The callback also sees the steps in between: creation passes through tab 1 on its way to 2, and
// the assignment passes through 0 before it reaches 1.
TEST_F(LuaTabsTest, EveryChangeOfTheCurrentTabFiresAnEvent)
{
    EXPECT_EQ(run(R"(
        local function report(tabs, event) print('event', event, tabs.currentTab) end
        local tabs = gui.create({type = T.TABS, children = {leaf(5, 5), leaf(5, 5)}, currentTab = 2,
                                 callback = report})
        print(tabs.currentTab, zizuza.tabstest.shown(tabs))
        print('assign')
        tabs.currentTab = 1
    )"),
              "event 9 1\n"
              "event 9 2\n"
              "2 Tab1,Tab2 1\n"
              "assign\n"
              "event 9 0\n"
              "event 9 1");
}

} // namespace luaTabsTest
