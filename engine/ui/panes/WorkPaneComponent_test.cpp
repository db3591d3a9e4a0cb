#include "ui/panes/WorkPaneComponent.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "nodes/ApplicationSettings.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/UserInterfaceStart.h"
#include "ui/WorkPaneRegistry.h"
#include "ui/grapheditor/NodeGraphEditor.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"
#include "ui/grapheditor/OutlinerComponent.h"
#include "ui/inspector/NodeStackComponent.h"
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
    WorkPaneComponent::setContentMaker(2, nullptr);
    WorkPaneComponent editor(workPaneNode(*layout, 1), nullptr);
    EXPECT_NE(dynamic_cast<NodeGraphEditor*>(editor.content()), nullptr);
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

// The user interface's start registers the node inspector and the outliner as the views of their
// panes (the node graph window's right side is an inspector); its stop takes them back.
TEST_F(WorkPaneTest, WhileTheUserInterfaceRunsInspectorAndOutlinerPanesShowTheirViews)
{
    stopUserInterface();
    startUserInterface();
    {
        WorkPaneComponent inspector(workPaneNode(*layout, 2), nullptr);
        EXPECT_NE(dynamic_cast<NodeStackComponent*>(inspector.content()), nullptr);
        WorkPaneComponent outliner(workPaneNode(*layout, 4), nullptr);
        EXPECT_NE(dynamic_cast<OutlinerComponent*>(outliner.content()), nullptr);
        EXPECT_EQ(WorkPaneRegistry::instance()->findFirst(4), outliner.content());
        for (WorkPaneComponent* pane : {&inspector, &outliner})
            EXPECT_NE(dynamic_cast<CollapsibleWorkPaneContent*>(pane->content()), nullptr)
                << "the collapse and expand items reach its entries";
    }
    EXPECT_EQ(WorkPaneRegistry::instance()->findFirst(4), nullptr);
    stopUserInterface();
    for (int kind : {2, 4})
    {
        WorkPaneComponent empty(workPaneNode(*layout, kind), nullptr);
        EXPECT_EQ(typeid(*empty.content()), typeid(juce::Component)) << kind;
    }
    startUserInterface();
}

TEST_F(WorkPaneTest, TheItemsFitArrangeCollapseAndExpand)
{
    RootNodeGraph scene;
    for (int i = 0; i < 3; ++i)
        scene.createNode(NT_FLOAT, 0, "", false, true, {0.0f, 0.0f});
    WorkPaneComponent editorPane(workPaneNode(*layout, 1), &scene);
    editorPane.setSize(800, 600);
    NodeGraphEditorPanel* shown = dynamic_cast<NodeGraphEditor&>(*editorPane.content()).currentPanel();
    ASSERT_NE(shown, nullptr);
    NodeGraphEditorPanel& panel = *shown;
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

TEST_F(WorkPaneTest, TheCustomiseDialogOpensLeftOfAToolbarAtTheRightEdgeAndAboveOneNearTheBottom)
{
    // A pane with its toolbar on its right, in a window at the screen's right edge; then a
    // toolbar at the bottom of a window near the screen's bottom.
    struct Case
    {
        int placement;
        juce::Point<int> windowAt;
    };
    const juce::Rectangle<int> screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const Case cases[] = {{2, {screen.getRight() - 300, 100}}, {4, {100, screen.getBottom() - 200}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.placement);
        WorkPaneComponent pane(workPaneNode(*layout, 1, c.placement), nullptr);
        TestWindow window(pane, 300, 150);
        window.setTopLeftPosition(c.windowAt);
        ASSERT_TRUE(pumpUntil([&] { return window.getScreenPosition() == c.windowAt; }));
        const juce::Rectangle<int> bar = pane.toolbar().getScreenBounds();
        WorkPaneToolbarCustomiseDialog dialog(pane.itemFactory(), pane.toolbar());
        const juce::Rectangle<int> placed(dialog.getX(), dialog.getY(), WorkPaneToolbarCustomiseDialog::width,
                                          WorkPaneToolbarCustomiseDialog::height);
        if (c.placement == 2)
            EXPECT_EQ(placed.getRight(), bar.getX() - 10);
        else
            EXPECT_EQ(placed.getBottom(), bar.getY() - 10);
        EXPECT_TRUE(screen.contains(placed)) << placed.toString();
    }
}
} // namespace workPaneComponentTest

namespace workPaneComponentTest
{
// The item of the id among the component's descendants (a palette's or a toolbar's), or null.
juce::ToolbarItemComponent* itemWithId(juce::Component& parent, int id)
{
    for (juce::Component* child : parent.getChildren())
    {
        if (auto* item = dynamic_cast<juce::ToolbarItemComponent*>(child); item != nullptr && item->getItemId() == id)
            return item;
        if (juce::ToolbarItemComponent* deeper = itemWithId(*child, id))
            return deeper;
    }
    return nullptr;
}

int countOf(const juce::Array<int>& ids, int id)
{
    return int(std::count(ids.begin(), ids.end(), id));
}

// A drag: pressed on the item, moved in steps to the point (in the item's coordinates) and let go
// there once the toolkit's drag has arrived at it; the drag has ended once the release has reached
// the item's window (or deleted the item) and no drag is active.
struct Drag
{
    // A palette item dropped on the toolbar is the toolbar's when its release comes; an item
    // dragged off the toolbar is deleted by its release.
    std::shared_ptr<MouseEventWatch> sourceWindow;
    std::shared_ptr<MouseEventWatch> toolbarWindow;
    juce::DragAndDropContainer* container;
    juce::Component::SafePointer<juce::Component> item;
    bool ended() const
    {
        return (sourceWindow->releases + toolbarWindow->releases > 0 || item == nullptr) && container != nullptr &&
               !container->isDragAndDropActive();
    }
};

Drag drag(juce::Component& item, juce::Point<int> to, juce::Component& toolbar)
{
    Drag started{std::make_shared<MouseEventWatch>(*item.getTopLevelComponent()),
                 std::make_shared<MouseEventWatch>(*toolbar.getTopLevelComponent()),
                 juce::DragAndDropContainer::findParentDragContainerFor(&item), &item};
    const juce::Point<int> from = item.localPointToGlobal(item.getLocalBounds().getCentre());
    const juce::Point<int> target = item.localPointToGlobal(to);
    std::string command = "mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) + " mousedown 1";
    for (int step = 1; step <= 8; ++step)
    {
        const juce::Point<int> at = from + (target - from) * step / 8;
        command += " mousemove " + std::to_string(at.x) + " " + std::to_string(at.y);
    }
    xdotool(command);
    // As a user does, the button is let go once the drag has reached the point.
    juce::DragAndDropContainer* container = started.container;
    actWhen(
        [container, target] {
            return container != nullptr && container->isDragAndDropActive() &&
                   juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == target;
        },
        [] { xdotool("mouseup 1"); }, "the drag at its point");
    return started;
}

TEST_F(WorkPaneTest, CustomisingKeepsTheCustomiseItemAddsNoSecondCopyAndEveryPaneOfTheKindFollows)
{
    WorkPaneComponent other(workPaneNode(*layout, 1), nullptr);
    WorkPaneComponent pane(workPaneNode(*layout, 1), nullptr);
    TestWindow window(pane, 500, 300);
    WorkPaneToolbar& toolbar = pane.toolbar();
    ASSERT_EQ(toolbar.itemIds(), juce::Array<int>({1002, -1, 3005, 3006, -1, -3, 1003}));
    ModalWatchdog watchdog(12 * displayWait);
    // Each step runs once the one before it has landed, inside the dialog's modal loop.
    auto steps = std::make_shared<std::vector<std::function<Drag()>>>();
    juce::Component::SafePointer<WorkPaneToolbar> bar(&toolbar);
    auto onToolbar = [bar](juce::Component& item) {
        return item.getLocalPoint(bar.getComponent(), juce::Point<int>(bar->getWidth() / 2, bar->getHeight() / 2));
    };
    int afterCustomise = 0;
    int afterPaletteCopy = 0;
    int separatorsAfterDrop = 0;
    // The drags need the toolbar in sight: now and then the window manager places the dialog
    // itself, over the toolbar, and a user would move it aside first.
    auto clearOfTheToolbar = [bar](juce::Component& dialog) {
        return bar != nullptr && !dialog.getScreenBounds().intersects(bar->getScreenBounds());
    };
    actOnDialog<WorkPaneToolbarCustomiseDialog>(
        [clearOfTheToolbar, bar](WorkPaneToolbarCustomiseDialog& dialog) {
            if (!clearOfTheToolbar(dialog))
                dialog.setTopLeftPosition(bar->getScreenX(), bar->getScreenBounds().getBottom() + 10);
        },
        300);
    actWhen(
        [clearOfTheToolbar] {
            auto* dialog = shownDialog<WorkPaneToolbarCustomiseDialog>();
            return dialog != nullptr && clearOfTheToolbar(*dialog);
        },
        [&, steps, bar, onToolbar] {
            WorkPaneToolbarCustomiseDialog& dialog = *shownDialog<WorkPaneToolbarCustomiseDialog>();
            juce::Component::SafePointer<WorkPaneToolbarCustomiseDialog> shown(&dialog);
            *steps = {
                // The customise item dragged off the toolbar stays.
                [bar] { return drag(*itemWithId(*bar, 1003), {0, 200}, *bar); },
                // A second copy of an item on the toolbar is refused.
                [&, bar, shown, onToolbar] {
                    afterCustomise = countOf(bar->itemIds(), 1003);
                    juce::ToolbarItemComponent* fromPalette = itemWithId(*findChild<juce::ToolbarItemPalette>(*shown), 1002);
                    return drag(*fromPalette, onToolbar(*fromPalette), *bar);
                },
                // Separators can be added any number of times.
                [&, bar, shown, onToolbar] {
                    afterPaletteCopy = countOf(bar->itemIds(), 1002);
                    juce::ToolbarItemComponent* fromPalette = itemWithId(*findChild<juce::ToolbarItemPalette>(*shown), -1);
                    return drag(*fromPalette, onToolbar(*fromPalette), *bar);
                },
                // An item dragged off the toolbar goes.
                [&, bar] {
                    separatorsAfterDrop = countOf(bar->itemIds(), -1);
                    return drag(*itemWithId(*bar, 3006), {0, 200}, *bar);
                },
            };
            // The runner lives until the test ends: each step starts the next one.
            auto* next = &keepRunning(std::make_shared<std::function<void(size_t)>>());
            *next = [steps, next, shown](size_t index) {
                if (index == steps->size())
                {
                    if (shown != nullptr)
                        clickDialogButton(*shown, "OK");
                    return;
                }
                const Drag started = (*steps)[index]();
                actWhen([started] { return started.ended(); }, [next, index] { (*next)(index + 1); },
                        "the drag " + std::to_string(index));
            };
            (*next)(0);
        },
        "the customise dialog clear of the toolbar", 300);
    clickAt(*itemWithId(toolbar, 1003), itemWithId(toolbar, 1003)->getLocalBounds().getCentre());
    ASSERT_TRUE(pumpUntil([] { return shownDialog<WorkPaneToolbarCustomiseDialog>() == nullptr &&
                                      findOnDesktop<WorkPaneToolbarCustomiseDialog>() == nullptr; },
                          10 * displayWait));
    EXPECT_EQ(afterCustomise, 1);
    EXPECT_EQ(afterPaletteCopy, 1);
    EXPECT_EQ(separatorsAfterDrop, 3);
    const juce::Array<int> shown = toolbar.itemIds();
    EXPECT_EQ(countOf(shown, 1003), 1);
    EXPECT_FALSE(shown.contains(3006));
    const juce::String stored =
        juce::String::fromUTF8(localPreferencesNode()->attributes().valueById(A_NODE_GRAPH_EDITOR_TOOLBAR).getString());
    EXPECT_TRUE(stored.endsWith("tbOut: 3006")) << stored;
    EXPECT_EQ(other.toolbar().itemIds(), shown);
}
} // namespace workPaneComponentTest
