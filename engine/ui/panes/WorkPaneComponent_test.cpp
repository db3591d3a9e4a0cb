#include "ui/panes/WorkPaneComponent.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "nodes/ApplicationSettings.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/WorkPaneRegistry.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"
#include "ui/panes/PaneTestSupport.h"
#include "ui/panes/WorkPaneToolbar.h"
#include "ui/panes/WorkPaneToolbarCustomiseDialog.h"
#include "ui/panes/WorkPaneToolbarItemFactory.h"

namespace workPaneComponentTest
{
using namespace guiTest;
using namespace paneTest;

// A view of the inspector's or outliner's kind that counts the collapse and expand commands.
class CountingView : public juce::Component, public CollapsibleWorkPaneContent
{
public:
    static inline int collapsed = 0;
    static inline int expanded = 0;
    void collapseAll() override { ++collapsed; }
    void expandAll() override { ++expanded; }
    static std::unique_ptr<juce::Component> make(NodeGraph*) { return std::make_unique<CountingView>(); }
};

class WorkPaneTest : public GuiAppTest
{
protected:
    std::unique_ptr<RootNodeGraph> layout = std::make_unique<RootNodeGraph>();

    void TearDown() override
    {
        WorkPaneComponent::setContentMaker(2, nullptr);
        WorkPaneComponent::setContentMaker(4, nullptr);
        layout.reset();
        GuiAppTest::TearDown();
    }

    static void click(WorkPaneComponent& pane, int itemId)
    {
        juce::ToolbarItemComponent* item = pane.toolbar().findItem(itemId);
        ASSERT_NE(item, nullptr) << itemId;
        item->triggerClick();
        ASSERT_TRUE(handlePostedMessages());
    }
};

TEST_F(WorkPaneTest, ThePlacementPutsTheToolbarOnItsEdgeAndTopForAnyOtherValue)
{
    struct Case
    {
        int placement;
        juce::Rectangle<int> toolbar;
        juce::Rectangle<int> content;
        bool vertical;
    };
    const Case cases[] = {
        {1, {0, 0, 26, 300}, {26, 0, 374, 300}, true},   {2, {374, 0, 26, 300}, {0, 0, 374, 300}, true},
        {3, {0, 0, 400, 26}, {0, 26, 400, 274}, false},  {4, {0, 274, 400, 26}, {0, 0, 400, 274}, false},
        {0, {0, 0, 400, 26}, {0, 26, 400, 274}, false},  {7, {0, 0, 400, 26}, {0, 26, 400, 274}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.placement);
        WorkPaneComponent pane(workPaneNode(*layout, 1, c.placement), nullptr);
        pane.setSize(400, 300);
        EXPECT_EQ(pane.toolbar().getBounds(), c.toolbar);
        EXPECT_EQ(pane.content()->getBounds(), c.content);
        EXPECT_EQ(pane.toolbar().isVertical(), c.vertical);
    }
    // Smaller than the toolbar's thickness: the toolbar takes what there is.
    WorkPaneComponent small(workPaneNode(*layout, 1, 1), nullptr);
    small.setSize(20, 100);
    EXPECT_EQ(small.toolbar().getWidth(), 20);
}

TEST_F(WorkPaneTest, KindsWithoutTheirViewShowAnEmptyPaneUntilOneIsRegistered)
{
    WorkPaneComponent editor(workPaneNode(*layout, 1), nullptr);
    EXPECT_NE(dynamic_cast<NodeGraphEditorPanel*>(editor.content()), nullptr);
    EXPECT_EQ(WorkPaneRegistry::instance()->findFirst(1), editor.content());
    WorkPaneComponent inspector(workPaneNode(*layout, 2), nullptr);
    EXPECT_EQ(typeid(*inspector.content()), typeid(juce::Component));
    EXPECT_EQ(WorkPaneRegistry::instance()->findFirst(2), nullptr);
    EXPECT_EQ(inspector.toolbar().itemIds(), juce::Array<int>({4002, 4001, -1, -3, 1003}));
    WorkPaneComponent::setContentMaker(2, &CountingView::make);
    WorkPaneComponent registered(workPaneNode(*layout, 2), nullptr);
    EXPECT_NE(dynamic_cast<CountingView*>(registered.content()), nullptr);
    EXPECT_EQ(WorkPaneRegistry::instance()->findFirst(2), registered.content());

    // A new kind replaces the content (with no graph) and the toolbar.
    Node* node = editor.node();
    setInt(*node, A_TYPE, 2);
    EXPECT_NE(dynamic_cast<CountingView*>(editor.content()), nullptr);
    EXPECT_EQ(editor.toolbar().itemIds(), juce::Array<int>({4002, 4001, -1, -3, 1003}));
    EXPECT_EQ(WorkPaneRegistry::instance()->findFirst(1), nullptr);
}

TEST_F(WorkPaneTest, TheItemsFitArrangeCollapseAndExpand)
{
    RootNodeGraph scene;
    for (int i = 0; i < 3; ++i)
        scene.createNode(NT_FLOAT, 0, "", false, true, {0.0f, 0.0f});
    WorkPaneComponent editorPane(workPaneNode(*layout, 1), &scene);
    editorPane.setSize(800, 600);
    auto& panel = dynamic_cast<NodeGraphEditorPanel&>(*editorPane.content());
    panel.setView(3.0f, {500.0f, 500.0f});
    click(editorPane, 1002);
    EXPECT_LE(panel.getZoom(), 1.0f);
    click(editorPane, 3005);
    std::set<std::pair<float, float>> places;
    for (const auto& owned : scene.ownedItems())
        places.insert({owned.first->position().x, owned.first->position().y});
    EXPECT_EQ(places.size(), 3u) << "the arranged nodes stand apart";
    click(editorPane, 3006);

    WorkPaneComponent::setContentMaker(2, &CountingView::make);
    WorkPaneComponent::setContentMaker(4, &CountingView::make);
    WorkPaneComponent inspector(workPaneNode(*layout, 2), nullptr);
    WorkPaneComponent outliner(workPaneNode(*layout, 4), nullptr);
    CountingView::collapsed = CountingView::expanded = 0;
    click(inspector, 4001);
    click(inspector, 4002);
    click(outliner, 5001);
    click(outliner, 5002);
    click(outliner, 5002);
    EXPECT_EQ(CountingView::collapsed, 2);
    EXPECT_EQ(CountingView::expanded, 3);
}

TEST_F(WorkPaneTest, EveryPaneOfAKindFollowsItsLayoutAlsoWrittenOnAClientThread)
{
    WorkPaneComponent first(workPaneNode(*layout, 1), nullptr);
    WorkPaneComponent second(workPaneNode(*layout, 1), nullptr);
    WorkPaneComponent outliner(workPaneNode(*layout, 4), nullptr);
    Node* local = localPreferencesNode();
    ASSERT_NE(local, nullptr);
    setString(*local, A_NODE_GRAPH_EDITOR_TOOLBAR, "tbIn: 3006 -3 1003 tbOut: 1002 3005");
    for (WorkPaneComponent* pane : {&first, &second})
        EXPECT_EQ(pane->toolbar().itemIds(), juce::Array<int>({3006, -3, 1003}));
    EXPECT_EQ(outliner.toolbar().itemIds(), juce::Array<int>({5002, 5001, -1, -3, 1003}));
    std::thread client([local] { setString(*local, A_NODE_GRAPH_EDITOR_TOOLBAR, "tbIn: 1002 1003 tbOut: 3005 3006"); });
    client.join();
    EXPECT_TRUE(pumpUntil([&] {
        return first.toolbar().itemIds() == juce::Array<int>({1002, 1003}) &&
               second.toolbar().itemIds() == juce::Array<int>({1002, 1003});
    }));
    EXPECT_EQ(appTest::countLinesContaining("invalid toolbar item id"), 0);
}

TEST_F(WorkPaneTest, TheCustomiseDialogOpensBesideTheToolbarOnTheSideWithRoom)
{
    const juce::Rectangle<int> monitor(0, 0, 1280, 1024);
    struct Case
    {
        juce::Rectangle<int> toolbar;
        bool vertical;
        juce::Point<int> at;
    };
    const Case cases[] = {
        {{1254, 100, 26, 400}, true, {644, 175}},  // at the screen's right edge: to its left
        {{0, 100, 26, 400}, true, {36, 175}},     // at the left edge: to its right
        {{0, 900, 26, 100}, true, {36, 774}},     // kept on the screen at the bottom
        {{100, 980, 400, 26}, false, {0, 720}},   // near the bottom: above it
        {{900, 100, 400, 26}, false, {680, 136}}, // below it, kept on the screen at the right
    };
    for (const Case& c : cases)
        EXPECT_EQ(WorkPaneToolbarCustomiseDialog::placeBeside(c.toolbar, c.vertical, {600, 250}, monitor), c.at)
            << c.toolbar.toString();
}
} // namespace workPaneComponentTest
