/*
 * Runs Lua scripts that create combo boxes and compares their printed output with the expected
 * text. One test covers how ids, selection and event follow from the properties, the other that a
 * callback writing to its own box settles.
 */
#include "lua/gui/LuaComboBox.h"

#include <gtest/gtest.h>

#include <utility>

#include "app/AppTestSupport.h"
#include "lua/gui/LuaWidgetTestSupport.h"

namespace luaComboBoxTest
{

using LuaComboBoxTest = appTest::StartedAppTest;

// Creates a box with the values, lets the message loop run, prints what the box shows, its
// "selectedIx" and the events it fired.
std::string createAndSettle(const std::string& values)
{
    // The event is posted, not fired inside create, so dispatchGuiEvents has to run before the
    // final print; the event line comes first in the output.
    return luaGuiTest::runGuiScript(R"(
        local c = gui.create({type = T.COMBO_BOX, )" + values + R"(,
                              callback = function(box, e) print('event', e, box.selectedIx) end})
        gui.dispatchGuiEvents(0)
        print(zizuza.widgettest.shown(c), c.selectedIx)
    )");
}

TEST_F(LuaComboBoxTest, ItemIdsArePositionsAndOnlyASelectionThatChangesFires)
{
    // The last number of each result is selectedIx, not an id: in the first case 'c' keeps id 3
    // beside the skipped empty text, so the ids are 1 3 and the property 3.
    const std::pair<const char*, const char*> cases[] = {
        {"items = {'a', '', 'c'}, selectedIx = 3", "event 13 3\n3 'c' ids 1 3 3"},
        // No item has the id: nothing is selected, as before, so nothing fires.
        {"items = {'a', '', 'c'}, selectedIx = 2", "0 '' ids 1 3 2"},
        {"items = {}, selectedIx = 1", "0 '' ids 1"},
        {"selectedIx = -1", "0 '' ids 1 2 3 -1"},
        {"selectedIx = 2", "event 13 2\n2 'item2 (index 2)' ids 1 2 3 2"},
    };
    for (const auto& [values, expected] : cases)
        EXPECT_EQ(createAndSettle(values), expected) << values;
}

TEST_F(LuaComboBoxTest, ACallbackThatSetsItsOwnBoxDoesNotLoop)
{
    // Three events are expected: id 1 at creation, the pick of 3 and the bound value 2. Each group
    // of three dispatch rounds gives a repeated event time to show up in count.
    EXPECT_EQ(luaGuiTest::runGuiScript(R"(
        local data = gui.createPropertyTable()
        local count = 0
        local c = gui.create({type = T.COMBO_BOX, items = {'x', 'y', 'z'}, selectedIx = 1,
                              callback = function(box, e)
                                count = count + 1
                                print('event', e, box.selectedIx, data.ix)
                                box.tooltip = 'seen ' .. count
                                box.selectedIx = box.selectedIx
                              end})
        gui.bind(c, 'selectedIx', data, 'ix')
        for _ = 1, 3 do gui.dispatchGuiEvents(0) end
        zizuza.widgettest.pick(c, 3)
        for _ = 1, 3 do gui.dispatchGuiEvents(0) end
        data.ix = 2
        for _ = 1, 3 do gui.dispatchGuiEvents(0) end
        print(count, zizuza.widgettest.shown(c), c.tooltip)
    )"),
              "event 13 1 1\nevent 13 3 3\nevent 13 2 2\n3 2 'y' ids 1 2 3 seen 3");
}

} // namespace luaComboBoxTest
