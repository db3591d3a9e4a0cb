#pragma once
// Test support for script components: a run with the gui prelude, test modules that reach the
// JUCE side of components, the check of a component's class, and the module "screentest" that
// acts on a script window on the screen as a user would, from the message loop while the script
// waits: pointer gestures that wait for their own arrival, keys, screenshots, the conditions that
// show an input took effect, and the step runner that goes on only once each step took effect.

#include <lua.hpp>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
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

// The last gesture a script started.
inline std::weak_ptr<guiTest::PointerGesture>& lastGesture()
{
    static std::weak_ptr<guiTest::PointerGesture> gesture;
    return gesture;
}

// The JUCE side a point is taken on: a slider's track, a swatch's picker when asked.
inline juce::Component* screenSideOf(lua_State* L, int index, bool picker)
{
    juce::Component* side = luaCheckComponent(L, index)->component();
    if (auto* slider = dynamic_cast<LuaSlider*>(side))
        side = &slider->getSlider();
    if (picker)
        side = &checkComponentAs<LuaColourSwatch>(L, index)->getPicker();
    return side;
}

inline juce::Point<int> pointAt(const juce::Component& side, double fx, double fy)
{
    return {int(fx * side.getWidth()), int(fy * side.getHeight())};
}

// Starts the gesture; what it did is screentest.arrived()'s to tell.
inline void startGestureFromScript(std::shared_ptr<guiTest::PointerGesture> gesture)
{
    lastGesture() = gesture;
    guiTest::startGesture(std::move(gesture));
}

// screentest.click(c, fx, fy [, button [, picker]]): a click at the fractions of the component's
// width and height (of a slider's track; of a swatch's open picker with picker true), as a user
// clicks: the pointer moves there first, and the click follows once the window has seen it.
inline int click(lua_State* L)
{
    juce::Component* side = screenSideOf(L, 1, lua_toboolean(L, 5));
    auto gesture = std::make_shared<guiTest::PointerGesture>(*side);
    gesture->click(pointAt(*side, luaL_checknumber(L, 2), luaL_checknumber(L, 3)), int(luaL_optinteger(L, 4, 1)));
    startGestureFromScript(std::move(gesture));
    return 0;
}

// screentest.drag(c, fy, fx, fx2): the button pressed at (fx, fy), the pointer moved to (fx2, fy)
// and the button released there.
inline int drag(lua_State* L)
{
    juce::Component* side = screenSideOf(L, 1, false);
    const double fy = luaL_checknumber(L, 2);
    auto gesture = std::make_shared<guiTest::PointerGesture>(*side);
    gesture->move(pointAt(*side, luaL_checknumber(L, 3), fy))
        .press()
        .move(pointAt(*side, luaL_checknumber(L, 4), fy))
        .release();
    startGestureFromScript(std::move(gesture));
    return 0;
}

// screentest.clickTable(table, row): a click at the centre of the first header column (row 0) or
// of a row's first cell (row from 1).
inline int clickTable(lua_State* L)
{
    auto* table = checkComponentAs<LuaTable>(L, 1);
    const int row = int(luaL_checkinteger(L, 2));
    juce::Component& side = row == 0 ? static_cast<juce::Component&>(table->getHeader()) : *table;
    const juce::Rectangle<int> area =
        row == 0 ? table->getHeader().getColumnPosition(0) : table->getCellPosition(1, row - 1, true);
    auto gesture = std::make_shared<guiTest::PointerGesture>(side);
    gesture->click(area.getCentre());
    startGestureFromScript(std::move(gesture));
    return 0;
}

// screentest.clickTab(tabs, index): a click on the tab's button (index from 1).
inline int clickTab(lua_State* L)
{
    auto* tabs = checkComponentAs<LuaTabs>(L, 1);
    juce::TabBarButton* button = tabs->getTabbedButtonBar().getTabButton(int(luaL_checkinteger(L, 2)) - 1);
    if (button == nullptr)
        luaL_error(L, "no such tab");
    auto gesture = std::make_shared<guiTest::PointerGesture>(*button);
    gesture->click(button->getLocalBounds().getCentre());
    startGestureFromScript(std::move(gesture));
    return 0;
}

// screentest.arrived(): whether every action of the last gesture has reached its window; an
// error, naming the action, when one did not in time.
inline int arrived(lua_State* L)
{
    const std::shared_ptr<guiTest::PointerGesture> gesture = lastGesture().lock();
    if (gesture == nullptr)
        luaL_error(L, "no gesture");
    if (!gesture->failureText().empty())
        luaL_error(L, "%s", gesture->failureText().c_str());
    lua_pushboolean(L, gesture->arrived());
    return 1;
}

// screentest.abandon(): gives the last gesture up, when what it aimed at went away and the user
// starts over.
inline int abandon(lua_State*)
{
    if (const std::shared_ptr<guiTest::PointerGesture> gesture = lastGesture().lock())
        gesture->abandon();
    lastGesture().reset();
    return 0;
}

// screentest.shell(command): runs the command (xdotool keys, a screenshot) and returns once it
// has ended.
inline int shell(lua_State* L)
{
    const std::string command = luaL_checkstring(L, 1);
    std::system((command + " >/dev/null 2>&1").c_str());
    return 0;
}

// screentest.hasKeys(c): the application's windows have the keyboard and the component (or one of
// its children) has the focus, or is the window in front that takes the keys nobody else does:
// typed keys reach it. For a window, the window manager has made it the active one too.
inline int hasKeys(lua_State* L)
{
    juce::Component* side = luaCheckComponent(L, 1)->component();
    const bool window = side->isOnDesktop();
    lua_pushboolean(L, guiTest::applicationHasKeys() && (!window || guiTest::windowIsActive(*side)) &&
                           (side->hasKeyboardFocus(true) || side == juce::Component::getCurrentlyModalComponent()));
    return 1;
}

// screentest.showing(c): the component is on the screen.
inline int showing(lua_State* L)
{
    lua_pushboolean(L, luaCheckComponent(L, 1)->component()->isShowing());
    return 1;
}

// screentest.popup(): a pop-up (a menu, a call-out box) is on the screen, in front of every window.
inline int popup(lua_State* L)
{
    juce::Component* modal = juce::Component::getCurrentlyModalComponent();
    lua_pushboolean(L, modal != nullptr && modal->isShowing() && dynamic_cast<juce::TopLevelWindow*>(modal) == nullptr);
    return 1;
}

// screentest.editorText(c): the text in the label's (a numeric box's) open editor, '' without one.
inline int editorText(lua_State* L)
{
    auto* label = dynamic_cast<juce::Label*>(luaCheckComponent(L, 1)->component());
    juce::TextEditor* editor = label != nullptr ? label->getCurrentTextEditor() : nullptr;
    lua_pushstring(L, editor != nullptr ? editor->getText().toRawUTF8() : "");
    return 1;
}

// The runner of screentest.runSteps: steps is a list of {action = function, done = function
// [, settle = ms] [, lost = function, redo = n]}. The first action runs once the window has the
// keys, each further one once the step before is done: when its condition holds. A step not done
// within the bound ends the run. settle is a pause before the action, to let the display paint
// before a screenshot. lost tells that the step's input can no longer arrive, as a user would see
// it (the pop-up it aimed at closed by itself): the user starts over from n steps back, at most
// three times a step. When the steps are done, or the run ended, the window closes; the report's
// list late names what went wrong, its list redone the steps that were started over.
inline const char* const stepRunnerSource = R"lua(
local window, steps, bound = ...
local S, gui, util = zizuza.screentest, zizuza.gui, zizuza.util
for i, step in ipairs(steps) do
  if type(step.action) ~= 'function' or type(step.done) ~= 'function' then
    error('step ' .. i .. ' needs an action and a condition that shows it took effect', 0)
  end
end
steps[0] = {done = function() return S.hasKeys(window) end}
local report = {late = {}, redone = {}}
local index, actedAt, actAt = 0, util.getCurrentMillis(), nil
local redoneAt = {}
local runner
local function stop(message)
  if message then report.late[#report.late + 1] = message end
  runner:stop()
  if S.showing(window) then gui.closeWindow(window) end
end
local function advance()
  local now = util.getCurrentMillis()
  if not S.showing(window) then return stop('the window closed at step ' .. index) end
  if actAt == nil then
    local current = steps[index]
    if current.done() then
      index = index + 1
      if not steps[index] then return stop() end
      actAt = now + (steps[index].settle or 0)
    elseif current.lost and (redoneAt[index] or 0) < 3 and current.lost() then
      redoneAt[index] = (redoneAt[index] or 0) + 1
      report.redone[#report.redone + 1] = index
      S.abandon()
      index = index - (current.redo or 0)
      actAt = now
    else
      if now - actedAt > bound then stop('step ' .. index .. ' not done within ' .. bound / 1000 .. ' s') end
      return
    end
  end
  if now < actAt then return end
  actAt, actedAt = nil, now
  steps[index].action()
end
runner = zizuza.timer.create(nil, function()
  local ok, message = pcall(advance)
  if not ok then stop('step ' .. index .. ': ' .. tostring(message)) end
end)
runner:start(0.02)
return report
)lua";

// screentest.runSteps(window, steps): starts the steps on the shown window (from its show event)
// and returns the report.
inline int runSteps(lua_State* L)
{
    luaCheckComponent(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    if (luaL_loadbuffer(L, stepRunnerSource, std::strlen(stepRunnerSource), "step runner") != 0)
        return lua_error(L);
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushinteger(L, 2 * guiTest::displayWait);
    lua_call(L, 3, 1);
    return 1;
}

// Lua helpers for the step runner, to put before a script: S (the module screentest), steps (the
// list for screentest.runSteps) and step(action, done [, settle [, lost, redo]]), which adds one;
// the actions click(c, fx [, fy [, button [, picker]]]) (as screentest.click, fy 0.5 when not
// given) and keys(names) (xdotool key names, or a longer xdotool command line); clicked([condition]),
// a condition that holds once the last click arrived and the condition holds; screenshot(path), a
// step of its own after a short pause.
inline const std::string stepHelpers = R"lua(
local S = zizuza.screentest
local steps = {}
local function step(action, done, settle, lost, redo)
  steps[#steps + 1] = {action = action, done = done, settle = settle, lost = lost, redo = redo}
end
local function click(c, fx, fy, ...)
  local args = {...}
  return function() S.click(c, fx, fy or 0.5, unpack(args)) end
end
local function keys(names) return function() S.shell('xdotool key ' .. names) end end
local function clicked(condition) return function() return S.arrived() and (not condition or condition()) end end
local function screenshot(path)
  step(function() S.shell("import -window root '" .. path .. "'") end, function() return zizuza.file.exists(path) end,
       300)
end
)lua";

inline const int screenTestModuleRegistered = registerTestModule(
    "screentest", {{"click", click},           {"drag", drag},         {"clickTable", clickTable},
                   {"clickTab", clickTab},     {"arrived", arrived},   {"shell", shell},
                   {"hasKeys", hasKeys},       {"showing", showing},   {"popup", popup},
                   {"editorText", editorText}, {"runSteps", runSteps}, {"abandon", abandon}});

} // namespace luaGuiTest
