/*
 * Runs short Lua scripts against the gui module in a started application and compares all they
 * print, or the error that ended them, with an exact string. Each script passes through run(),
 * which gives it a fresh listener and puts the four prelude lines of runGuiScript() ahead of it.
 * Error positions therefore count from the prelude: the first line of a one-line script is s:5.
 * Status updates land in the same output as printed lines, so their order is checked as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/AppTestSupport.h"
#include "lua/gui/LuaGuiTestSupport.h"

namespace luaGuiModuleTest
{

// Records the status updates besides the printed lines.
class StatusListener : public luaTest::RecordingListener
{
public:
    // std::to_string writes six decimals, so a progress of -1 appears as -1.000000; "none" marks a
    // call without progress, which keeps the two apart.
    void updateStatus(const std::string& text, bool hasProgress, float progress) override
    {
        print("status " + text + (hasProgress ? " " + std::to_string(progress) : " none"));
    }
};

class LuaGuiModuleTest : public appTest::StartedAppTest
{
protected:
    static std::string run(const std::string& text)
    {
        // The listener lives for one run only, so nothing a script prints can leak into the next
        // case of a table.
        StatusListener listener;
        return luaGuiTest::runGuiScript(text, listener);
    }
};

TEST_F(LuaGuiModuleTest, CreateChecksTheTypeAndTheProperties)
{
    // Types 0 and 16 and values of the wrong Lua type are refused with an error. The panel stack
    // fails later, in its applyProperties(), because it has no children. An unknown key is no
    // error: it is dropped and reads back as nil.
    const std::pair<const char*, const char*> cases[] = {
        {"gui.create({type = 0})", "error: s:5: invalid component type 0"},
        {"gui.create({type = 16})", "error: s:5: invalid component type 16"},
        {"gui.create({type = 'x'})", "error: s:5: Expected number for key \"type\" but got string instead."},
        {"gui.create(5)", "error: s:5: Expecting a table."},
        {"gui.create({type = T.GROUP, rows = 'two'})",
         "error: s:5: Expected number for key \"rows\" but got string instead."},
        {"gui.create({type = T.PANEL_STACK})", "error: s:5: invalid component properties"},
        {"local g = gui.create({type = T.GROUP, unknown = 1, name = 'g'}) print(g.name, g.unknown, g.type)",
         "g nil 6"},
    };
    for (const auto& [text, result] : cases)
        EXPECT_EQ(run(text), result) << text;
}

TEST_F(LuaGuiModuleTest, PropertiesReadWriteAndCompare)
{
    // Assigning to type raises an error, while updateProperties() passes over it and still returns
    // true, so g.type stays 6. A value of the wrong type leaves the old one: width remains 10
    // after 'wide'. Lua evaluates the arguments of print from left to right, so g.height already
    // reads the updated 7. In the last call pcall runs the function directly, not from a script
    // line, and the message has no position.
    EXPECT_EQ(run(R"(
        local g = leaf(10, 10)
        print(pcall(function() g.type = 3 end))
        g.nothing = 1
        g.width = 'wide'
        print(g.width, g.nothing, g[1])
        g.width = 40
        print(g.width, g:updateProperties({height = 7, type = 2}), g.height, g.type)
        local all = g:getProperties()
        print(all.type, all.width, type(all.children), all.text)
        local same = gui.create({type = T.GROUP, children = {g}, rows = 1, cols = 1, border = false})
        print(same.children[1] == g, same.children[1] ~= same, g == g)
        print(pcall(gui.updateProperties, g, 5))
    )"),
              "false s:7: \"type\" property is read-only\n"
              "10 nil nil\n"
              "40 true 7 6\n"
              "6 40 table OutlineText\n"
              "true true true\n"
              "false Expecting a table with properties.");
}

TEST_F(LuaGuiModuleTest, AContainerRefusesItselfAndItsAncestorsAsChildren)
{
    // The refusals reach through several levels: tabs holds outer, which holds inner, so inner may
    // not take tabs. A refused update returns false and raises nothing, and inner still accepts an
    // unrelated leaf afterwards. The same child listed twice does not make the creation fail.
    EXPECT_EQ(run(R"(
        local inner = gui.create({type = T.GROUP, children = {leaf(5, 5)}, rows = 1, cols = 1})
        local outer = gui.create({type = T.GROUP, children = {inner}, rows = 1, cols = 1})
        print(inner:updateProperties({children = {inner}}))
        print(inner:updateProperties({children = {outer}}))
        print(pcall(gui.create, {type = T.TABS, children = {outer, outer}}))
        local tabs = gui.create({type = T.TABS, children = {outer}})
        print(inner:updateProperties({children = {tabs}}), inner:updateProperties({children = {leaf(1, 1)}}))
    )"),
              "false\nfalse\ntrue NEW_TABS (TABS)\nfalse true");
}

TEST_F(LuaGuiModuleTest, WindowFunctionsCheckTheirWindow)
{
    // A component that is not a window and a value that is no component at all fail with different
    // messages; only the second names the argument.
    const std::pair<const char*, const char*> cases[] = {
        {"gui.showWindow(leaf(1, 1))", "error: s:5: wrong component type."},
        {"gui.closeWindow(leaf(1, 1))", "error: s:5: wrong component type."},
        {"gui.showWindow(5)", "error: s:5: bad argument #1 to 'showWindow' (zizuza.gui expected, got number)"},
    };
    for (const auto& [text, result] : cases)
        EXPECT_EQ(run(text), result) << text;
}

// An omitted progress and a progress of -1 are different calls. The error position s:11 is the sum
// of four prelude lines, the empty line after the opening bracket and the sixth statement.
TEST_F(LuaGuiModuleTest, StatusAndShortWaits)
{
    // A wait of 0 or less still runs one pass of the message loop and returns.
    EXPECT_EQ(run(R"(
        gui.updateStatus('busy', -1)
        gui.updateStatus('text only')
        gui.dispatchGuiEvents(0)
        gui.dispatchGuiEvents(-100)
        gui.dispatchGuiEvents(20)
        print(pcall(function() gui.dispatchGuiEvents('soon') end))
    )"),
              "status busy -1.000000\n"
              "status text only none\n"
              "false s:11: bad argument #1 to 'dispatchGuiEvents' (number expected, got string)");
}

} // namespace luaGuiModuleTest
