#pragma once
// Test support for script components: a run with the gui prelude, test modules that reach the
// JUCE side of components, the check of a component's class, and the module "screentest" that
// acts on a script window on the screen as a user would, from the message loop while the script
// waits.

#include <lua.hpp>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/LuaScript.h"
#include "lua/LuaTestSupport.h"
#include "lua/gui/LuaColourSwatch.h"
#include "lua/gui/LuaSlider.h"
#include "lua/gui/LuaTable.h"
#include "lua/gui/LuaTabs.h"
#include "ui/GuiTestSupport.h"

namespace luaGuiTest
{

// Four lines before the text: gui, the constant tables T (componentType) and E (eventType), and
// leaf(w, h, x, y), a group without children that stands in for a leaf widget.
inline std::string runGuiScript(const std::string& text, luaTest::RecordingListener& listener)
{
    LuaScript script("local gui = zizuza.gui\nlocal T, E = gui.componentType, gui.eventType\n"
                     "local function leaf(w, h, x, y)\n"
                     "  return gui.create({type = T.GROUP, width = w, height = h, x = x, y = y}) end\n" +
                         text,
                     LuaApiContext::STANDALONE, "", &listener);
    return luaTest::printedOrError(script, listener);
}

// What the run printed, or its error.
inline std::string runGuiScript(const std::string& text)
{
    luaTest::RecordingListener listener;
    return runGuiScript(text, listener);
}

// For a namespace-scope initialiser: the module and its functions in the registry.
inline int registerTestModule(const char* module, std::initializer_list<std::pair<const char*, lua_CFunction>> functions)
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule(module, "Functions of a script component test.");
    for (const auto& [name, function] : functions)
        registry.addFunction(module, name, function);
    return 0;
}

// The component at the index as the class; a Lua error for another kind.
template <typename Component>
Component* checkComponentAs(lua_State* L, int index)
{
    auto* component = dynamic_cast<Component*>(luaCheckComponent(L, index));
    if (component == nullptr)
        luaL_error(L, "wrong kind of component");
    return component;
}

// The JUCE side a point is taken on: a slider's track, a swatch's picker when asked.
inline juce::Component* screenSideOf(lua_State* L, bool picker)
{
    juce::Component* side = luaCheckComponent(L, 3)->component();
    if (auto* slider = dynamic_cast<LuaSlider*>(side))
        side = &slider->getSlider();
    if (picker)
        side = &checkComponentAs<LuaColourSwatch>(L, 3)->getPicker();
    return side;
}

inline void runQuietly(const std::string& command)
{
    std::system((command + " >/dev/null 2>&1").c_str());
}

// Runs the action once the component is on the screen (a call-out opens a moment after the click
// that asks for it, later still on a loaded display), or after five seconds regardless.
inline void runWhenShowing(juce::Component::SafePointer<juce::Component> side, std::function<void()> action,
                           int triesLeft = 100)
{
    if (side == nullptr || side->isShowing() || triesLeft <= 0)
    {
        action();
        return;
    }
    juce::Timer::callAfterDelay(50, [side, action, triesLeft] { runWhenShowing(side, action, triesLeft - 1); });
}

// screentest.later(ms, command [, c, fx, fy [, fx2, picker]]): the shell command run from the
// message loop after the delay. With a component, "@" in the command becomes the screen point at
// the fractions of its width and height, and "&" the point at (fx2, fy), both taken when the
// command runs (once the component is showing), so the window's final place counts.
inline int runCommandLater(lua_State* L)
{
    const int delay = int(luaL_checkinteger(L, 1));
    const std::string command = luaL_checkstring(L, 2);
    juce::Component::SafePointer<juce::Component> side(lua_gettop(L) >= 3 ? screenSideOf(L, lua_toboolean(L, 7))
                                                                          : nullptr);
    const float fx = float(luaL_optnumber(L, 4, 0.5)), fy = float(luaL_optnumber(L, 5, 0.5));
    const float fx2 = float(luaL_optnumber(L, 6, fx));
    juce::Timer::callAfterDelay(delay, [command, side, fx, fy, fx2] {
        runWhenShowing(side, [command, side, fx, fy, fx2] {
        std::string line = command;
        if (side != nullptr)
        {
            const auto point = [&side, fy](float f) {
                return guiTest::screenPoint(*side, {int(f * side->getWidth()), int(fy * side->getHeight())});
            };
            for (auto [mark, f] : {std::pair<char, float>{'@', fx}, {'&', fx2}})
                for (size_t at = line.find(mark); at != std::string::npos; at = line.find(mark))
                    line.replace(at, 1, point(f));
        }
        runQuietly(line);
        });
    });
    return 0;
}

// screentest.closeLater(ms, window): the window's wait ends after the delay, whatever has the
// keyboard focus by then.
inline int closeLater(lua_State* L)
{
    const int delay = int(luaL_checkinteger(L, 1));
    juce::Component::SafePointer<juce::Component> window(luaCheckComponent(L, 2)->component());
    juce::Timer::callAfterDelay(delay, [window] {
        if (window != nullptr)
            window->exitModalState(0);
    });
    return 0;
}

// screentest.clickTableLater(table, ms, row): after the delay, a click at the centre of the first
// header column (row 0) or of a row's first cell (row from 1), wherever the table is by then.
inline int clickTableLater(lua_State* L)
{
    juce::Component::SafePointer<LuaTable> table(checkComponentAs<LuaTable>(L, 1));
    const int delay = int(luaL_checkinteger(L, 2));
    const int row = int(luaL_checkinteger(L, 3));
    juce::Timer::callAfterDelay(delay, [table, row] {
        if (table == nullptr)
            return;
        const juce::Rectangle<int> area =
            row == 0 ? table->getHeader().getColumnPosition(0) : table->getCellPosition(1, row - 1, true);
        runQuietly("xdotool mousemove " + guiTest::screenPoint(*table, area.getCentre()) + " click 1");
    });
    return 0;
}

// screentest.clickTabLater(tabs, ms, index): after the delay, a click on the tab's button (index
// from 1).
inline int clickTabLater(lua_State* L)
{
    juce::Component::SafePointer<LuaTabs> tabs(checkComponentAs<LuaTabs>(L, 1));
    const int delay = int(luaL_checkinteger(L, 2));
    const int index = int(luaL_checkinteger(L, 3)) - 1;
    juce::Timer::callAfterDelay(delay, [tabs, index] {
        if (tabs == nullptr)
            return;
        if (juce::TabBarButton* button = tabs->getTabbedButtonBar().getTabButton(index))
            runQuietly("xdotool mousemove " + guiTest::screenPoint(*button, button->getLocalBounds().getCentre()) +
                       " click 1");
    });
    return 0;
}

inline const int screenTestModuleRegistered =
    registerTestModule("screentest", {{"later", runCommandLater},
                                      {"closeLater", closeLater},
                                      {"clickTableLater", clickTableLater},
                                      {"clickTabLater", clickTabLater}});

} // namespace luaGuiTest
