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

// One window of every kind: a bordered group of widgets, tabs whose first page holds the table and
// the bitmap, and a panel stack with the colour swatch and a progress bar. The user works each
// widget in turn, each step once the last one has shown its effect (a loaded display delivers
// late); the events, the properties read back and the bound table follow. The screenshots are
// kept for a look.
TEST_F(LuaWidgetsOnScreenTest, OneWindowHoldsEveryKind)
{
    const std::string shot = ::testing::TempDir() + "script_every_kind.png";
    const std::string pickerShot = ::testing::TempDir() + "script_every_kind_picker.png";
    const std::string tabShot = ::testing::TempDir() + "script_every_kind_tab.png";
    for (const std::string& file : {shot, pickerShot, tabShot})
        std::remove(file.c_str());
    const std::string script = R"(
        local S = zizuza.screentest
        local seen, counts, rows, mouse, boundKeys = {}, {}, {}, {}, {}
        -- Repeats of one entry (a drag, each typed key) count once.
        local function add(list, entry) if list[#list] ~= entry then list[#list + 1] = entry end end
        local function note(c, e)
          local entry = c.name .. ':' .. e
          counts[entry] = (counts[entry] or 0) + 1
          add(seen, entry)
        end
        local function make(props) props.callback = props.callback or note; return gui.create(props) end

        local button = make({type = T.BUTTON, name = 'button', text = 'Press', width = 120, height = 24})
        local check = make({type = T.CHECK_BOX, name = 'check', text = 'Check me', width = 120, height = 24})
        local number = make({type = T.NUMERIC_BOX, name = 'number', value = 3, width = 120, height = 24})
        local combo = make({type = T.COMBO_BOX, name = 'combo', items = {'one', 'two', 'three'}, selectedIx = 1,
                            width = 120, height = 24})
        local slider = make({type = T.SLIDER, name = 'slider', value = 10, width = 240, height = 24})
        local editor = make({type = T.TEXT_EDITOR, name = 'editor', text = 'old', width = 240, height = 24})
        local label = make({type = T.LABEL, text = 'A label', textColour = {255, 200, 0, 255}, width = 120})
        local progress = make({type = T.PROGRESS_BAR, text = 'Working', progress = 0.4, width = 240})
        local widgets = make({type = T.GROUP, text = 'Widgets', rows = 4, cols = 2, padding = {4},
                              children = {button, check, number, combo, slider, editor, label, progress}})

        local tb = make({type = T.TABLE, header = {'Value', 'Name'}, widths = {80, 120}, height = 110,
                         items = {'10', 'ten', '9', 'nine', 'word', 'a word', '', 'nothing'},
                         callback = function(c, e)
                           rows[#rows + 1] = e .. ':' .. c.selectedRow .. ':' .. table.concat(c.items, '|')
                         end})
        local bitmap = make({type = T.BITMAP, width = 200, height = 60, backgroundColour = {0, 160, 0, 255},
                             mouseCallback = function(c, e, x, y, dx, dy)
                               if e == E.MOUSE_DOWN then add(mouse, e .. '@' .. x .. ',' .. y)
                               elseif e == E.MOUSE_UP then add(mouse, e)
                               elseif e == E.MOUSE_WHEEL_MOVE then add(mouse, e .. (dy ~= 0 and '+wheel' or '')) end
                             end})
        local data = make({type = T.GROUP, text = 'Data', rows = 2, cols = 1, children = {tb, bitmap}})
        local notes = make({type = T.GROUP, text = 'Notes', rows = 1, cols = 1,
                            children = {make({type = T.LABEL, text = 'The second page'})}})
        local tabs = make({type = T.TABS, name = 'tabs', header = {'Data', 'Notes'}, children = {data, notes}})

        local swatch = make({type = T.COLOUR_SWATCH, name = 'swatch', colour = {0, 128, 255, 255}, width = 60,
                             height = 24})
        local busy = make({type = T.PROGRESS_BAR, progress = -1, width = 120})
        local stack = make({type = T.PANEL_STACK, height = 200, captions = {'Colour', 'Progress'}, open = {true, true},
                            children = {make({type = T.GROUP, border = false, rows = 1, cols = 1, children = {swatch}}),
                                        make({type = T.GROUP, border = false, rows = 1, cols = 1, children = {busy}})}})
        local outer = make({type = T.GROUP, border = false, rows = 1, cols = 3, padding = {6},
                            children = {widgets, tabs, stack}})

        -- Bound both ways: the table's values set the widgets, the user's changes the table.
        local bound = gui.createPropertyTable()
        local function onBound(key) add(boundKeys, key) end
        gui.bind(check, 'checked', bound, 'checked', onBound)
        gui.bind(slider, 'value', bound, 'level', onBound)
        gui.bind(editor, 'text', bound, 'text', onBound)
        gui.bind(progress, 'progress', bound, 'done', onBound)
        print(bound.checked, bound.level, bound.text, bound.done)
        bound.level = 25
        bound.text = 'from the table'
        bound.done = 0.75
        print(slider.value, editor.text, progress.progress)
        gui.dispatchGuiEvents(0)
        seen, counts, boundKeys = {}, {}, {}

        -- The user's steps: an action, and what shows that it took effect (none: a pause).
        local steps = {}
        local function step(action, done) steps[#steps + 1] = {action = action, done = done} end
        local function shell(...) local args = {...}; return function() S.later(0, unpack(args)) end end
        local function click(c, fx) return shell('xdotool mousemove @ click 1', c, fx or 0.5, 0.5) end
        local function happened(entry) return function() return counts[entry] ~= nil end end
        local function rowEvents(n) return function() return #rows >= n end end
        step(click(label))
        step(click(button), happened('button:0'))
        step(click(check, 0.1), happened('check:0'))
        step(click(editor))
        step(shell('xdotool key ctrl+a type new'), function() return editor.text == 'new' end)
        step(click(number))
        step(shell('xdotool key ctrl+a type 42'))
        step(shell('xdotool key Return'), function() return number.value == 42 end)
        step(shell('xdotool mousemove @ mousedown 1 mousemove & mouseup 1', slider, 0.05, 0.5, 0.7),
             happened('slider:13'))
        step(click(combo))
        step(shell('xdotool key Down Return'), function() return combo.selectedIx == 2 end)
        step(function() S.clickTableLater(tb, 0, 0) end, rowEvents(1))
        step(function() S.clickTableLater(tb, 0, 0) end, rowEvents(2))
        step(function() S.clickTableLater(tb, 0, 3) end, rowEvents(3))
        step(click(bitmap), function() return #mouse >= 2 end)
        step(shell('xdotool mousemove @ click 4', bitmap, 0.5, 0.5), function() return #mouse >= 3 end)
        step(shell('import -window root )" + shot + R"('))
        step(click(swatch))
        step(shell('xdotool mousemove @ click 1', swatch, 0.3, 0.3, 0.3, true), happened('swatch:13'))
        step(shell('import -window root )" + pickerShot + R"('))
        step(shell('xdotool key Escape'))
        step(function() S.clickTabLater(tabs, 0, 2) end, function() return tabs.currentTab == 2 end)
        step(shell('import -window root )" + tabShot + R"('))

        -- Each step waits for the last one's effect (20 seconds at most), then a moment more for the
        -- display to settle. A failing runner closes the window at once.
        local w, runner
        local index, actedAt, settledFrom, late = 0, 0, nil, {}
        local function advance()
          local now = zizuza.util.getCurrentMillis()
          local current = steps[index]
          if current and not settledFrom then
            if current.done and not current.done() and now - actedAt < 20000 then return end
            if current.done and not current.done() then late[#late + 1] = index end
            settledFrom = now
          end
          if current and now - settledFrom < 700 then return end
          index, settledFrom = index + 1, nil
          if not steps[index] then
            runner:stop()
            gui.closeWindow(w)
            return
          end
          actedAt = now
          steps[index].action()
        end
        runner = zizuza.timer.create(nil, function()
          local ok, message = pcall(advance)
          if not ok then
            late[#late + 1] = message
            runner:stop()
            gui.closeWindow(w)
          end
        end)
        w = gui.create({type = T.WINDOW, text = 'Every kind', width = outer.width, height = outer.height,
                        children = {outer}, callback = function(window, event)
                          if event == E.WINDOW_SHOW then runner:start(0.1) end
                        end})
        local kinds, count = {}, 0
        for _, c in ipairs({w, widgets, tabs, stack, button, check, label, number, slider, progress, combo, editor,
                            swatch, bitmap, tb}) do
          if not kinds[c.type] then kinds[c.type], count = true, count + 1 end
        end
        print('kinds', count)
        gui.showWindow(w)
        print('late steps', #late, table.concat(late, ' '))
        print(table.concat(seen, ' '))
        print(table.concat(rows, ' '))
        print(table.concat(mouse, ' '))
        local c = swatch.colour
        print(check.checked, editor.text, number.value, slider.value > 25, combo.selectedIx, tb.selectedRow,
              tabs.currentTab, c[1] ~= 0 or c[2] ~= 128 or c[3] ~= 255, c[4])
        print(bound.checked, bound.text, bound.level == slider.value, bound.done, table.concat(boundKeys, ' '))
    )";
    EXPECT_EQ(luaGuiTest::runGuiScript(script),
              "true 10 old 0.40000000596046\n"
              "25 from the table 0.75\n"
              "kinds 15\n"
              "late steps 0 \n"
              "button:0 check:0 editor:13 number:13 slider:13 combo:13 swatch:13 tabs:9\n"
              "10:-1:9|nine|10|ten|word|a word||nothing 10:-1:|nothing|word|a word|10|ten|9|nine "
              "11:3:|nothing|word|a word|10|ten|9|nine\n"
              "2@100,30 7 8+wheel\n"
              "false new 42 true 2 3 2 true 255\n"
              "false new true 0.75 checked text level");
    for (const std::string& file : {shot, pickerShot, tabShot})
        EXPECT_TRUE(juce::File(file).existsAsFile()) << file;
}

} // namespace luaWidgetsOnScreenTest
