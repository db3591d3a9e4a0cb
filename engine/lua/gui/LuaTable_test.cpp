/*
 * Tests the table at three levels: the cell order as a plain function, the effect of properties
 * and sorting through scripts, and real clicks in a shown window. Two native functions, registered
 * as a script module, let scripts request a sort and read back what the toolkit table shows. Most
 * checks compare the script's whole printed output with one expected text, so the order of the
 * printed lines matters too.
 */
#include "lua/gui/LuaTable.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lua/gui/LuaGuiTestSupport.h"
#include "ui/GuiTestSupport.h"

namespace luaTableTest
{

// Fetches the model of the table passed as first argument. A table whose properties were refused
// may have none; that becomes a Lua error, which a script can catch with pcall.
LuaTableModel* modelOf(lua_State* L)
{
    auto* model = dynamic_cast<LuaTableModel*>(luaGuiTest::checkComponentAs<LuaTable>(L, 1)->getModel());
    if (model == nullptr)
        luaL_error(L, "the table has no model");
    return model;
}

// The toolkit's request to sort by a column, as a click on its header makes it.
int sortTable(lua_State* L)
{
    // The arguments after the table are the column id, counted from 1, and whether to sort
    // ascending.
    modelOf(L)->sortOrderChanged(int(luaL_checkinteger(L, 2)), lua_toboolean(L, 3) != 0);
    return 0;
}

// The row count, the header's height, its column titles and the selected row (from 0).
int tableShown(lua_State* L)
{
    auto* table = luaGuiTest::checkComponentAs<LuaTable>(L, 1);
    juce::StringArray titles;
    // Walks the columns by their place in the header, hidden ones included, and looks up each
    // title by the id found there.
    for (int i = 0; i < table->getHeader().getNumColumns(false); ++i)
        titles.add(table->getHeader().getColumnName(table->getHeader().getColumnIdOfIndex(i, false)));
    // Without a model the list box reports 0 rows.
    lua_pushinteger(L, table->getNumRows());
    lua_pushinteger(L, table->getHeader().getHeight());
    lua_pushstring(L, titles.joinIntoString(",").toRawUTF8());
    lua_pushinteger(L, table->getSelectedRow());
    return 4;
}

// Registered during static initialisation, so that the module exists before a script asks for it.
const int tableTestModuleRegistered = luaGuiTest::registerTestModule(
    "tabletest",
    {{"sort", sortTable}, {"shown", tableShown}});

std::string runTableScript(const std::string& text)
{
    // Each script gets a short name for the module and a function that joins cells with bars. An
    // empty cell then shows as nothing between two bars, or after the last one.
    return luaGuiTest::runGuiScript("local t = zizuza.tabletest\n"
                                    "local function cells(list) return table.concat(list, '|') end\n" +
                                    text);
}

TEST(LuaTableCellOrder, IsAStrictWeakOrderWithNumbersFirstAndTheEmptyTextLast)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool less;
    };
    // "9" before "10" shows comparison by value, since byte order would reverse them. "12e" does
    // not parse, so it follows the number 9 and precedes "abc" by its first byte. "NaN" precedes
    // "nan" because capitals have the lower byte values. " 1" is text because of its space and so
    // comes after 1, and "inf" is a number above 1e308.
    const Case cases[] = {
        {"9", "10", true},      {"10", "9", false},    {"-1.5", "2", true},   {"1e3", "999", false},
        {"12e", "9", false},    {"12e", "abc", true},  {"word", "", true},    {"", "word", false},
        {"10", "word", true},   {"word", "10", false}, {"ab", "abc", true},   {"nan", "1", false},
        {"1", "nan", true},     {"nan", "NaN", false}, {"NaN", "nan", true},  {"", "", false},
        {" 1", "1", false},     {"inf", "1e308", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LuaTableModel::cellLess(c.a, c.b), c.less) << '"' << c.a << "\" < \"" << c.b << '"';

    // Equivalence (neither less) must be transitive and the order irreflexive for std::sort.
    const std::vector<std::string> cells = {"nan", "NaN", "-nan", "1", "1.0", "", "b", "a", "inf", "1e", "2"};
    // Neither is less than the other. "1" and "1.0" are such a pair, with different texts but the
    // same value.
    const auto equivalent = [](const std::string& x, const std::string& y) {
        return !LuaTableModel::cellLess(x, y) && !LuaTableModel::cellLess(y, x);
    };
    // The loops try all triples of the 11 cells, 11 * 11 * 11 = 1331 of them.
    for (const std::string& x : cells)
    {
        // A cell less than itself would let std::sort run past the ends of its range.
        EXPECT_FALSE(LuaTableModel::cellLess(x, x)) << x;
        for (const std::string& y : cells)
            for (const std::string& z : cells)
            {
                if (LuaTableModel::cellLess(x, y) && LuaTableModel::cellLess(y, z))
                {
                    EXPECT_TRUE(LuaTableModel::cellLess(x, z)) << x << " " << y << " " << z;
                }
                // If "nan" were read as a number it would be equivalent to both "1" and "2", which
                // are not equivalent to each other, and this check would fail.
                if (equivalent(x, y) && equivalent(y, z))
                {
                    EXPECT_TRUE(equivalent(x, z)) << x << " " << y << " " << z;
                }
            }
    }
}

// The order test above calls a static function and needs no application; the tests on this fixture
// create components.
class LuaTableTest : public appTest::StartedAppTest
{
};

TEST_F(LuaTableTest, ItemsFillTheRowsAndSortingRewritesThem)
{
    // Three items under two titles give 2 rows, and two default columns of 40 give the width of
    // 80. The first sort pads the items property from 3 entries to 4. With one column, descending
    // is the exact reverse of ascending, the empty text included. Of the mixed cells, 3 and 1e1
    // (10) come first by value, then the texts by bytes. Sorting by column 0 moves nothing but
    // still fires, which makes 5 events for 5 sorts; assigning header or items fires none.
    EXPECT_EQ(runTableScript(R"(
        local events = {}
        local tb = gui.create({type = T.TABLE, header = {'A', 'B'}, items = {'x', 'y', 'z'},
                               callback = function(c, e) events[#events + 1] = e end})
        print(t.shown(tb))
        print(tb.width, #tb.items)
        t.sort(tb, 1, true)
        print(#tb.items, cells(tb.items), #events, events[1])

        tb.header = {'N'}
        tb.items = {'10', '9', 'word', ''}
        t.sort(tb, 1, true)
        print(cells(tb.items))
        t.sort(tb, 1, false)
        print(cells(tb.items))
        tb.items = {'word', 'nan', '3', '1e1', '2e'}
        t.sort(tb, 1, true)
        print(cells(tb.items))
        t.sort(tb, 0, true)
        print(cells(tb.items), #events)
    )"),
              "2 28 A,B -1\n"
              "80 3\n"
              "4 x|y|z| 1 10\n"
              "9|10|word|\n"
              "|word|10|9\n"
              "3|1e1|2e|nan|word\n"
              "3|1e1|2e|nan|word 5");
}

TEST_F(LuaTableTest, HeaderWidthsAndSelectionFromTheProperties)
{
    // A table without a header is refused. Widths 50 and 60 plus the default 40 make 150, and 7
    // items in 3 columns make 3 rows. Of four widths the first three count: 70 + 80 + 90 = 240.
    // Row 2 for the script is row 1 in the toolkit, and selecting it by property fires the
    // selection event. Rows 0 and 4 lie outside 1 to 3, so the property keeps them while nothing
    // is selected. The refused empty header leaves the old titles but no model, hence 0 rows and
    // the error from the sort.
    EXPECT_EQ(runTableScript(R"(
        print(pcall(gui.create, {type = T.TABLE}))
        local events = {}
        local tb = gui.create({type = T.TABLE, header = {'a', 'b', 'c'}, widths = {50, 60}, showHeader = false,
                               items = {'1', '2', '3', '4', '5', '6', '7'},
                               callback = function(c, e) events[#events + 1] = e .. ':' .. c.selectedRow end})
        print(tb.width, t.shown(tb))
        tb.widths = {70, 80, 90, 100}
        print(tb.width)
        tb.selectedRow = 2
        print(tb.selectedRow, select(4, t.shown(tb)), table.concat(events, ' '))
        for _, row in ipairs({0, 4}) do
            tb.selectedRow = row
            print(tb.selectedRow, select(4, t.shown(tb)))
        end
        print(tb:updateProperties({header = {}}), t.shown(tb))
        print(pcall(t.sort, tb, 1, true))
    )"),
              "false invalid component properties\n"
              "150 3 0 a,b,c -1\n"
              "240\n"
              "2 1 11:2\n"
              "0 -1\n"
              "4 -1\n"
              "false 0 0 a,b,c -1\n"
              "false the table has no model");
}

// A header clicked twice and a row clicked on the screen, with the screenshot kept for a look.
class LuaTableScreenTest : public guiTest::GuiAppTest
{
};

TEST_F(LuaTableScreenTest, HeaderClicksSortBothWaysAndARowClickSelectsIt)
{
    const std::string shot = ::testing::TempDir() + "script_table.png";
    // A picture left by an earlier run would satisfy the check at the end, so it is removed first.
    std::remove(shot.c_str());
    // The script queues its steps before it creates the window, and they run once the window
    // reports that it is shown. Each step waits for the event count to reach its number, so a
    // click is not followed by the next before its event has arrived. The first header click sorts
    // ascending and the second descending, and each name moves along with its value. The row click
    // then reports row 3 and leaves the cells alone.
    EXPECT_EQ(runTableScript(luaGuiTest::stepHelpers + R"(
        local events = 0
        local tb = gui.create({type = T.TABLE, header = {'Value', 'Name'}, widths = {80, 120}, height = 150,
                               items = {'10', 'ten', '9', 'nine', 'word', 'a word', '', 'nothing'},
                               callback = function(c, e)
                                 events = events + 1
                                 print('event', e, c.selectedRow, cells(c.items))
                               end})
        local function eventCount(n) return clicked(function() return events >= n end) end
        -- The two clicks on the header stay apart, so that they count as two clicks.
        step(function() S.clickTable(tb, 0) end, eventCount(1))
        step(function() S.clickTable(tb, 0) end, eventCount(2))
        step(function() S.clickTable(tb, 3) end, eventCount(3))
        screenshot(')" + shot + R"(')
        local report
        local w = gui.create({type = T.WINDOW, text = 'Script table', width = 200, height = 150, children = {tb},
                              callback = function(window, event)
            if event == E.WINDOW_SHOW then report = S.runSteps(window, steps) end
        end})
        print(select('#', gui.showWindow(w)), tb.selectedRow)
        print('late steps', #report.late, table.concat(report.late, ' '))
    )"),
              "event 10 -1 9|nine|10|ten|word|a word||nothing\n"
              "event 10 -1 |nothing|word|a word|10|ten|9|nine\n"
              "event 11 3 |nothing|word|a word|10|ten|9|nine\n"
              "0 3\n"
              "late steps 0 ");
    // Checks that the picture was written, not what it shows.
    EXPECT_TRUE(juce::File(shot).existsAsFile()) << shot;
}

} // namespace luaTableTest
