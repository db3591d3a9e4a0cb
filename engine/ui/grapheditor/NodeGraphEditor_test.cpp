/*
 * Checks which tabs a graph editor shows as graphs are opened, renamed, closed and deleted, and as
 * the whole project is replaced. The tests act on the application's one ProjectManager and the
 * scene graph of its project, and an open editor is expected to follow. Close buttons and clicks
 * take effect through posted messages, so deliverChangeMessages has to run between such an action
 * and its check.
 */
#include "ui/grapheditor/NodeGraphEditor.h"

#include "nodes/ChangeManager.h"
#include "project/ProjectManager.h"
#include "ui/grapheditor/GraphEditorTestSupport.h"
#include "nodes/RootNodeGraph.h"

namespace nodeGraphEditorTest
{
using namespace graphEditorTest;

class NodeGraphEditorTest : public appTest::StartedAppTest
{
protected:
    static ProjectManager& projects() { return *ProjectManager::instance(); }
    // Read anew on each call: after newProject or resetProject it gives the new project's graph,
    // while a reference kept from before would dangle.
    static NodeGraph& scene() { return *projects().project->sceneGraph; }

    static juce::String title(NodeGraphEditor& editor, int index)
    {
        return editor.getTabs().getTabbedButtonBar().getTabButton(index)->getButtonText();
    }

    static bool closeButtonShown(NodeGraphEditor& editor, int index)
    {
        juce::Component* extra = editor.getTabs().getTabbedButtonBar().getTabButton(index)->getExtraComponent();
        // False both for a tab without a button and for one whose button is hidden; the first tab
        // is therefore also checked for having none.
        return extra != nullptr && extra->isVisible();
    }

    static void deliverChangeMessages()
    {
        // Tab changes and triggerClick are delivered asynchronously, so the loop runs for 50 ms to
        // let them arrive.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
};

TEST_F(NodeGraphEditorTest, WithoutAProjectThereIsNoTabAndNothingToAct)
{
    projects().closeProject();
    NodeGraphEditor editor;
    EXPECT_EQ(editor.getTabs().getNumTabs(), 0);
    EXPECT_EQ(editor.currentPanel(), nullptr);
    // With no current panel these calls have nothing to work on, and none of them may open a tab.
    editor.zoomToFit();
    editor.arrangeItems(false);
    editor.showItem(nullptr, nullptr);
    EXPECT_EQ(editor.getTabs().getNumTabs(), 0);
    // The editor was made before this project existed, so the tab has to come from the change
    // notice and not from the constructor.
    projects().newProject();
    ASSERT_EQ(editor.getTabs().getNumTabs(), 1) << "a new project brings the root tab";
    EXPECT_EQ(editor.currentPanel()->getGraph(), &scene());
}

TEST_F(NodeGraphEditorTest, TabsAreTitledOpenedOnceClosedAndFollowTheirGraphs)
{
    scene().setName("");
    NodeGraph* nested = scene().createGraph(GT_STANDARD, 0, "", false, {0, 0});
    nested->setName("");
    NodeGraph* other = scene().createGraph(GT_STANDARD, 0, "other", false, {100, 0});
    NodeGraphEditor editor;
    EXPECT_EQ(WorkPaneRegistry::instance()->findFirst(WORK_PANE_GRAPH_EDITOR), &editor);
    // With an empty name the first tab's title is one space, while a tab opened later falls back
    // to "Node Graph".
    EXPECT_EQ(title(editor, 0), " ");
    editor.openGraph(nested);
    editor.openGraph(other);
    EXPECT_EQ(title(editor, 1), "Node Graph");
    // Opening a graph that already has a tab selects that tab, here index 1 of root, nested and
    // other.
    editor.openGraph(nested);
    ASSERT_EQ(editor.getTabs().getNumTabs(), 3) << "a graph has one tab";
    EXPECT_EQ(editor.getTabs().getCurrentTabIndex(), 1);
    deliverChangeMessages();
    EXPECT_TRUE(closeButtonShown(editor, 1));
    EXPECT_FALSE(closeButtonShown(editor, 2));
    EXPECT_EQ(editor.getTabs().getTabbedButtonBar().getTabButton(0)->getExtraComponent(), nullptr);

    // Renames retitle, also to an empty title.
    other->setName("renamed");
    EXPECT_EQ(title(editor, 2), "renamed");
    scene().setName("");
    nested->setName("");
    // A rename is taken over as it is: the fallback title applies on opening, not here.
    EXPECT_EQ(title(editor, 1), "");

    // The close button of the current tab 2 makes tab 1 current.
    editor.openGraph(other);
    deliverChangeMessages();
    ASSERT_TRUE(closeButtonShown(editor, 2));
    // The ASSERT above has made sure that the component exists. The click is posted, so the tab is
    // still there until the messages run.
    static_cast<juce::Button*>(editor.getTabs().getTabbedButtonBar().getTabButton(2)->getExtraComponent())->triggerClick();
    deliverChangeMessages();
    ASSERT_EQ(editor.getTabs().getNumTabs(), 2);
    EXPECT_EQ(editor.getTabs().getCurrentTabIndex(), 1);
    EXPECT_TRUE(closeButtonShown(editor, 1));

    // A deleted graph takes its tab with it.
    scene().destroyItem(nested, true);
    EXPECT_EQ(editor.getTabs().getNumTabs(), 1);
    EXPECT_EQ(editor.currentPanel()->getGraph(), &scene());
}

TEST_F(NodeGraphEditorTest, AReplacedProjectLeavesNoTabOnTheOldGraphsAndOpensTheNewRoot)
{
    NodeGraph* nested = scene().createGraph(GT_STANDARD, 0, "nested", false, {0, 0});
    NodeGraphEditor editor;
    editor.openGraph(nested);
    ASSERT_EQ(editor.getTabs().getNumTabs(), 2);
    projects().resetProject();
    ASSERT_EQ(editor.getTabs().getNumTabs(), 1);
    // The old scene is gone by now, so a panel still on it would hold a dangling graph.
    EXPECT_EQ(editor.currentPanel()->getGraph(), &scene());
    EXPECT_EQ(editor.firstGraph(), &scene());

    // An editor made for a graph of its own keeps it.
    NodeGraph own(*NodeTypeRegistry::instance().graphInfo(GT_STANDARD), "own", 0);
    // The graph is declared before its editor and so is destroyed after it, which keeps the
    // panel's graph valid to the end.
    NodeGraphEditor window(&own);
    projects().resetProject();
    ASSERT_EQ(window.getTabs().getNumTabs(), 1);
    EXPECT_EQ(window.currentPanel()->getGraph(), &own);
}
} // namespace nodeGraphEditorTest
