/*
 * Checks the work pane toolbar together with the item factory that serves one node of a layout
 * graph. The factory, built for a node of a given kind, decides which item ids exist and creates
 * their components; the toolbar turns a layout string into an ordered item list and writes it
 * back. The fixture owns the graph, so a factory must not be used after the teardown. Positive ids
 * are real items, while -1, -2 and -3 are JUCE's separator bar, spacer and flexible spacer.
 */
#include "ui/panes/WorkPaneToolbar.h"

#include <gtest/gtest.h>

#include "render/RenderEngine.h"
#include "ui/GuiTestSupport.h"
#include "ui/MyToolbarButton.h"
#include "ui/panes/PaneTestSupport.h"
#include "ui/panes/WorkPaneComponent.h"
#include "ui/panes/WorkPaneToolbarItemFactory.h"

namespace workPaneToolbarTest
{
using namespace paneTest;

class WorkPaneToolbarTest : public guiTest::GuiAppTest
{
protected:
    std::unique_ptr<RootNodeGraph> layout = std::make_unique<RootNodeGraph>();

    // Releases the graph while the GUI environment of the base class is still up. Left to the
    // member's destructor, it would outlive the base teardown.
    void TearDown() override
    {
        layout.reset();
        GuiAppTest::TearDown();
    }

    // Returns the offered ids in the factory's order, which the comparisons below depend on.
    juce::Array<int> allIds(int kind)
    {
        WorkPaneToolbarItemFactory factory(workPaneNode(*layout, kind), nullptr);
        juce::Array<int> ids;
        factory.getAllToolbarItemIds(ids);
        return ids;
    }
};

TEST_F(WorkPaneToolbarTest, LayoutStringsGiveTheirItemsAndFallBackToTheDefaults)
{
    // Kind 1's default arrangement, and also what several of the malformed or incomplete strings
    // below must produce.
    const juce::Array<int> defaults{1002, -1, 3005, 3006, -1, -3, 1003};
    struct Case
    {
        const char* text;
        juce::Array<int> items;
    };
    // An arrangement is accepted only if the string names the offered items, in or out: "tbIn:
    // 1002 tbOut:" leaves out three and gives the defaults. In an accepted string a repeated 1002
    // counts once.
    const Case cases[] = {
        {"tbIn: 1002 -1 3005 3006 -1 -3 1003 tbOut:", defaults},
        {"tbIn: 3006 3005 -1 1002 -1 -3 1003 tbOut:", {3006, 3005, -1, 1002, -1, -3, 1003}},
        {"tbIn: 1002 1002 3005 -1 -3 1003 tbOut: 3006", {1002, 3005, -1, -3, 1003}},
        {"tbIn: 1002 tbOut:", defaults},                                  // 3005, 3006, 1003 named nowhere
        {"tbIn: 1002 -1 -3 1003 tbOut: 3005 3006 1003", {1002, -1, -3, 1003}}, // the fixed 1003 stays
        {"tbIn: 1002 -1 3005 3006 -1 -3 tbOut: 1003", defaults},
        {"tbIn: 1002 4711 -1 3005 3006 -1 -3 1003 tbOut:", defaults},     // an id not offered is dropped
        {" tbIn: 1002 tbOut:", defaults},
        {"tbIn: 1002 -1 3005 3006 -1 -3 1003", defaults},
        {"", defaults},
    };
    WorkPaneToolbarItemFactory factory(workPaneNode(*layout, 1), nullptr);
    WorkPaneToolbar toolbar;
    // Has to precede the restores, since the cases that list 1003 after tbOut expect it to stay on
    // the toolbar.
    toolbar.addFixedItem(1003);
    // One toolbar serves all the cases, so each restore must also replace whatever the previous
    // one left behind.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        toolbar.restoreFromLayoutString(factory, c.text);
        EXPECT_EQ(toolbar.itemIds(), c.items);
    }
    toolbar.restoreFromLayoutString(factory, "");
    EXPECT_EQ(toolbar.toLayoutString(factory), "tbIn: 1002 -1 3005 3006 -1 -3 1003 tbOut:");
    // The argument is a position, not an id: counting from 0 through 1002, -1, 3005 it reaches
    // 3006, which then appears after tbOut.
    toolbar.removeToolbarItem(3);
    EXPECT_EQ(toolbar.toLayoutString(factory), "tbIn: 1002 -1 3005 -1 -3 1003 tbOut: 3006");
}

TEST_F(WorkPaneToolbarTest, EachKindOffersItsDefaultItemsOnceWithTheSeparatorsAndSpacers)
{
    EXPECT_EQ(allIds(1), juce::Array<int>({1002, 3005, 3006, 1003, -1, -2, -3}));
    EXPECT_EQ(allIds(2), juce::Array<int>({4002, 4001, 1003, -1, -2, -3}));
    EXPECT_EQ(allIds(4), juce::Array<int>({5002, 5001, 1003, -1, -2, -3}));
    // Kind 9 brings no items of its own and still gets 1003 and the three special ids.
    EXPECT_EQ(allIds(9), juce::Array<int>({1003, -1, -2, -3}));
    WorkPaneToolbarItemFactory viewport(workPaneNode(*layout, 3), nullptr);
    juce::Array<int> defaults;
    viewport.getDefaultItemSet(defaults);
    // Asserted rather than expected, because the indexed reads below need the entries to exist.
    ASSERT_EQ(defaults.size(), 35);
    EXPECT_EQ(defaults[4], -2);
    EXPECT_EQ(defaults[5], 2026);
    EXPECT_EQ(defaults[6], 2002);
    EXPECT_EQ(defaults[7], -2);
    // Every offered item is built, and nothing else.
    for (int id : allIds(3))
        if (id > 0)
        {
            // The caller owns what createItem returns, hence the unique_ptr.
            std::unique_ptr<juce::ToolbarItemComponent> item(viewport.createItem(id));
            EXPECT_NE(item, nullptr) << id;
        }
    // Ids outside this kind's offer, including neighbours of valid ones such as 1001 and 1004,
    // must give null.
    for (int id : {0, 1001, 1004, 2001, 4711})
        EXPECT_EQ(viewport.createItem(id), nullptr) << id;
}

TEST_F(WorkPaneToolbarTest, ButtonsStartOnAndNeverToggleByThemselves)
{
    // Counts clicks over all the cases. It is declared before the items, so it outlives every
    // button it listens to.
    struct Counter : juce::Button::Listener
    {
        int clicks = 0;
        void buttonClicked(juce::Button*) override { ++clicks; }
    } counter;
    WorkPaneToolbarItemFactory factory(workPaneNode(*layout, 3), nullptr);
    struct Case
    {
        int id;
        const char* text;
        const char* tooltip;
    };
    const Case cases[] = {
        {1002, "Recenter view", "Recenter view"},
        {1003, "Customize pane/menu", "Customize this pane/menu"},
        {2004, "Start render", ""},
        {2005, "Lock render", "Lock this pane"},
        {2028, "Pick render region",
         "Enable/Disable render region picking mode\nWhen enabled, set render region by picking and dragging on the "
         "rendered image"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        std::unique_ptr<juce::ToolbarItemComponent> item(factory.createItem(c.id));
        ASSERT_NE(dynamic_cast<MyToolbarButton*>(item.get()), nullptr);
        EXPECT_EQ(item->getButtonText(), c.text);
        EXPECT_EQ(item->getTooltip(), c.tooltip);
        EXPECT_TRUE(item->getToggleState());
        item->addListener(&counter);
        // The click is delivered as a posted message, so the queue has to be run before the state
        // and the counter mean anything.
        item->triggerClick();
        EXPECT_TRUE(guiTest::handlePostedMessages());
        EXPECT_TRUE(item->getToggleState());
    }
    // One click for each case: the buttons notify their listeners even though their toggle state
    // stays on.
    EXPECT_EQ(counter.clicks, int(std::size(cases)));
}

TEST_F(WorkPaneToolbarTest, TheRenderPriorityComboBringsTheProjectsPriorityToTheEngine)
{
    Node& settings = WorkPaneComponent::projectSettings();
    // Set before the item is created, because creating the combo is what must carry the value to
    // the engine.
    setInt(settings, A_RENDER_PRIORITY, 0);
    WorkPaneToolbarItemFactory factory(workPaneNode(*layout, 3), nullptr);
    std::unique_ptr<juce::ToolbarItemComponent> item(factory.createItem(2023));
    auto* combo = dynamic_cast<ToolbarComboBox*>(item.get());
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(RenderEngine::instance(), nullptr);
    EXPECT_EQ(RenderEngine::instance()->renderPriority(), 0u);
    // Combo ids are one above the priority, so priority 0 is item 1; JUCE reserves id 0 for
    // "nothing selected".
    EXPECT_EQ(combo->comboBox().getSelectedId(), 1);
    EXPECT_EQ(combo->comboBox().getTooltip(), "Render priority");
    // A 26-pixel toolbar leaves a combo at most 20 pixels high.
    combo->contentAreaChanged({0, 0, 40, 24});
    EXPECT_LE(combo->comboBox().getHeight(), 20);
    // The 40-pixel content area leaves the combo 38 pixels wide.
    EXPECT_EQ(combo->comboBox().getWidth(), 38);
}
} // namespace workPaneToolbarTest
