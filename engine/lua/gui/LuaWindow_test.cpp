#include "lua/gui/LuaWindow.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lua/gui/LuaComponentKinds.h"
#include "lua/gui/LuaGuiTestSupport.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/GuiTestSupport.h"

namespace luaWindowTest
{

// The content's size, the title, and whether the window is visible and modal.
int windowState(lua_State* L)
{
    LuaWindow* window = luaGuiTest::checkComponentAs<LuaWindow>(L, 1);
    lua_pushinteger(L, window->content().getWidth());
    lua_pushinteger(L, window->content().getHeight());
    lua_pushstring(L, window->getName().toRawUTF8());
    lua_pushboolean(L, window->isVisible());
    lua_pushboolean(L, window->isCurrentlyModal(false));
    return 5;
}

// A mouse button pressed on the component, delivered by the message loop while the script waits.
int postMouseDown(lua_State* L)
{
    LuaComponent* component = luaCheckComponent(L, 1);
    juce::MessageManager::callAsync(
        [component] { component->fireMouseEvent(LuaComponentKinds::MOUSE_DOWN, 7, 8, 0.0f, 0.0f); });
    return 0;
}

// The component's property reported to its binding from the message loop, as a widget's input
// handler does.
int postNotifyBinding(lua_State* L)
{
    LuaComponent* component = luaCheckComponent(L, 1);
    const std::string property = luaL_checkstring(L, 2);
    juce::MessageManager::callAsync([component, property] { component->notifyBinding(property); });
    return 0;
}

// The window manager's request to close the window (its title bar's close button), delivered
// by the message loop while the script waits.
int postCloseRequest(lua_State* L)
{
    juce::Component::SafePointer<LuaWindow> window(luaGuiTest::checkComponentAs<LuaWindow>(L, 1));
    juce::MessageManager::callAsync([window] {
        if (window != nullptr)
            window->userTriedToCloseWindow();
    });
    return 0;
}

// The user presses the keys (xdotool key names) once the window is in front with the keyboard,
// after a screenshot to the path when one is given (the display let settle first).
int pressKeys(lua_State* L)
{
    juce::Component::SafePointer<LuaWindow> window(luaGuiTest::checkComponentAs<LuaWindow>(L, 1));
    const std::string keys = luaL_checkstring(L, 2);
    const std::string shot = luaL_optstring(L, 3, "");
    guiTest::actWhen(
        [window] {
            return window != nullptr && window->isShowing() && window->isCurrentlyModal(true) &&
                   guiTest::applicationHasKeys();
        },
        [keys, shot] {
            if (!shot.empty())
                std::system(("import -window root '" + shot + "' >/dev/null 2>&1").c_str());
            guiTest::xdotool("key " + keys);
        },
        "the script window in front with the keyboard", shot.empty() ? 0 : 300);
    return 0;
}

const int windowTestModuleRegistered = luaGuiTest::registerTestModule(
    "windowtest", {{"state", windowState},
                   {"postMouseDown", postMouseDown},
                   {"pressKeys", pressKeys},
                   {"postNotifyBinding", postNotifyBinding},
                   {"postCloseRequest", postCloseRequest}});

class LuaWindowTest : public guiTest::GuiAppTest
{
protected:
    static std::string run(const std::string& text)
    {
        // A key that never came would leave the window waiting for good: the watchdog ends the
        // wait, and the test fails on its output instead.
        const guiTest::ModalWatchdog watchdog(2 * guiTest::displayWait);
        return luaGuiTest::runGuiScript("local t = zizuza.windowtest\n" + text);
    }
};

TEST_F(LuaWindowTest, TheContentIsAtLeastFiftyPixelsOneWay)
{
    EXPECT_EQ(run(R"(
        print(t.state(gui.create({type = T.WINDOW})))
        print(t.state(gui.create({type = T.WINDOW, width = 30, height = 40, text = 'small'})))
        print(t.state(gui.create({type = T.WINDOW, width = 30, height = 80})))
        local w = gui.create({type = T.WINDOW})
        print(w:updateProperties({children = {w}}))
    )"),
              "100 20 Window Title false false\n"
              "50 50 small false false\n"
              "30 80 Window Title false false\n"
              "false");
}

TEST_F(LuaWindowTest, ShowWindowReturnsWhatCloseWindowWasGiven)
{
    EXPECT_EQ(run(R"(
        local withValues = true
        local w = gui.create({type = T.WINDOW, callback = function(window, event)
            print('event', event)
            if event ~= E.WINDOW_SHOW then return end
            if not withValues then return gui.closeWindow(window) end
            window.text = 'renamed'
            print(select(3, t.state(window)))
            gui.closeWindow(window, 1, nil, 's')
        end})
        local function results(...) return select('#', ...), ... end
        print(results(gui.showWindow(w)))
        print(t.state(w))
        withValues = false
        print(results(gui.showWindow(w)))
    )"),
              "event 15\nrenamed true true\nevent 14\n3 1 nil s\n100 20 renamed false false\nevent 15\nevent 14\n0");
}

TEST_F(LuaWindowTest, AWindowShownFromACallbackNestsItsLoop)
{
    EXPECT_EQ(run(R"(
        local inner = gui.create({type = T.WINDOW, text = 'inner', callback = function(window, event)
            if event == E.WINDOW_SHOW then gui.closeWindow(window, 'from inner') end
        end})
        local outer = gui.create({type = T.WINDOW, text = 'outer', callback = function(window, event)
            if event ~= E.WINDOW_SHOW then return end
            print(pcall(gui.showWindow, window))
            local got = gui.showWindow(inner)
            print(select(4, t.state(inner)), select(4, t.state(window)))
            gui.closeWindow(window, got, 2)
        end})
        print(gui.showWindow(outer))
    )"),
              "false window is already visible\nfalse true true\nfrom inner 2");
}

TEST_F(LuaWindowTest, EscapeAndTheCloseButtonEndTheWaitWithoutValues)
{
    EXPECT_EQ(run(R"(
        local byKey = true
        local w = gui.create({type = T.WINDOW, width = 200, height = 120, callback = function(window, event)
            print('event', event)
            if event ~= E.WINDOW_SHOW then return end
            if byKey then t.pressKeys(window, 'Escape') else t.postCloseRequest(window) end
        end})
        local function results(...) return select('#', ...) end
        print(results(gui.showWindow(w)))
        byKey = false
        print(results(gui.showWindow(w)))
        print(t.state(w))
    )"),
              "event 15\n0\nevent 15\nevent 14\n0\n200 120 Window Title false false");
}

TEST_F(LuaWindowTest, MouseAndBindingCallbackErrorsEndTheWaitAndTheWindowCanBeShownAgain)
{
    EXPECT_EQ(run(R"(
        local w
        w = gui.create({type = T.WINDOW, mouseCallback = function(_, event, x, y)
            print('mouse', event, x, y)
            error('mouse failed', 0)
        end, callback = function(window, event)
            if event == E.WINDOW_SHOW then t.postMouseDown(window) end
        end})
        print(pcall(gui.showWindow, w))
        print(t.state(w))
        w.mouseCallback = nil
        w.callback = function(window, event)
            if event == E.WINDOW_SHOW then gui.closeWindow(window, 'again') end
        end
        print(gui.showWindow(w))

        local data = gui.createPropertyTable()
        gui.bind(w, 'enable', data, 'on', function(key, value) error('bound ' .. key, 0) end)
        w.callback = function(window, event)
            if event == E.WINDOW_SHOW then t.postNotifyBinding(window, 'enable') end
        end
        print(pcall(gui.showWindow, w))
        print(t.state(w))
        w.callback = function(window, event)
            if event == E.WINDOW_SHOW then gui.closeWindow(window, 'once more') end
        end
        print(gui.showWindow(w))
    )"),
              "mouse 2 7 8\nfalse mouse failed\n100 20 Window Title false false\nagain\n"
              "false bound on\n100 20 Window Title false false\nonce more");
}

// The window's content as it is on the screen: a bordered group of leaves, tabs and a panel
// stack side by side in an outer group. The screenshot is kept for a look.
TEST_F(LuaWindowTest, ContainersOnTheScreen)
{
    const std::string shot = ::testing::TempDir() + "script_window_containers.png";
    std::remove(shot.c_str());
    EXPECT_EQ(run(R"(
        local function box(w, h) return gui.create({type = T.GROUP, width = w, height = h, debug = true}) end
        local grid = gui.create({type = T.GROUP, text = 'Grid', rows = 2, cols = 2, padding = {4}, debug = true,
                                 children = {box(60, 20), box(40, 30), box(30, 30), box(60, 20)}})
        local page = function(text) return gui.create({type = T.GROUP, text = text, rows = 1, cols = 1,
                                                        children = {box(120, 60)}}) end
        local tabs = gui.create({type = T.TABS, header = {'First', ''}, children = {page('one'), page('two')}})
        local stack = gui.create({type = T.PANEL_STACK, height = 200, captions = {'Open', 'Closed'},
                                  open = {true, false}, children = {page('three'), page('four')}})
        local outer = gui.create({type = T.GROUP, text = 'Containers', rows = 1, cols = 3, padding = {6},
                                  children = {grid, tabs, stack}})
        print(grid.width, grid.height, tabs.width, tabs.height, tabs.currentTab, stack.width, outer.width,
              outer.height)
        local w = gui.create({type = T.WINDOW, text = 'Script window', width = outer.width,
                              height = outer.height, children = {outer},
                              callback = function(window, event)
            if event ~= E.WINDOW_SHOW then return end
            t.pressKeys(window, 'Escape', ')" + shot + R"(')
        end})
        print(select('#', gui.showWindow(w)), t.state(w))
    )"),
              "146 100 130 108 1 160 482 236\n"
              "0 482 236 Script window false false");
    EXPECT_TRUE(juce::File(shot).existsAsFile()) << shot;
}

} // namespace luaWindowTest
