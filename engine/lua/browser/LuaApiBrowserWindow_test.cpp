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
#include "ui/SearchBox.h"

namespace luaApiBrowserWindowTest
{
using luaBrowserTest::foundTexts;

bool contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class LuaApiBrowserWindowTest : public luaBrowserTest::BrowserWindowTest
{
protected:
    // The first entry the index finds for the query whose display text is the given one.
    static RefPtr<SearchIndexEntry> entryShown(const LuaApiBrowserWindow& window, const std::string& query,
                                               const std::string& displayText)
    {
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
    EXPECT_EQ(tabs.getCurrentTabIndex(), LuaApiTabComponent::moduleTab);
    EXPECT_EQ(tabs.getTabBackgroundColour(0), juce::Colour(0xff454545));
    EXPECT_EQ(tabs.getTabBackgroundColour(1), juce::Colour(0xff454545));
    juce::Component* content = window.getContentComponent();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(tabs.getBounds(), content->getLocalBounds());
    const juce::ComponentBoundsConstrainer* limits = window.getConstrainer();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->getMinimumWidth(), 800);
    EXPECT_EQ(limits->getMinimumHeight(), 400);

    SearchBox& search = window.searchBox();
    EXPECT_FALSE(search.isVisible());
    EXPECT_EQ(search.getParentComponent(), content);
    EXPECT_EQ(search.getBounds().getCentre(), juce::Point<int>(content->getWidth() / 2, content->getHeight() / 2));
    EXPECT_EQ(search.getWidth(), 400);
    EXPECT_EQ(search.getHeight(), 200);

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
    EXPECT_TRUE(contains(foundTexts(window, "getpincount"), "getPinCount [zizuza.node.getPinCount]"));
    EXPECT_TRUE(contains(foundTexts(window, "Displacement"), "Displacement [zizuza.NT_DISPLACEMENT]"));
    EXPECT_TRUE(foundTexts(window, "NT_DISPLACEMENT").empty());
    EXPECT_TRUE(contains(foundTexts(window, "__index"), "__index [zizuza.image.__index]"));
    EXPECT_TRUE(contains(foundTexts(window, "PROPS_GUI_TABLE"), "PROPS_GUI_TABLE [zizuza.gui.PROPS_GUI_TABLE]"));
    EXPECT_TRUE(contains(foundTexts(window, "node GRAPH"), "Node graph [zizuza.GT_STANDARD]"));

    // The module list hides the benchmark module; its functions are found all the same.
    const std::vector<std::string> benchmark = LuaApiRegistry::instance().functionNames("benchmark");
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
    displacement->activate();
    EXPECT_EQ(window.tabs().getCurrentTabIndex(), LuaApiTabComponent::itemTab);

    const RefPtr<SearchIndexEntry> pinCount = entryShown(window, "getPinCount", "getPinCount [zizuza.node.getPinCount]");
    ASSERT_TRUE(pinCount);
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
    EXPECT_EQ(view.memberList().getSelectedRow(), 0);

    // Choosing nothing closes the search all the same.
    window.searchResultChosen(nullptr);
    EXPECT_TRUE(window.tabs().isEnabled());
    EXPECT_FALSE(window.searchBox().isVisible());
}

} // namespace luaApiBrowserWindowTest
