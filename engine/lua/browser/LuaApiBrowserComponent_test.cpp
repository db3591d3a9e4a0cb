/*
 * Checks the component on its own, without a window around it. A handful of made-up modules goes
 * into the registry before the tests start, and each test then builds a new component, chooses
 * modules or members on it and reads back the row models and the plain text of the pane. The
 * expected pages are spelled out in full, so a change to the registered documentation or to the
 * page layout has to be made here as well. A few checks use real modules such as node, gui and
 * benchmark, which this file does not register.
 */
#include "lua/browser/LuaApiBrowserComponent.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "lua/LuaApiRegistry.h"

namespace luaApiBrowserComponentTest
{

// Stands in as the body of each test function, since the browser shows documentation and needs no
// working call. Returning 0 tells Lua that no results were pushed.
int noCall(lua_State*)
{
    return 0;
}

// A module of every member kind, one whose only function is a metamethod, and an empty one.
int registerBrowserTestModules()
{
    // The registry is shared by the whole program, so these modules are also present for tests in
    // other files that count or list modules.
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    // The blank line ends the first paragraph: tooltips stop there, while the pane shows both
    // paragraphs.
    registry.addModule("browserdoc", "Documents the browser.\n\nSecond paragraph.");
    // Registered to prove that it gets no row; asking for it by name falls back to the module's
    // description.
    registry.addFunction("browserdoc", "__index", noCall);
    registry.addFunction("browserdoc", "getCount", noCall);
    // The two numbers count the parameters and the return values, and each of these takes three
    // strings: name, type, description. Here 2 and 1 call for nine strings, so "index", "number",
    // "Which one." becomes the entry "number index" with its text below. A count that does not
    // match the strings would misread the argument list.
    registry.addFunctionDoc("browserdoc", "getCount", "Counts things.\n\nMore.", 2, 1, "node", "node", "The node.",
                            "index", "number", "Which one.", "count", "number", "How many.");
    registry.addFunction("browserdoc", "same", noCall);
    // With no parameters and no returns the page has neither list, and the signature is a bare
    // call without an assignment.
    registry.addFunctionDoc("browserdoc", "same", "A function.", 0, 0);
    // Shares its name with the function above, so that both get a row while a lookup by name has
    // to settle on one of them.
    registry.addVariable("browserdoc", "same", "A variable of the same name.");
    registry.addVariable("browserdoc", "limit", "The limit.\n\nMore.");
    // Handed over as a raw pointer below and not deleted here. The properties are added out of
    // name order on purpose of the page test, which expects them sorted from callback to where.
    auto* prototype = new LuaProperties();
    using Property = LuaProperties::Property;
    // The first flag makes a property writable and the last one bindable: true and true read
    // "(writable, bindable)", false and false read "(read-only)". An array of no elements still
    // shows its type, integer[], but gets no default line.
    prototype->add("flags", Property(true, "Flags.", LuaValueArray(0, LuaValue::INTEGER), true));
    prototype->add("on", Property(false, "On.", LuaValue(true), false));
    // The page prints this default with six decimals, as 1.500000.
    prototype->add("scale", Property(true, "Scale.", LuaValue(1.5f), false));
    prototype->add("title", Property(false, "Title.", LuaValue("x y"), true));
    prototype->add("count", Property(true, "Count.", LuaValue(int32_t(-3)), false));
    // A function value has a type to show but no default line, and the same goes for the null
    // pointer below.
    prototype->add("callback", Property(true, "Called.", LuaValue(LuaValue::FUNCTION), false));
    // The cast gives the null the type const void*, which the page names "pointer".
    prototype->add("where", Property(false, "Where.", LuaValue(static_cast<const void*>(nullptr)), false));
    registry.addProperties("browserdoc", "PROPS_BROWSER_DOC", "Settings.\n\nMore.", prototype);
    registry.addEnum("browserdoc", "colour", "Colours.\n\nMore.");
    // Neither the order of adding nor the order of the values is the order of the names, so the
    // page's list BLUE, GREEN, RED can only come from sorting by name.
    registry.addEnumValue("browserdoc", "colour", "RED", 2);
    registry.addEnumValue("browserdoc", "colour", "BLUE", -1);
    registry.addEnumValue("browserdoc", "colour", "GREEN", 7);
    registry.addModule("browsermeta", "Only a metamethod.");
    // The module has a function but none to list, which leaves its "Functions" heading with
    // nothing below it.
    registry.addFunction("browsermeta", "__gc", noCall);
    registry.addModule("browserempty", "Nothing in it.");
    return 0;
}

// Initialising this constant runs the registration while the program loads, before the fixtures
// start the application. The value itself carries no meaning; the function returns an int only so
// that it can serve as an initialiser.
const int browserTestModulesRegistered = registerBrowserTestModules();

// Gives each test a new component inside a started application, with helpers that turn its rows
// and its pane into plain strings.
class LuaApiBrowserComponentTest : public appTest::StartedAppTest
{
protected:
    // Held by pointer so that its lifetime can lie strictly between the base fixture's SetUp and
    // TearDown.
    std::unique_ptr<LuaApiBrowserComponent> browser;

    void SetUp() override
    {
        // The application has to be started before the component is built, because the component
        // draws on the look and feel for its fonts and colours.
        StartedAppTest::SetUp();
        browser = std::make_unique<LuaApiBrowserComponent>();
        // The layout test's expected bounds are worked out from this size.
        browser->setSize(1000, 500);
    }

    void TearDown() override
    {
        // The reverse of SetUp: the component goes while the application is still up.
        browser.reset();
        StartedAppTest::TearDown();
    }

    // Fonts and colours are lost here, so the page tests cover wording and line breaks but not
    // styles.
    std::string pane() const { return browser->documentationPane().getText().toStdString(); }

    // A module must have been chosen first, as the member model is null until then.
    std::vector<std::string> rowNames() const
    {
        std::vector<std::string> names;
        for (const LuaModuleContentModel::Row& row : browser->memberListModel()->rows())
            names.push_back(row.name);
        return names;
    }

    // Selects the member's row as a click would and answers the pane's text.
    std::string documentOf(const std::string& module, const std::string& member)
    {
        // Selecting the row renders the page within this call, so the text can be read straight
        // away. An empty member name has no row and yields the module's description.
        browser->showMember(module, member);
        return pane();
    }
};

TEST_F(LuaApiBrowserComponentTest, ChildrenAreLaidOutBesideEachOther)
{
    // Listed in child order. The columns start at 4, 212 and 420, which leaves gaps of 8 between
    // them, and a margin of 4 runs around the edge: the pane is 1000 - 420 - 4 = 576 wide and the
    // lists are 500 - 24 - 4 = 472 high.
    const std::vector<std::pair<juce::String, juce::Rectangle<int>>> expected = {
        {"modules", {4, 4, 200, 20}},   {"modules", {4, 24, 200, 472}}, {"content", {212, 4, 200, 20}},
        {"module contents", {212, 24, 200, 472}}, {"help", {420, 4, 576, 20}}, {"", {420, 24, 576, 472}}};
    // Stops the test on a mismatch, since the loop below would otherwise dereference a child that
    // does not exist.
    ASSERT_EQ(browser->getNumChildComponents(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const juce::Component* child = browser->getChildComponent(int(i));
        EXPECT_EQ(child->getName(), expected[i].first) << i;
        EXPECT_EQ(child->getBounds(), expected[i].second) << i;
        EXPECT_TRUE(child->isVisible()) << i;
    }
    EXPECT_TRUE(browser->documentationPane().isReadOnly());
    EXPECT_TRUE(browser->documentationPane().isMultiLine());
    // Nothing is chosen at the start, so there is no member model and the pane is empty.
    EXPECT_EQ(browser->memberListModel(), nullptr);
    EXPECT_TRUE(pane().empty());
}

TEST_F(LuaApiBrowserComponentTest, ModuleListLeavesOutTheBenchmarkAndCutsTooltipsAtTheFirstParagraph)
{
    LuaModuleListModel& modules = browser->moduleListModel();
    const std::vector<std::string>& names = modules.moduleNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::count(names.begin(), names.end(), "benchmark"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "node"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "zizuza"), 1);
    EXPECT_EQ(modules.getNumRows(), int(names.size()));
    // The one module of difference is the benchmark module, so no other module may be left out of
    // the list.
    EXPECT_EQ(LuaApiRegistry::instance().moduleNames().size(), names.size() + 1);

    const int row = int(std::find(names.begin(), names.end(), "browserdoc") - names.begin());
    EXPECT_EQ(modules.getTooltipForRow(row), "browserdoc\nDocuments the browser.");
    // Asked a second time to show that cutting the description for the tooltip leaves the next
    // answer unchanged.
    EXPECT_EQ(modules.getTooltipForRow(row), "browserdoc\nDocuments the browser.");
    // Rows before the first and past the last have an empty tooltip; the valid rows end at size -
    // 1.
    EXPECT_EQ(modules.getTooltipForRow(-1), "");
    EXPECT_EQ(modules.getTooltipForRow(int(names.size())), "");

    // Choosing a row lists its members; a deselection keeps them.
    browser->moduleList().selectRow(row);
    ASSERT_NE(browser->memberListModel(), nullptr);
    EXPECT_EQ(browser->memberListModel()->moduleName(), "browserdoc");
    // Deselecting reports that no row is selected, which must not be taken as a choice of module.
    browser->moduleList().deselectAllRows();
    ASSERT_NE(browser->memberListModel(), nullptr);
    EXPECT_EQ(browser->memberListModel()->moduleName(), "browserdoc");
}

TEST_F(LuaApiBrowserComponentTest, MemberRowsComeUnderHeadingsInNameOrderWithoutMetamethods)
{
    browser->selectModule("browserdoc");
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Description", "Functions", "getCount", "same", "Properties",
                                                    "PROPS_BROWSER_DOC", "Variables", "limit", "same", "Constants",
                                                    "colour"}));
    const LuaModuleContentModel& model = *browser->memberListModel();
    // One kind for each row named above: 0 is a heading, 1 the description, 2 a function, 3 a
    // property table, 4 a variable and 5 an enum.
    const std::vector<int> kinds = {1, 0, 2, 2, 0, 3, 0, 4, 4, 0, 5};
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(model.rows()[i].kind, kinds[i]) << i;
    // The first of two members of one name keeps the name.
    EXPECT_EQ(model.rowOf("same"), 3);
    EXPECT_EQ(model.rowOf("__index"), -1);
    // Headings are rows too, but a lookup by member name must not land on one.
    EXPECT_EQ(model.rowOf("Functions"), -1);

    // A function's tooltip is its call forms followed by the first paragraph, and a property
    // table's is the first paragraph alone. Headings, the description row and row 11, one past the
    // last, have none.
    LuaModuleContentModel& list = *browser->memberListModel();
    EXPECT_EQ(list.getTooltipForRow(2), "  count = zizuza.browserdoc.getCount(node, index)\n\n"
                                        "  count = node:getCount(index)\n\nCounts things.");
    EXPECT_EQ(list.getTooltipForRow(5), "Settings.");
    EXPECT_EQ(list.getTooltipForRow(0), "");
    EXPECT_EQ(list.getTooltipForRow(1), "");
    EXPECT_EQ(list.getTooltipForRow(11), "");

    browser->selectModule("browsermeta");
    // The heading depends on the module having functions at all, not on any being listed; the
    // empty module below has no such heading.
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Description", "Functions"}));
    browser->selectModule("browserempty");
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Description"}));
    EXPECT_EQ(pane(), "zizuza.browserempty\n\nNothing in it.");
}

TEST_F(LuaApiBrowserComponentTest, AFunctionPageListsSignatureParametersAndReturns)
{
    // Two call forms are expected: the plain one with both parameters, and the method form, in
    // which the first parameter moves in front of the colon and leaves the parentheses.
    EXPECT_EQ(documentOf("browserdoc", "getCount"),
              "zizuza.browserdoc.getCount\n\n"
              "  count = zizuza.browserdoc.getCount(node, index)\n\n  count = node:getCount(index)"
              "\n\nCounts things.\n\nMore.\n"
              "\nParameters:\n"
              "\n \u2022 node node\n    The node.\n"
              "\n \u2022 number index\n    Which one.\n"
              "\nReturns:\n"
              "\n \u2022 number count\n    How many.\n");
    // The caret is back at the start after writing, so a long page opens at its top.
    EXPECT_EQ(browser->documentationPane().getCaretPosition(), 0);
    // The function comes before the variable of the same name, so this is the function's page.
    EXPECT_EQ(documentOf("browserdoc", "same"), "zizuza.browserdoc.same\n\n  zizuza.browserdoc.same()\n\nA function.\n");

    const std::string pinCount = documentOf("node", "getPinCount");
    EXPECT_NE(pinCount.find("pinCount = zizuza.node.getPinCount(node)"), std::string::npos) << pinCount;
    EXPECT_NE(pinCount.find("pinCount = node:getPinCount()"), std::string::npos) << pinCount;
}

TEST_F(LuaApiBrowserComponentTest, APropertyTablePageGivesTypesAccessAndPlainDefaults)
{
    // Entries are sorted by name. Strings are quoted in the default line, and the function, the
    // array and the null pointer have no such line.
    EXPECT_EQ(documentOf("browserdoc", "PROPS_BROWSER_DOC"),
              "zizuza.browserdoc.PROPS_BROWSER_DOC\n\nSettings.\n\nMore.\n\nMembers:\n"
              "\n \u2022 function callback (writable)\n    Called.\n"
              "\n \u2022 integer count (writable)\n    Count.\n    default: -3\n"
              "\n \u2022 integer[] flags (writable, bindable)\n    Flags.\n"
              "\n \u2022 boolean on (read-only)\n    On.\n    default: true\n"
              "\n \u2022 float scale (writable)\n    Scale.\n    default: 1.500000\n"
              "\n \u2022 string title (read-only, bindable)\n    Title.\n    default: \"x y\"\n"
              "\n \u2022 pointer where (read-only)\n    Where.\n");

    const std::string table = documentOf("gui", "PROPS_GUI_TABLE");
    EXPECT_NE(table.find("\u2022 integer[] widths (writable)\n"), std::string::npos) << table;
}

TEST_F(LuaApiBrowserComponentTest, VariablesConstantsAndDescriptionsHaveTheirPages)
{
    EXPECT_EQ(documentOf("browserdoc", "limit"), "zizuza.browserdoc.limit\n\nThe limit.\n\nMore.");
    EXPECT_EQ(documentOf("browserdoc", "colour"),
              "zizuza.browserdoc.colour\n\nColours.\n\nMore.\n\nValues:\n"
              " \u2022 BLUE = -1\n \u2022 GREEN = 7\n \u2022 RED = 2\n");
    // No member has an empty name, so the description row is selected.
    EXPECT_EQ(documentOf("browserdoc", ""), "zizuza.browserdoc\n\nDocuments the browser.\n\nSecond paragraph.");

    // The global module's members hang directly under the script table.
    const std::string nodeType = documentOf("zizuza", "nodeType");
    // Searching backwards from position 0 can match only at the very start, so this reads as
    // "begins with". The same idiom recurs in the checks below.
    EXPECT_EQ(nodeType.rfind("zizuza.nodeType\n\n", 0), 0u) << nodeType;
    EXPECT_NE(nodeType.find(" \u2022 NT_DISPLACEMENT = 80\n"), std::string::npos);
    browser->selectModule("zizuza");
    // The global module's title is the script table alone, not the name twice.
    EXPECT_EQ(pane().rfind("zizuza\n\n", 0), 0u) << pane();
}

TEST_F(LuaApiBrowserComponentTest, HeadingsEmptyThePaneAndDeselectionsChangeNothing)
{
    browser->showMember("browserdoc", "limit");
    juce::ListBox& members = browser->memberList();
    // Row 7 is "limit" and row 6 is the "Variables" heading above it.
    EXPECT_EQ(members.getSelectedRow(), 7);
    members.selectRow(6);
    EXPECT_EQ(pane(), "");
    members.selectRow(7);
    // Coming back from the heading renders the page anew; this text is what has to survive the
    // deselection.
    const std::string limit = pane();
    members.deselectAllRows();
    EXPECT_EQ(pane(), limit);
}

// Members reached from outside (the search, callers' targets) leave the module list alone, even
// for the benchmark module that it does not show.
TEST_F(LuaApiBrowserComponentTest, ShowingAMemberChoosesItsModuleButNotTheModuleRow)
{
    const std::vector<std::string>& names = browser->moduleListModel().moduleNames();
    const int nodeRow = int(std::find(names.begin(), names.end(), "node") - names.begin());
    browser->moduleList().selectRow(nodeRow);

    // Taken from the registry rather than written out, so the test does not depend on the names of
    // the benchmark functions.
    const std::vector<std::string> benchmarkFunctions = LuaApiRegistry::instance().functionNames("benchmark");
    ASSERT_FALSE(benchmarkFunctions.empty());
    browser->showMember("benchmark", benchmarkFunctions.front());
    EXPECT_EQ(browser->memberListModel()->moduleName(), "benchmark");
    // Row 0 is the description and row 1 the first heading, so a member's row can only come after
    // them.
    EXPECT_GT(browser->memberList().getSelectedRow(), 1);
    EXPECT_EQ(pane().rfind("zizuza.benchmark." + benchmarkFunctions.front() + "\n\n", 0), 0u) << pane();
    EXPECT_EQ(browser->moduleList().getSelectedRow(), nodeRow);

    // A member without a row shows the module's description.
    browser->showMember("browserdoc", "__index");
    // Row 0 is the description.
    EXPECT_EQ(browser->memberList().getSelectedRow(), 0);
    EXPECT_EQ(pane(), "zizuza.browserdoc\n\nDocuments the browser.\n\nSecond paragraph.");

    // A module the registry does not know changes nothing.
    browser->showMember("nosuchmodule", "x");
    EXPECT_EQ(browser->memberListModel()->moduleName(), "browserdoc");
    EXPECT_EQ(browser->memberList().getSelectedRow(), 0);
}

// Rows past either end draw nothing; a selected row gets the accent background under its name.
TEST_F(LuaApiBrowserComponentTest, OnlyRowsOfTheListAreDrawn)
{
    // Without a chosen module the member model would be null and the loop below would call through
    // it.
    browser->selectModule("browserdoc");
    for (juce::ListBoxModel* model : {static_cast<juce::ListBoxModel*>(&browser->moduleListModel()),
                                      static_cast<juce::ListBoxModel*>(browser->memberListModel())})
    {
        const int rows = model->getNumRows();
        for (int row : {-1, rows, rows + 5})
        {
            // The image starts out fully transparent, so a pixel with any alpha at all means that
            // something was drawn.
            juce::Image image(juce::Image::ARGB, 200, 20, true);
            juce::Graphics g(image);
            // Painted as selected even when out of range, because that is when a row would fill
            // its background and show up most plainly.
            model->paintListBoxItem(row, g, 200, 20, true);
            // A grid of every 7th column and 3rd row is enough to hit a filled background without
            // reading all 4000 pixels.
            for (int x = 0; x < 200; x += 7)
                for (int y = 0; y < 20; y += 3)
                    ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << row << " at " << x << "," << y;
        }
        juce::Image image(juce::Image::ARGB, 200, 20, true);
        juce::Graphics g(image);
        model->paintListBoxItem(0, g, 200, 20, true);
        // Sampled near the right edge, to meet the background rather than the name.
        EXPECT_GT(image.getPixelAt(190, 10).getAlpha(), 0) << "the selected row's background";
    }
}

} // namespace luaApiBrowserComponentTest
