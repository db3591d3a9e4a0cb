/*
 * Checks the window at two levels. The first group of tests calls the window's methods directly
 * and looks at layout, search results and the tab that a chosen entry brings up. The second group
 * drives the window on a real screen with xdotool keys and mouse clicks, so it waits for each
 * effect before sending the next input, and it also leaves screenshots in the test's temporary
 * directory. Both take their window from the shared fixture's shownWindow().
 */
#include "lua/browser/LuaApiBrowserWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lua/LuaApiRegistry.h"
#include "lua/browser/LuaApiBrowserComponent.h"
#include "lua/browser/LuaApiTabComponent.h"
#include "lua/browser/LuaBrowserTestSupport.h"
#include "lua/browser/NodeItemBrowser.h"
#include "lua/browser/NodeItemListModel.h"
#include "ui/SearchBox.h"

namespace luaApiBrowserWindowTest
{
using luaBrowserTest::foundTexts;

// Compares whole texts, so a result that merely contains the wanted one does not count.
bool contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Adds lookups to the shared window fixture: an entry by the exact text it shows, and the view
// inside the module tab.
class LuaApiBrowserWindowTest : public luaBrowserTest::BrowserWindowTest
{
protected:
    // The first entry the index finds for the query whose display text is the given one.
    static RefPtr<SearchIndexEntry> entryShown(const LuaApiBrowserWindow& window, const std::string& query,
                                               const std::string& displayText)
    {
        // Several members can share a key, as __index may in different modules, so the display
        // text decides which entry is meant. Null means that none matched, and callers assert on
        // the result before using it.
        SearchResults results;
        window.searchIndex().find(query, results);
        for (const RefPtr<SearchIndexEntry>& entry : results)
            if (entry->getDisplayText() == displayText)
                return entry;
        return nullptr;
    }

    static LuaApiBrowserComponent& modules(LuaApiBrowserWindow& window) { return window.tabs().moduleView(); }
};

TEST_F(LuaApiBrowserWindowTest, TheWindowHoldsTheTwoTabsWithTheSearchBoxHiddenInTheMiddle)
{
    LuaApiBrowserWindow& window = shownWindow();
    EXPECT_EQ(window.getName(), "Lua API Browser");
    EXPECT_TRUE(window.isResizable());
    LuaApiTabComponent& tabs = window.tabs();
    EXPECT_EQ(tabs.getTabNames(), juce::StringArray({"Lua API", "Items"}));
    // The module tab is the one in front when the window opens.
    EXPECT_EQ(tabs.getCurrentTabIndex(), LuaApiTabComponent::moduleTab);
    EXPECT_EQ(tabs.getTabBackgroundColour(0), juce::Colour(0xff454545));
    EXPECT_EQ(tabs.getTabBackgroundColour(1), juce::Colour(0xff454545));
    juce::Component* content = window.getContentComponent();
    ASSERT_NE(content, nullptr);
    // The tabs cover the whole content; the search box lies over them and takes no room of its
    // own.
    EXPECT_EQ(tabs.getBounds(), content->getLocalBounds());
    const juce::ComponentBoundsConstrainer* limits = window.getConstrainer();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->getMinimumWidth(), 800);
    EXPECT_EQ(limits->getMinimumHeight(), 400);

    SearchBox& search = window.searchBox();
    EXPECT_FALSE(search.isVisible());
    EXPECT_EQ(search.getParentComponent(), content);
    // Halves are whole numbers, rounded down in the same way as in the window's own layout.
    EXPECT_EQ(search.getBounds().getCentre(), juce::Point<int>(content->getWidth() / 2, content->getHeight() / 2));
    EXPECT_EQ(search.getWidth(), 400);
    EXPECT_EQ(search.getHeight(), 200);

    // A new size must stretch the tabs and recentre the box, yet leave the box 400 wide.
    window.setSize(1000, 700);
    EXPECT_EQ(tabs.getBounds(), content->getLocalBounds());
    EXPECT_EQ(search.getBounds().getCentre(), juce::Point<int>(content->getWidth() / 2, content->getHeight() / 2));
    EXPECT_EQ(search.getWidth(), 400);
}

// Members are found by name (the global module's name twice in the text), types by their
// default name, never by the constant's name.
TEST_F(LuaApiBrowserWindowTest, TheIndexFindsMembersByNameAndTypesByDefaultName)
{
    const LuaApiBrowserWindow& window = shownWindow();
    EXPECT_TRUE(contains(foundTexts(window, "nodeType"), "nodeType [zizuza.zizuza.nodeType]"));
    // The query is in lower case and the member is not, so matching ignores case; "node GRAPH"
    // below tests the same for a type.
    EXPECT_TRUE(contains(foundTexts(window, "getpincount"), "getPinCount [zizuza.node.getPinCount]"));
    EXPECT_TRUE(contains(foundTexts(window, "Displacement"), "Displacement [zizuza.NT_DISPLACEMENT]"));
    // The constant's name stands in the display text but is not part of the key, so searching for
    // it finds nothing.
    EXPECT_TRUE(foundTexts(window, "NT_DISPLACEMENT").empty());
    // Metamethods are in the index although the member list leaves them out.
    EXPECT_TRUE(contains(foundTexts(window, "__index"), "__index [zizuza.image.__index]"));
    EXPECT_TRUE(contains(foundTexts(window, "PROPS_GUI_TABLE"), "PROPS_GUI_TABLE [zizuza.gui.PROPS_GUI_TABLE]"));
    EXPECT_TRUE(contains(foundTexts(window, "node GRAPH"), "Node graph [zizuza.GT_STANDARD]"));

    // The module list hides the benchmark module; its functions are found all the same.
    const std::vector<std::string> benchmark = LuaApiRegistry::instance().functionNames("benchmark");
    // Guards the front() calls below, which need at least one name.
    ASSERT_FALSE(benchmark.empty());
    EXPECT_TRUE(contains(foundTexts(window, benchmark.front()),
                         benchmark.front() + " [zizuza.benchmark." + benchmark.front() + "]"));
}

TEST_F(LuaApiBrowserWindowTest, ChosenEntriesShowTheirTargetInItsTab)
{
    LuaApiBrowserWindow& window = shownWindow();
    const RefPtr<SearchIndexEntry> displacement =
        entryShown(window, "Displacement", "Displacement [zizuza.NT_DISPLACEMENT]");
    ASSERT_TRUE(displacement);
    // Activated directly, without the window, to show that the entry itself switches the tab and
    // selects the row.
    displacement->activate();
    EXPECT_EQ(window.tabs().getCurrentTabIndex(), LuaApiTabComponent::itemTab);
    NodeItemBrowser& items = window.tabs().itemView();
    // The row is looked up through the list model, so the test does not depend on where the type
    // stands in the list.
    EXPECT_EQ(items.itemList().getSelectedRow(), items.listModel().rowOfNodeType(NT_DISPLACEMENT));
    const std::string info = items.infoPane().getText().toStdString();
    // The page has to begin with the constant's name, as a match found at position 0 shows.
    EXPECT_EQ(info.rfind("NT_DISPLACEMENT\n\n", 0), 0u) << info;

    const RefPtr<SearchIndexEntry> pinCount = entryShown(window, "getPinCount", "getPinCount [zizuza.node.getPinCount]");
    ASSERT_TRUE(pinCount);
    // Goes through the window this time, as the search box would, and has to bring the module tab
    // back to the front.
    window.searchResultChosen(pinCount);
    EXPECT_EQ(window.tabs().getCurrentTabIndex(), LuaApiTabComponent::moduleTab);
    LuaApiBrowserComponent& view = modules(window);
    ASSERT_NE(view.memberListModel(), nullptr);
    EXPECT_EQ(view.memberListModel()->moduleName(), "node");
    const std::string page = view.documentationPane().getText().toStdString();
    EXPECT_EQ(page.rfind("zizuza.node.getPinCount\n\n", 0), 0u) << page;

    // A metamethod has no row: its module's description stands in.
    const RefPtr<SearchIndexEntry> metamethod = entryShown(window, "__index", "__index [zizuza.image.__index]");
    ASSERT_TRUE(metamethod);
    window.searchResultChosen(metamethod);
    EXPECT_EQ(view.memberListModel()->moduleName(), "image");
    // Row 0 is the description.
    EXPECT_EQ(view.memberList().getSelectedRow(), 0);

    // Choosing nothing closes the search all the same.
    window.searchResultChosen(nullptr);
    // The state after a null entry is the same as after a real one: tabs enabled, box hidden.
    EXPECT_TRUE(window.tabs().isEnabled());
    EXPECT_FALSE(window.searchBox().isVisible());
}

// The user's view: the window active on the screen, driven by keys and clicks.
class LuaApiBrowserOnScreenTest : public LuaApiBrowserWindowTest
{
protected:
    // Not owned: it points at the fixture's window and is set anew in SetUp for each test.
    LuaApiBrowserWindow* window = nullptr;

    void SetUp() override
    {
        LuaApiBrowserWindowTest::SetUp();
        window = &shownWindow();
        window->setTopLeftPosition(40, 40);
        // Being shown by the window system takes time, and a click sent earlier could miss the
        // window.
        ASSERT_TRUE(guiTest::pumpUntil([this] { return window->isShowing(); }));
        // As a user would, a click into the window makes it the one that gets the keys.
        juce::Label* help = guiTest::findChild<juce::Label>(modules(*window), "help");
        // A label is a good place to click: it changes no selection in either list, so the tests
        // start from an untouched browser.
        ASSERT_NE(help, nullptr);
        guiTest::clickAt(*help, {100, 10});
        // Both conditions matter, because xdotool sends its keys to whatever has the focus at that
        // moment. Typing before then would go elsewhere.
        ASSERT_TRUE(guiTest::pumpUntil([this] { return window->isActiveWindow() && guiTest::applicationHasKeys(); }))
            << "the browser did not become the active window";
    }

    SearchBox& search() const { return window->searchBox(); }

    // The assertions in this helper end only the helper, not the calling test, which carries on
    // with its next line after a failure.
    void openSearch(const std::string& keys)
    {
        guiTest::xdotool("key " + keys);
        // The focus in the text field is the last step of opening, so once it is there the other
        // two effects can be checked without waiting.
        ASSERT_TRUE(guiTest::pumpUntil([this] { return search().textField().hasKeyboardFocus(false); }))
            << keys << " did not open the search";
        EXPECT_TRUE(search().isVisible());
        EXPECT_FALSE(window->tabs().isEnabled());
    }

    // Types the query and moves down the results to the entry with the display text.
    void findAndSelect(const std::string& query, const std::string& displayText)
    {
        // The pause between keys keeps fast typing from losing characters. The query stands in
        // single quotes for the shell and so must not contain one itself.
        guiTest::xdotool("type --delay 20 '" + query + "'");
        // Waits for the complete query, as moving down a list that is still changing would select
        // the wrong row.
        ASSERT_TRUE(guiTest::pumpUntil([&] { return search().textField().getText().toStdString() == query; }));
        // The field tells its listeners of a change from the message loop.
        ASSERT_TRUE(guiTest::handlePostedMessages());
        // Answers an empty string while no entry is selected, which differs from any text looked
        // for here, so the loop below presses Down at least once in that case.
        const auto selectedText = [this] {
            const SearchIndexEntry* entry = search().rowModel().entryAt(search().resultList().getSelectedRow());
            return entry != nullptr ? entry->getDisplayText() : std::string();
        };
        // Presses Down at most once for each row, so the loop ends even if the wanted entry is not
        // among the results; the assertion after it then reports where it stopped.
        for (int row = 0; row < search().rowModel().getNumRows() && selectedText() != displayText; ++row)
        {
            // The row before the key press is kept so that the wait can tell when the key has
            // taken effect. Without the wait the next comparison would read the old row and press
            // once too often.
            const int before = search().resultList().getSelectedRow();
            guiTest::xdotool("key Down");
            ASSERT_TRUE(guiTest::pumpUntil([&] { return search().resultList().getSelectedRow() != before; }));
        }
        ASSERT_EQ(selectedText(), displayText) << search().rowModel().getNumRows() << " rows, row "
                                               << search().resultList().getSelectedRow() << " selected";
    }

    void screenshot(const std::string& name) const
    {
        const std::string shot = ::testing::TempDir() + name;
        // Removes the picture of an earlier run, so that the check for the file below cannot pass
        // on a stale one.
        std::remove(shot.c_str());
        // Lets the message loop run for a while so that pending repaints reach the screen before
        // it is captured.
        guiTest::pump(300);
        // Captures the whole screen, not just the window, with ImageMagick's import, and needs an
        // exit status of 0. The output is discarded, so a failure shows only as a different
        // status.
        EXPECT_EQ(std::system(("import -window root '" + shot + "' >/dev/null 2>&1").c_str()), 0);
        EXPECT_TRUE(juce::File(shot).existsAsFile()) << shot;
    }
};

TEST_F(LuaApiBrowserOnScreenTest, CommandFFindsAMemberAndReturnShowsItsPage)
{
    openSearch("ctrl+f");
    // The text has the global module's name twice, as the index builds it, while the page opened
    // below is titled "zizuza.nodeType".
    findAndSelect("nodeType", "nodeType [zizuza.zizuza.nodeType]");
    screenshot("lua_api_browser_search.png");
    guiTest::xdotool("key Return");
    // Return is handled asynchronously; the hidden box is the sign that the choice has gone
    // through, and the tabs and the page can then be checked at once.
    ASSERT_TRUE(guiTest::pumpUntil([this] { return !search().isVisible(); }));
    EXPECT_TRUE(window->tabs().isEnabled());
    LuaApiBrowserComponent& view = modules(*window);
    ASSERT_NE(view.memberListModel(), nullptr);
    EXPECT_EQ(view.memberListModel()->moduleName(), "zizuza");
    const std::string page = view.documentationPane().getText().toStdString();
    EXPECT_EQ(page.rfind("zizuza.nodeType\n\n", 0), 0u) << page;

    // With Shift too, and for a node type by its default name.
    openSearch("ctrl+shift+f");
    findAndSelect("Displacement", "Displacement [zizuza.NT_DISPLACEMENT]");
    guiTest::xdotool("key Return");
    ASSERT_TRUE(guiTest::pumpUntil([this] { return !search().isVisible(); }));
    // The earlier search left the module tab in front, so the choice itself must have switched to
    // the item tab.
    EXPECT_EQ(window->tabs().getCurrentTabIndex(), LuaApiTabComponent::itemTab);
    EXPECT_TRUE(window->tabs().isEnabled());
    const std::string info = window->tabs().itemView().infoPane().getText().toStdString();
    EXPECT_EQ(info.rfind("NT_DISPLACEMENT\n\n", 0), 0u) << info;
    screenshot("lua_api_browser_items.png");
}

TEST_F(LuaApiBrowserOnScreenTest, EscapeAndTheCloseButtonEndTheSearch)
{
    openSearch("ctrl+f");
    guiTest::xdotool("type --delay 20 'getPin'");
    // The result list appearing shows that typed text has reached the search.
    ASSERT_TRUE(guiTest::pumpUntil([this] { return search().resultList().isVisible(); }));
    // Opening it again while it is open changes nothing.
    guiTest::pressKeysAndWait(*window, "ctrl+f");
    EXPECT_TRUE(search().isVisible());
    EXPECT_FALSE(window->tabs().isEnabled());
    // The text survives the second shortcut, which neither clears the field nor types an extra
    // letter into it.
    EXPECT_EQ(search().textField().getText(), "getPin");
    guiTest::xdotool("key Escape");
    ASSERT_TRUE(guiTest::pumpUntil([this] { return !search().isVisible(); }));
    EXPECT_TRUE(window->tabs().isEnabled());

    openSearch("ctrl+f");
    // Called directly while the search is open, which is the case in which the tabs could stay
    // disabled.
    window->closeButtonPressed();
    EXPECT_FALSE(window->isVisible());
    // Closing only hid the window, so this shows the same one again and the pointer held by the
    // fixture stays valid.
    EXPECT_TRUE(showLuaApiBrowser(nullptr));
    EXPECT_FALSE(search().isVisible());
    EXPECT_TRUE(window->tabs().isEnabled()) << "a window closed while searching comes back usable";
}

TEST_F(LuaApiBrowserOnScreenTest, ClickedRowsChooseTheModuleAndTheMember)
{
    LuaApiBrowserComponent& view = modules(*window);
    const std::vector<std::string>& names = view.moduleListModel().moduleNames();
    // The position follows from the sorted names, so modules added elsewhere do not break the
    // test.
    const int nodeRow = int(std::find(names.begin(), names.end(), "node") - names.begin());
    juce::ListBox& moduleList = view.moduleList();
    // A row outside the visible part has no place to click, so it is scrolled into view first, and
    // the message loop gets to run before its position is read.
    moduleList.scrollToEnsureRowIsOnscreen(nodeRow);
    ASSERT_TRUE(guiTest::handlePostedMessages());
    // The position is relative to the list itself, which is what the click on the list expects.
    const juce::Rectangle<int> moduleRow = moduleList.getRowPosition(nodeRow, true);
    guiTest::clickAt(moduleList, moduleRow.getCentre());
    ASSERT_TRUE(guiTest::pumpUntil([&] { return moduleList.getSelectedRow() == nodeRow; }));
    ASSERT_NE(view.memberListModel(), nullptr);
    EXPECT_EQ(view.memberListModel()->moduleName(), "node");

    // Can be looked up only now, because the member model belongs to the module that the click
    // above has chosen.
    const int pinCountRow = view.memberListModel()->rowOf("getPinCount");
    juce::ListBox& memberList = view.memberList();
    memberList.scrollToEnsureRowIsOnscreen(pinCountRow);
    ASSERT_TRUE(guiTest::handlePostedMessages());
    guiTest::clickAt(memberList, memberList.getRowPosition(pinCountRow, true).getCentre());
    ASSERT_TRUE(guiTest::pumpUntil([&] { return memberList.getSelectedRow() == pinCountRow; }));
    // Both call forms of the real function have to be on the page, the plain one and the method
    // one without its first parameter.
    const std::string page = view.documentationPane().getText().toStdString();
    EXPECT_NE(page.find("pinCount = zizuza.node.getPinCount(node)"), std::string::npos) << page;
    EXPECT_NE(page.find("pinCount = node:getPinCount()"), std::string::npos) << page;
    screenshot("lua_api_browser_function.png");

    // The clicked list has the keyboard focus and passes Command+F on to the window.
    openSearch("ctrl+f");
    guiTest::xdotool("key Escape");
    ASSERT_TRUE(guiTest::pumpUntil([this] { return !search().isVisible(); }));

    // Brings up a property table without clicks, just for the picture; its text is checked in the
    // component's own tests.
    view.showMember("gui", "PROPS_GUI_TABLE");
    screenshot("lua_api_browser_properties.png");
}

} // namespace luaApiBrowserWindowTest
