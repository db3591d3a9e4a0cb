/*
 * Checks the grid arithmetic of the group from the outside, by running short scripts and comparing
 * what they print. A small test module gives those scripts the bounds of the cells and of the
 * children in them, which no property reports. One test walks through border, inset, padding and
 * centring, the other through grids whose cell count does not match the children.
 */
#include "lua/gui/LuaGroup.h"

#include <gtest/gtest.h>

#include <string>

#include "app/AppTestSupport.h"
#include "lua/gui/LuaGuiTestSupport.h"

namespace luaGroupTest
{

std::string describeBounds(const juce::Rectangle<int>& bounds)
{
    return std::to_string(bounds.getX()) + "," + std::to_string(bounds.getY()) + " " +
           std::to_string(bounds.getWidth()) + "x" + std::to_string(bounds.getHeight());
}

// The cells of a group, row by row: "cell bounds: child bounds", separated by " | ".
int groupCells(lua_State* L)
{
    // The group's JUCE children are walked in their own order, and whatever is not a GridCell is
    // passed over by the cast. A cell whose child is gone prints "empty".
    auto* group = luaGuiTest::checkComponentAs<LuaGroup>(L, 1);
    std::string text;
    for (juce::Component* child : group->getChildren())
        if (auto* cell = dynamic_cast<LuaGroup::GridCell*>(child))
        {
            text += (text.empty() ? "" : " | ") + describeBounds(cell->getBounds()) + ": ";
            text += cell->child() != nullptr ? describeBounds(cell->child()->getBounds()) : "empty";
        }
    lua_pushstring(L, text.c_str());
    return 1;
}

// The initialiser does the registering, before the tests run, and makes the function callable as
// zizuza.grouptest.cells.
const int groupTestModuleRegistered = luaGuiTest::registerTestModule("grouptest", {{"cells", groupCells}});

class LuaGroupTest : public appTest::StartedAppTest
{
protected:
    // Two children of 80 x 20 and 50 x 30 in one row with padding 5, laid out with the extra
    // properties; prints the group's size, the cells' and children's bounds.
    static std::string layOut(const std::string& extra)
    {
        // The extra text comes after padding = {5}, so a case that brings its own padding key
        // replaces that one.
        return luaGuiTest::runGuiScript(R"(
            local g = gui.create({type = T.GROUP, rows = 1, cols = 2, children = {leaf(80, 20), leaf(50, 30)},
                                  padding = {5}, )" + extra + R"(})
            print(g.width, g.height)
            print(zizuza.grouptest.cells(g))
        )");
    }
};

TEST_F(LuaGroupTest, CellsFollowTheWidestAndHighestChild)
{
    // In the first case the widths are 80 + 2 * 5 = 90 and 50 + 2 * 5 = 60, together 150, and the
    // row is 30 + 2 * 5 = 40 high. Three inset numbers count like {horizontal, vertical}: 150 + 2
    // * 1 = 152 and 40 + 2 * 2 = 44. Four count singly: 150 + 1 + 3 = 154, with the first cell at
    // left 3, top 4.
    const std::pair<const char*, const char*> cases[] = {
        {"border = false", "150 40\n0,0 90x40: 5,5 80x20 | 90,0 60x40: 5,5 50x30"},
        {"border = true, text = 'T'", "160 64\n5,16 90x40: 5,5 80x20 | 95,16 60x40: 5,5 50x30"},
        {"border = true, text = ''", "160 61\n5,13 90x40: 5,5 80x20 | 95,13 60x40: 5,5 50x30"},
        {"border = false, inset = {1, 2, 3}", "152 44\n1,2 90x40: 5,5 80x20 | 91,2 60x40: 5,5 50x30"},
        {"border = false, inset = {1, 2, 3, 4}", "154 46\n3,4 90x40: 5,5 80x20 | 93,4 60x40: 5,5 50x30"},
        {"border = false, padding = {5, 0}", "150 30\n0,0 90x30: 5,0 80x20 | 90,0 60x30: 5,0 50x30"},
        // Centred children sit in the middle of their column-by-row cell.
        {"border = false, centre = true", "150 40\n0,0 90x40: 5,10 80x20 | 90,0 60x40: 5,5 50x30"},
    };
    for (const auto& [extra, expected] : cases)
        EXPECT_EQ(layOut(extra), expected) << extra;
}

TEST_F(LuaGroupTest, AGridThatDoesNotFitTheChildrenIsRefused)
{
    // No rows and no children match, so that group is accepted and keeps its 33 x 44. The refused
    // rows = -1 can still be read back as -1, while the cells stay as they were.
    EXPECT_EQ(luaGuiTest::runGuiScript(R"(
        local function small() return leaf(10, 10) end
        print(pcall(gui.create, {type = T.GROUP, rows = 2, cols = 2, children = {small(), small(), small()}}))
        local empty = gui.create({type = T.GROUP, rows = 0, cols = 5, width = 33, height = 44})
        print(empty.width, empty.height)
        local g = gui.create({type = T.GROUP, rows = 1, cols = 1, children = {small()}, border = false})
        print(g:updateProperties({rows = -1}), g.rows, zizuza.grouptest.cells(g))
    )"),
              "false invalid component properties\n33 44\nfalse -1 0,0 10x10: 0,0 10x10");
    EXPECT_EQ(appTest::countLinesContaining("#cells(4) doesn't match #children(3)"), 1);
    EXPECT_EQ(appTest::countLinesContaining("#cells(0) doesn't match #children(1)"), 1);
}

} // namespace luaGroupTest
