// The widgets on a real screen, worked by xdotool as a user would.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lua/gui/LuaGuiTestSupport.h"
#include "lua/gui/LuaWidgetTestSupport.h"
#include "ui/GuiTestSupport.h"

namespace luaWidgetsOnScreenTest
{

// The JUCE side a point is taken on: a slider's track, a swatch's picker when asked.
juce::Component* sideOf(lua_State* L, bool picker)
{
    juce::Component* side = luaCheckComponent(L, 3)->component();
    if (auto* slider = dynamic_cast<LuaSlider*>(side))
        side = &slider->getSlider();
    if (picker)
        side = &luaGuiTest::checkComponentAs<LuaColourSwatch>(L, 3)->getPicker();
    return side;
}

// screentest.later(ms, command [, c, fx, fy [, fx2, picker]]): the shell command run from the
// message loop after the delay. With a component, "@" in the command becomes the screen point at
// the fractions of its width and height, and "&" the point at (fx2, fy), both taken when the
// command runs, so the window's final place counts.
int runCommandLater(lua_State* L)
{
    const int delay = int(luaL_checkinteger(L, 1));
    const std::string command = luaL_checkstring(L, 2);
    juce::Component::SafePointer<juce::Component> side(lua_gettop(L) >= 3 ? sideOf(L, lua_toboolean(L, 7)) : nullptr);
    const float fx = float(luaL_optnumber(L, 4, 0.5)), fy = float(luaL_optnumber(L, 5, 0.5));
    const float fx2 = float(luaL_optnumber(L, 6, fx));
    juce::Timer::callAfterDelay(delay, [command, side, fx, fy, fx2] {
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
        std::system((line + " >/dev/null 2>&1").c_str());
    });
    return 0;
}

// screentest.closeLater(ms, window): the window's wait ends after the delay, whatever has the
// keyboard focus by then.
int closeLater(lua_State* L)
{
    const int delay = int(luaL_checkinteger(L, 1));
    juce::Component::SafePointer<juce::Component> window(luaCheckComponent(L, 2)->component());
    juce::Timer::callAfterDelay(delay, [window] {
        if (window != nullptr)
            window->exitModalState(0);
    });
    return 0;
}

const int screenTestModuleRegistered = luaGuiTest::registerTestModule(
    "screentest", {{"later", runCommandLater}, {"closeLater", closeLater}});

using LuaWidgetsOnScreenTest = guiTest::GuiAppTest;

TEST_F(LuaWidgetsOnScreenTest, TheUserWorksEveryWidget)
{
    const std::string shot = ::testing::TempDir() + "script_widgets.png";
    const std::string pickerShot = ::testing::TempDir() + "script_widgets_picker.png";
    std::remove(shot.c_str());
    std::remove(pickerShot.c_str());
    const std::string script = R"(
        local S = zizuza.screentest
        local seen = {}
        -- Repeats of one event (a drag, each typed key) count once.
        local function note(c, e)
          local entry = c.name .. ':' .. e
          if seen[#seen] ~= entry then seen[#seen + 1] = entry end
        end
        local function make(props) props.callback = note; return gui.create(props) end
        local button = make({type = T.BUTTON, name = 'button', text = 'Press', width = 120, height = 24})
        local check = make({type = T.CHECK_BOX, name = 'check', text = 'Check me', width = 120, height = 24})
        local label = make({type = T.LABEL, text = 'A label', textColour = {255, 200, 0, 255}, width = 120})
        local number = make({type = T.NUMERIC_BOX, name = 'number', value = 3, width = 120, height = 24})
        local slider = make({type = T.SLIDER, name = 'slider', value = 10, width = 240, height = 24})
        local progress = make({type = T.PROGRESS_BAR, text = 'Working', progress = 0.4, width = 240})
        local combo = make({type = T.COMBO_BOX, name = 'combo', items = {'one', 'two', 'three'}, selectedIx = 1,
                            width = 120, height = 24})
        local editor = make({type = T.TEXT_EDITOR, name = 'editor', text = 'old', width = 240, height = 24})
        local swatch = make({type = T.COLOUR_SWATCH, name = 'swatch', colour = {0, 128, 255, 255}, width = 60,
                             height = 24})
        local mouse = {}
        local bitmap = gui.create({type = T.BITMAP, width = 80, height = 60, backgroundColour = {0, 160, 0, 255},
                                   mouseCallback = function(c, e, x, y, dx, dy)
                                     if e == E.MOUSE_DOWN or e == E.MOUSE_UP or e == E.MOUSE_WHEEL_MOVE then
                                       mouse[#mouse + 1] = e .. (dy ~= 0 and '+wheel' or '')
                                     end
                                   end})
        local group = gui.create({type = T.GROUP, text = 'Widgets', rows = 5, cols = 2, padding = {4},
                                  children = {button, check, label, number, slider, progress, combo, editor,
                                              swatch, bitmap}})
        gui.dispatchGuiEvents(0)
        seen = {}
        local steps = {}
        local function step(...) steps[#steps + 1] = {...} end
        local function click(c, fx) step('xdotool mousemove @ click 1', c, fx or 0.5, 0.5) end
        local w = gui.create({type = T.WINDOW, text = 'Widgets', width = group.width, height = group.height,
                              children = {group}, callback = function(window, event)
            if event ~= E.WINDOW_SHOW then return end
            click(label)
            click(button)
            click(check, 0.1)
            click(editor)
            step('xdotool key ctrl+a type new')
            click(number)
            step('xdotool key ctrl+a type 42')
            step('xdotool key Return')
            step('xdotool mousemove @ mousedown 1 mousemove & mouseup 1', slider, 0.05, 0.5, 0.7)
            click(combo)
            step('xdotool key Down Return')
            click(bitmap)
            step('xdotool mousemove @ click 4', bitmap, 0.5, 0.5)
            step('import -window root )" + shot + R"(')
            click(swatch)
            step('xdotool mousemove @ click 1', swatch, 0.3, 0.3, 0.3, true)
            step('import -window root )" + pickerShot + R"(')
            step('xdotool key Escape')
            for i, args in ipairs(steps) do S.later(700 * i, unpack(args)) end
            S.closeLater(700 * (#steps + 1), window)
        end})
        gui.showWindow(w)
        print(table.concat(seen, ' '))
        print(table.concat(mouse, ' '))
        local c = swatch.colour
        print(check.checked, editor.text, number.value, slider.value > 10, combo.selectedIx,
              c[1] ~= 0 or c[2] ~= 128 or c[3] ~= 255, c[4])
    )";
    EXPECT_EQ(luaGuiTest::runGuiScript(script),
              "button:0 check:0 editor:13 number:13 slider:13 combo:13 swatch:13\n"
              "2 7 8+wheel\n"
              "false new 42 true 2 true 255");
    EXPECT_TRUE(juce::File(shot).existsAsFile()) << shot;
    EXPECT_TRUE(juce::File(pickerShot).existsAsFile()) << pickerShot;
}

} // namespace luaWidgetsOnScreenTest
