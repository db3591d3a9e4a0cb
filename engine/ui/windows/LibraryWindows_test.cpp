/*
 * Runs the library's window functions against real windows on the desktop and checks what a client
 * would notice: which window exists, what its callback heard, where the panes and graph boxes lie
 * and which place is remembered. Windows are found by their type on the desktop, since the
 * functions under test return nothing. The node graph window is built directly where its layout is
 * checked, and run modally where its closing is, with the actions queued before the blocking call.
 */
#include "ui/windows/LibraryWindows.h"

#include <gtest/gtest.h>

#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/RootNodeGraph.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/grapheditor/NodeGraphEditor.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"
#include "ui/grapheditor/NodeItemComponent.h"
#include "ui/inspector/NodeStackComponent.h"
#include "ui/panes/SplitPaneComponent.h"
#include "ui/panes/WorkPaneComponent.h"
#include "ui/panes/WorkPaneToolbar.h"
#include "ui/windows/ApiDbView.h"
#include "ui/windows/ApiNodeGraphView.h"

namespace libraryWindowsTest
{
using namespace guiTest;

// Records what the database window's callback was told. The object travels as userData and is cast
// back in note, so it has to be alive at each call.
struct Closes
{
    int calls = 0;
    bool closed = false;
    static void note(void* userData, bool closed)
    {
        auto* self = static_cast<Closes*>(userData);
        ++self->calls;
        self->closed = closed;
    }
};

class LibraryWindowsTest : public GuiAppTest
{
protected:
    // The database window lives in a file-level variable and would carry over into the next test,
    // so it goes before the base fixture is torn down.
    void TearDown() override
    {
        stopLibraryWindows();
        GuiAppTest::TearDown();
    }

    // Finds a hidden window too; null means that the window was deleted.
    static ApiDbView* dbWindow() { return findOnDesktop<ApiDbView>(); }
};

TEST_F(LibraryWindowsTest, TheDatabaseWindowIsOneHiddenByEscapeAndReplacedForAnotherRootGraph)
{
    ApiDbView::windowState() = {};
    Closes first;
    Closes second;
    showDbWindow(1, &Closes::note, &first, false);
    ApiDbView* window = dbWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Zizuza DB");
    EXPECT_EQ(window->view().getBounds().getWidth(), 400);
    EXPECT_EQ(window->getHeight(), 800);
    EXPECT_EQ(window->view().tabs().getNumTabs(), 0);
    EXPECT_EQ(window->view().tabs().getBounds(), window->view().getLocalBounds());
    // The key press goes to the active window, so Escape waits until this window has become it.
    ASSERT_TRUE(pumpUntil([&] { return windowIsActive(*window); }));
    pressKeysAndWait(*window, "Escape");
    EXPECT_TRUE(pumpUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(first.calls, 0) << "Escape only hides the window";
    EXPECT_TRUE(ApiDbView::windowState().isEmpty());

    // The same graph shows the hidden window again, the same callback kept.
    showDbWindow(1, &Closes::note, &second, false);
    EXPECT_EQ(dbWindow(), window);
    EXPECT_TRUE(window->isVisible());
    showDbWindow(1, &Closes::note, &second, false);
    EXPECT_EQ(first.calls + second.calls, 0);

    // Another root graph: the showing window hears true and makes way for a new one.
    showDbWindow(2, &Closes::note, &second, false);
    // The close is told to first, although the two later calls for graph 1 passed second: a window
    // keeps the callback it was made with.
    EXPECT_EQ(first.calls, 1);
    EXPECT_TRUE(first.closed);
    EXPECT_TRUE(ApiDbView::windowState().isNotEmpty());
    ASSERT_NE(dbWindow(), nullptr);
    EXPECT_TRUE(dbWindow()->isVisible());
    // Without destroy the showing window is closed, which tells second, but the object stays. The
    // call with destroy then finds it hidden, skips the close and just deletes it, so second.calls
    // stays at 1.
    closeDbWindow(false);
    EXPECT_EQ(second.calls, 1);
    EXPECT_NE(dbWindow(), nullptr);
    closeDbWindow(true);
    EXPECT_EQ(dbWindow(), nullptr);
    EXPECT_EQ(second.calls, 1);
}

TEST_F(LibraryWindowsTest, TheNodeGraphWindowShowsTheGraphLeftOfTheInspectorWithToolbarsOnTheLeft)
{
    RootNodeGraph scene;
    scene.setName("scene");
    // Built without runNodeGraphWindow, so no modal loop holds up the checks.
    ApiNodeGraphView window(scene, false);
    EXPECT_EQ(window.getName(), "NodeGraph 'scene'");
    auto* split = dynamic_cast<SplitPaneComponent*>(window.getContentComponent());
    ASSERT_NE(split, nullptr);
    auto* editor = dynamic_cast<WorkPaneComponent*>(split->firstChild());
    auto* inspector = dynamic_cast<WorkPaneComponent*>(split->secondChild());
    ASSERT_TRUE(editor != nullptr && inspector != nullptr);
    auto* graphEditor = dynamic_cast<NodeGraphEditor*>(editor->content());
    ASSERT_NE(graphEditor, nullptr);
    EXPECT_EQ(graphEditor->shownGraph(), &scene);
    ASSERT_NE(graphEditor->currentPanel(), nullptr);
    EXPECT_EQ(graphEditor->currentPanel()->shownGraph(), &scene);
    // 2 is the kind buildLayout gives the inspector's pane; the editor's pane gets 1.
    EXPECT_EQ(inspector->node()->attributes().valueById(A_TYPE).getInt(), 2);
    EXPECT_NE(dynamic_cast<NodeStackComponent*>(inspector->content()), nullptr) << "the node inspector";
    window.setSize(1000, 600);
    // Sizing the content itself keeps the title bar and border out of the figures: the split value
    // 0.7 of 1000 puts the divider at 700.
    window.getContentComponent()->setBounds(0, 0, 1000, 600);
    EXPECT_EQ(split->dividerPosition(), 700);
    for (WorkPaneComponent* pane : {editor, inspector})
    {
        EXPECT_TRUE(pane->toolbar().isVertical());
        EXPECT_EQ(pane->toolbar().getBounds(), juce::Rectangle<int>(0, 0, 26, 600));
    }
    // Creation order in the window's own graph: inspector pane, graph editor pane, split.
    std::vector<int> kinds;
    // buildLayout creates nothing but nodes in this graph, so the downcast holds.
    for (const auto& owned : window.layout().ownedItems())
        kinds.push_back(static_cast<Node*>(owned.first)->type());
    EXPECT_EQ(kinds, std::vector<int>({NT_WORK_PANE, NT_WORK_PANE, NT_SPLIT_PANE}));
}

// The window's graph area as it opens, and the boxes of the graph in its pixels.
struct OpenedGraph
{
    // Null when the split, its first pane or the editor was not found; boxes is then empty.
    NodeGraphEditorPanel* panel = nullptr;
    std::vector<juce::Rectangle<float>> boxes;
};

// Boxes come back in the order of items. An item without a component gets an empty rectangle,
// which keeps the indexes of the two lists in step.
OpenedGraph openedGraph(ApiNodeGraphView& window, const std::vector<Node*>& items)
{
    OpenedGraph opened;
    auto* split = dynamic_cast<SplitPaneComponent*>(window.getContentComponent());
    auto* pane = split != nullptr ? dynamic_cast<WorkPaneComponent*>(split->firstChild()) : nullptr;
    auto* editor = pane != nullptr ? dynamic_cast<NodeGraphEditor*>(pane->content()) : nullptr;
    opened.panel = editor != nullptr ? editor->currentPanel() : nullptr;
    if (opened.panel == nullptr)
        return opened;
    for (const Node* item : items)
    {
        const NodeItemComponent* box = opened.panel->findComponent(item);
        // Both corners are converted, so the box's size is in view pixels as well as its position.
        opened.boxes.push_back(box == nullptr ? juce::Rectangle<float>()
                                              : juce::Rectangle<float>(opened.panel->graphToView(box->getPosition()),
                                                                       opened.panel->graphToView(box->getPosition() + box->getSize())));
    }
    return opened;
}

// A graph built through the exported interface, shown as the plug-in shows it (unfolded) and
// as it was left: the rows fit the editor at the zoom it opens with, beside the overview square.
TEST_F(LibraryWindowsTest, TheNodeGraphWindowWrapsTheRowsOfUnfedItemsToItsEditorAndPlacesItemsMadeWithoutAPlace)
{
    for (const bool unfold : {true, false})
    {
        SCOPED_TRACE(unfold ? "unfolded" : "kept");
        // The state is one static string for all node graph windows. Cleared, it makes the window
        // open at 1280 x 800 whatever an earlier test stored.
        ApiNodeGraphView::windowState() = {};
        RootNodeGraph scene;
        std::vector<Node*> items;
        for (int i = 0; i < (unfold ? 100 : 12); ++i)
        {
            // Every item starts at the origin, so without a layout all the boxes would lie over
            // each other.
            items.push_back(scene.createNode(i % 2 == 0 ? NT_TEX_RGB : NT_TEX_FLOAT, 0, "", false, false, {0, 0}));
            items.back()->markWithoutPlace();
        }
        ApiNodeGraphView window(scene, unfold);
        const OpenedGraph opened = openedGraph(window, items);
        ASSERT_NE(opened.panel, nullptr);
        // openingRowWidth works out the row width for zoom 1; at another zoom the pixel checks
        // below would measure something else.
        ASSERT_EQ(opened.panel->getZoom(), 1.0f);
        const juce::Rectangle<float> view = opened.panel->getLocalBounds().toFloat();
        const float side = opened.panel->getOverviewSize();
        const juce::Rectangle<float> overview(0, 0, side, side);
        // Starts at the lowest edge and is pulled up to the highest box, so a first row above the
        // view shows as a negative value.
        float top = view.getBottom();
        int shown = 0;
        for (size_t i = 0; i < items.size(); ++i)
        {
            const juce::Rectangle<float>& box = opened.boxes[i];
            EXPECT_TRUE(box.getX() >= side && box.getRight() <= view.getRight()) << i << ": " << box.toString();
            EXPECT_FALSE(box.intersects(overview)) << i << ": " << box.toString();
            // Comparing with the earlier boxes alone covers each pair once.
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(box.intersects(opened.boxes[j])) << i << " over " << j;
            top = std::min(top, box.getY());
            shown += view.contains(box) ? 1 : 0;
        }
        EXPECT_GE(top, 0.0f) << "the first row in view";
        if (!unfold)
            EXPECT_EQ(shown, 12) << "all in view";
        else
            EXPECT_GE(shown, 12) << "some rows in view";
        // The window gave the items places in the scene itself, not just on screen.
        for (const Node* item : items)
            EXPECT_TRUE(item->hasPlace());
    }
}

TEST_F(LibraryWindowsTest, ANodeGraphWindowClosedByItsButtonOpensTheNextOneThereButNotOneEndedByClose)
{
    ApiNodeGraphView::windowState() = {};
    RootNodeGraph scene;
    ModalWatchdog watchdog(4 * displayWait);
    // First window: 1280 x 800; closed through its close button after a move.
    auto shownAt = [](int width, int height) {
        // The predicate is polled after shownAt has returned, so it captures the sizes by value.
        return [width, height] {
            auto* w = findOnDesktop<ApiNodeGraphView>();
            return w != nullptr && w->isShowing() && w->getWidth() == width && w->getHeight() == height;
        };
    };
    // Queued before runNodeGraphWindow, which does not return until the window is closed; the
    // action has to run from inside its modal loop.
    actWhen(shownAt(1280, 800),
            [] {
                auto* w = findOnDesktop<ApiNodeGraphView>();
                // Bounds unlike the opening ones, so that the second window at 700 x 500 can only
                // have got its size from the stored state.
                w->setBounds(50, 60, 700, 500);
                w->closeButtonPressed();
            },
            "the first node graph window, 1280 x 800");
    runNodeGraphWindow(scene, false);
    const juce::String stored = ApiNodeGraphView::windowState();
    EXPECT_TRUE(stored.startsWith("50 60 700 500")) << stored;
    actWhen(shownAt(700, 500),
            [] {
                auto* w = findOnDesktop<ApiNodeGraphView>();
                // Had closeNodeGraphWindow stored the state, this new size would show up in the
                // comparison with stored below.
                w->setSize(900, 650);
                closeNodeGraphWindow();
                EXPECT_EQ(w->getContentComponent(), nullptr) << "the panes go at once";
            },
            "the second node graph window where the first was left");
    runNodeGraphWindow(scene, false);
    EXPECT_EQ(ApiNodeGraphView::windowState(), stored);
    EXPECT_EQ(findOnDesktop<ApiNodeGraphView>(), nullptr);
}
} // namespace libraryWindowsTest
