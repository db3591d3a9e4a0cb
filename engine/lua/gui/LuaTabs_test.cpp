#include "lua/gui/LuaTabs.h"

#include <gtest/gtest.h>

#include <string>

#include "app/AppTestSupport.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/LuaScript.h"
#include "lua/LuaTestSupport.h"

namespace luaTabsTest
{

// The tab names, separated by commas, and the index the tab bar has current.
int tabsShown(lua_State* L)
{
    auto* tabs = dynamic_cast<LuaTabs*>(luaCheckComponent(L, 1));
    if (tabs == nullptr)
        luaL_error(L, "not a tab container");
    lua_pushstring(L, tabs->getTabNames().joinIntoString(",").toRawUTF8());
    lua_pushinteger(L, tabs->getCurrentTabIndex());
    return 2;
}

const int tabsTestModuleRegistered = [] {
    LuaApiRegistry::instance().addModule("tabstest", "Functions of the tab container tests.");
    LuaApiRegistry::instance().addFunction("tabstest", "shown", tabsShown);
    return 0;
}();

class LuaTabsTest : public appTest::StartedAppTest
{
protected:
    static std::string run(const std::string& text)
    {
        luaTest::RecordingListener listener;
        LuaScript script("local gui = zizuza.gui\nlocal T = gui.componentType\n"
                         "local function leaf(x, y, w, h)\n"
                         "  return gui.create({type = T.GROUP, x = x, y = y, width = w, height = h})\n"
                         "end\n" +
                             text,
                         LuaApiContext::STANDALONE, "", &listener);
        return luaTest::printedOrError(script, listener);
    }
};

TEST_F(LuaTabsTest, OneTabPerChildNamedByTheHeader)
{
    EXPECT_EQ(run(R"(
        local kids = {leaf(0, 0, 200, 100), leaf(10, 10, 150, 150), leaf(0, 0, 1, 1)}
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

TEST_F(LuaTabsTest, EveryChangeOfTheCurrentTabFiresAnEvent)
{
    EXPECT_EQ(run(R"(
        local function report(tabs, event) print('event', event, tabs.currentTab) end
        local tabs = gui.create({type = T.TABS, children = {leaf(0, 0, 5, 5), leaf(0, 0, 5, 5)}, currentTab = 2,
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
