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

// The user works the widgets both windows hold, each in turn, every step with what shows that it
// took effect: x holds the widgets by name, happened(entry) tells whether a widget's event came,
// mouse is the list of the bitmap's mouse events; the screenshots are kept for a look.
const std::string widgetSteps = R"lua(
local function workTheWidgets(x, happened, mouse, shot, pickerShot)
  step(click(x.label, 0.5), clicked())
  step(click(x.button, 0.5), clicked(happened('button:0')))
  step(click(x.check, 0.1), clicked(happened('check:0')))
  step(click(x.editor, 0.5), clicked(function() return S.hasKeys(x.editor) end))
  step(keys('ctrl+a type new'), function() return x.editor.text == 'new' end)
  step(click(x.number, 0.5), clicked(function() return S.hasKeys(x.number) end))
  step(keys('ctrl+a type 42'), function() return S.editorText(x.number) == '42' end)
  step(keys('Return'), function() return x.number.value == 42 end)
  step(function() S.drag(x.slider, 0.5, 0.05, 0.7) end, clicked(happened('slider:13')))
  step(click(x.combo, 0.5), clicked(S.popup))
  step(keys('Down Return'), function() return x.combo.selectedIx == 2 end)
  step(click(x.bitmap, 0.5), clicked(function() return #mouse >= 2 end))
  step(click(x.bitmap, 0.5, 0.5, 4), clicked(function() return #mouse >= 3 end))
  screenshot(shot)
  -- A call-out closes by itself while the application seems to be in the background, as it can
  -- for a moment while the focus moves to it: a user who sees it go opens it again.
  step(click(x.swatch, 0.5), clicked(S.popup))
  step(click(x.swatch, 0.3, 0.3, 1, true), clicked(happened('swatch:13')), nil,
       function() return not S.popup() end, 1)
  screenshot(pickerShot)
  step(keys('Escape'), function() return not S.popup() end)
end
)lua";

// The steps are queued by workTheWidgets before the window exists, and run from the window's
// WINDOW_SHOW callback, when there is something on screen to click. The callback leaves its result
// in report, which is read after showWindow, so the steps must be over by the time that call
// returns. A step that misses its effect is counted in report.late, which the expected text wants
// empty.
TEST_F(LuaWidgetsOnScreenTest, TheUserWorksEveryWidget)
{
    const std::string shot = ::testing::TempDir() + "script_widgets.png";
    const std::string pickerShot = ::testing::TempDir() + "script_widgets_picker.png";
    // A picture left by an earlier run would satisfy the existence checks at the end even if this
    // run took none. When there is no such file, remove just fails, and its result is ignored.
    std::remove(shot.c_str());
    std::remove(pickerShot.c_str());
    // This text runs in one chunk after stepHelpers and widgetSteps, so it can call their local
    // functions; the raw string is closed and reopened to splice in the picture paths. The first
    // dispatchGuiEvents(0) delivers what creating the widgets left pending, and only then is seen
    // emptied. Without that order, an entry from the setup could make happened() report a click
    // that had not yet worked. Both note and happened refer to the same variable, so both use the
    // new list. The repeat filter compares with the last entry only: typing "new" leaves one
    // editor:13, but an event between two others would let the second in again.
    const std::string script = R"(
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
        local function happened(entry)
          return function()
            for _, e in ipairs(seen) do if e == entry then return true end end
            return false
          end
        end
        workTheWidgets({label = label, button = button, check = check, editor = editor, number = number,
                        slider = slider, combo = combo, bitmap = bitmap, swatch = swatch}, happened, mouse,
                       ')" + shot + R"(', ')" + pickerShot + R"(')
        local report
        local w = gui.create({type = T.WINDOW, text = 'Widgets', width = group.width, height = group.height,
                              children = {group}, callback = function(window, event)
            if event == E.WINDOW_SHOW then report = S.runSteps(window, steps) end
        end})
        gui.showWindow(w)
        print('late steps', #report.late, table.concat(report.late, ' '))
        print(table.concat(seen, ' '))
        print(table.concat(mouse, ' '))
        local c = swatch.colour
        print(check.checked, editor.text, number.value, slider.value > 10, combo.selectedIx,
              c[1] ~= 0 or c[2] ~= 128 or c[3] ~= 255, c[4])
    )";
    // The events stand in the order of the steps; the label's click adds none. The bitmap's 2 and
    // 7 are the press and release of the first click, and 8+wheel comes from mouse button 4, which
    // X11 uses for scrolling up. The check box starts checked, so one click makes it false, and
    // Down then Return moves the combo box from item 1 to 2. The slider and the colour are only
    // compared with their starting values, which leaves the exact spot of the drag and of the pick
    // open; alpha has to stay 255. The space after "late steps 0" is the empty list of late steps.
    EXPECT_EQ(luaGuiTest::runGuiScript(luaGuiTest::stepHelpers + widgetSteps + script),
              "late steps 0 \n"
              "button:0 check:0 editor:13 number:13 slider:13 combo:13 swatch:13\n"
              "2 7 8+wheel\n"
              "false new 42 true 2 true 255");
    // The printed text says nothing about the pictures, so they are checked on disk; a failure
    // prints the path that was expected.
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
    // The pictures are taken at three moments: after the bitmap's wheel step with no call-out
    // open, with the colour picker open, and after the switch to the second tab. Their names
    // differ from those of the test above, so neither test overwrites the other's pictures.
    const std::string shot = ::testing::TempDir() + "script_every_kind.png";
    const std::string pickerShot = ::testing::TempDir() + "script_every_kind_picker.png";
    const std::string tabShot = ::testing::TempDir() + "script_every_kind_tab.png";
    for (const std::string& file : {shot, pickerShot, tabShot})
        std::remove(file.c_str());
    // Here happened() looks in counts, which records each event noted, while seen holds the
    // shortened list for printing. The table has its own callback, which make keeps, and it adds
    // to rows without dropping repeats, so that rowEvents(2) can wait for the second header click.
    // Binding and the assignments to bound come before the reset of seen, counts and boundKeys, so
    // only what the user does is reported afterwards. The tab switch is the last step because it
    // hides the page with the table and the bitmap, which the steps before it have to click.
    const std::string script = R"(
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

        local function happened(entry) return function() return counts[entry] ~= nil end end
        local function rowEvents(n) return function() return #rows >= n end end
        workTheWidgets({label = label, button = button, check = check, editor = editor, number = number,
                        slider = slider, combo = combo, bitmap = bitmap, swatch = swatch}, happened, mouse,
                       ')" + shot + R"(', ')" + pickerShot + R"(')
        -- Two clicks on one header column sort both ways; they stay apart, as two clicks.
        step(function() S.clickTable(tb, 0) end, clicked(rowEvents(1)))
        step(function() S.clickTable(tb, 0) end, clicked(rowEvents(2)))
        step(function() S.clickTable(tb, 3) end, clicked(rowEvents(3)))
        step(function() S.clickTab(tabs, 2) end, clicked(function() return tabs.currentTab == 2 end))
        screenshot(')" + tabShot + R"(')
        local report
        local w = gui.create({type = T.WINDOW, text = 'Every kind', width = outer.width, height = outer.height,
                              children = {outer}, callback = function(window, event)
                                if event == E.WINDOW_SHOW then report = S.runSteps(window, steps) end
                              end})
        local kinds, count = {}, 0
        for _, c in ipairs({w, widgets, tabs, stack, button, check, label, number, slider, progress, combo, editor,
                            swatch, bitmap, tb}) do
          if not kinds[c.type] then kinds[c.type], count = true, count + 1 end
        end
        print('kinds', count)
        gui.showWindow(w)
        print('late steps', #report.late, table.concat(report.late, ' '))
        print(table.concat(seen, ' '))
        print(table.concat(rows, ' '))
        print(table.concat(mouse, ' '))
        local c = swatch.colour
        print(check.checked, editor.text, number.value, slider.value > 25, combo.selectedIx, tb.selectedRow,
              tabs.currentTab, c[1] ~= 0 or c[2] ~= 128 or c[3] ~= 255, c[4])
        print(bound.checked, bound.text, bound.level == slider.value, bound.done, table.concat(boundKeys, ' '))
    )";
    // Binding first copies the widgets' values into the table; 0.4 comes back as 0.40000000596046
    // because it was stored as a float, while 0.75 is exact. The first header click sorts numbers
    // by value, 9 before 10, then the word, then the blank cell; the second reverses this. Each
    // row keeps its name beside its value, and reading items gives the sorted order. Event 10 is
    // the sort, with no row selected (-1), and 11 the click that selects row 3. 2@100,30 is a
    // press in the middle of the 200 by 60 bitmap. The bound keys follow the steps; "done" is
    // absent because no step changes the progress bar.
    EXPECT_EQ(luaGuiTest::runGuiScript(luaGuiTest::stepHelpers + widgetSteps + script),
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
