#include "app/ApplicationActions.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

#include "app/AppTestSupport.h"
#include "app/Clipboard.h"
#include "base/Pasteboard.h"
#include "nodes/ChangeManager.h"
#include "nodes/EngineVersion.h"
#include "nodes/GraphEditing.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"
#include "nodes/UndoManager.h"
#include "project/Package.h"
#include "project/ProjectManager.h"
#include "ui/WorkPaneRegistry.h"

namespace applicationActionsTest
{
using appTest::countLinesContaining;
using appTest::logLines;
using liveGraphTest::TV_FLOAT;
using liveGraphTest::TV_MIXER;

// Stands in for the scene reader: "nodes:N" creates N float nodes 10 units apart, "fail:TEXT"
// fails with that error text.
int readTestScene(const std::string& text, const FileName&, RootNodeGraph& target, Package*, std::string& errorText)
{
    if (text.rfind("fail:", 0) == 0)
    {
        errorText = text.substr(5);
        return 2;
    }
    const int count = text.rfind("nodes:", 0) == 0 ? std::atoi(text.c_str() + 6) : 0;
    for (int i = 0; i < count; ++i)
        target.createNode(TV_FLOAT, 0, "read " + std::to_string(i), false, true, {10.0f * float(i), 0.0f});
    return 0;
}

class RecordingMainWindow : public MainWindow
{
public:
    std::vector<std::pair<std::string, int>>* messages;
    explicit RecordingMainWindow(std::vector<std::pair<std::string, int>>* sink) : messages(sink) {}
    juce::Component* content() override { return nullptr; }
    void showStatusMessage(const juce::String& text, int milliseconds) override
    {
        messages->emplace_back(text.toStdString(), milliseconds);
    }
    void runScript(int, bool) override {}
};

// A graph editor that shows one graph; the mouse is never over it.
class FakeGraphEditor : public GraphEditorPane
{
public:
    NodeGraph* graph = nullptr;
    std::vector<NodeItem*> shown;
    NodeGraph* shownGraph() const override { return graph; }
    Zizuza::Vec2<float> mouseGraphPosition() const override { return {-1.0f, -1.0f}; }
    Zizuza::Vec2<float> visibleCentre() const override { return {500.0f, 400.0f}; }
    void showItem(NodeGraph*, NodeItem* item) override { shown.push_back(item); }
};

class ApplicationActionsTest : public appTest::StartedAppTest
{
protected:
    juce::File folder;
    std::vector<std::pair<std::string, int>> statusMessages;

    void SetUp() override
    {
        appTest::StartedAppTest::SetUp();
        liveGraphTest::registerTestTypes();
        setGeneralPasteboard(std::make_unique<InProcessPasteboard>());
        ApplicationActions::setSceneTextReader(readTestScene);
        UndoManager::reset();
        zizuzaApp().setMainWindow(std::make_unique<RecordingMainWindow>(&statusMessages));
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("application_actions_" + juce::Uuid().toString());
        ASSERT_TRUE(folder.createDirectory());
    }

    void TearDown() override
    {
        UndoManager::shutdown();
        ApplicationActions::setSceneTextReader(nullptr);
        folder.deleteRecursively();
        appTest::StartedAppTest::TearDown();
    }

    RootNodeGraph& scene() { return *ProjectManager::instance()->project->sceneGraph; }
    ChangeManager& changes() { return *ChangeManager::instance(); }

    juce::File package(const std::string& name, const std::string& project)
    {
        const juce::File file = folder.getChildFile(name);
        RefPtr<Package> written = Package::open(FileName(file.getFullPathName().toStdString()), Package::WRITE, false);
        EXPECT_TRUE(written);
        if (!project.empty())
            EXPECT_TRUE(written->writeFile(FileName("project.rvs"), project.data(), project.size()));
        else
            EXPECT_TRUE(written->writeFile(FileName("other.txt"), "x", 1));
        EXPECT_TRUE(written->close());
        return file;
    }
};

TEST_F(ApplicationActionsTest, CutOfTwoNodesCopiesAndRemovesThemAndOneUndoBringsThemBack)
{
    Node* a = scene().createNode(TV_FLOAT, 0, "a", false, true, {0, 0});
    Node* b = scene().createNode(TV_FLOAT, 0, "b", false, true, {20, 0});
    changes().select(a, false, false);
    changes().select(b, false, false);

    EXPECT_EQ(ApplicationActions::copySelectedItems(), 2);
    ApplicationActions::deleteSelectedItems();
    EXPECT_TRUE(scene().ownedItems().empty());
    ASSERT_NE(zizuzaApp().clipboard()->graph(), nullptr);
    EXPECT_EQ(zizuzaApp().clipboard()->graph()->ownedItems().size(), 2u);

    EXPECT_TRUE(ApplicationActions::undoOrRedo(false));
    EXPECT_EQ(scene().ownedItems().size(), 2u);
}

TEST_F(ApplicationActionsTest, PasteIntoTheSourceGraphReconnectsInputsWhoseSourcesStillExist)
{
    Node* kept = scene().createNode(TV_FLOAT, 0, "kept", false, true, {0, 0});
    Node* doomed = scene().createNode(TV_FLOAT, 0, "doomed", false, true, {0, 50});
    Node* first = scene().createNode(TV_MIXER, 0, "first", false, true, {100, 0});
    Node* second = scene().createNode(TV_MIXER, 0, "second", false, true, {100, 50});
    first->pin(P_AMOUNT).connectTo(kept, 0);
    second->pin(P_AMOUNT).connectTo(doomed, 0);
    zizuzaApp().clipboard()->copy({first, second});
    scene().destroyItem(doomed, false);

    ApplicationActions::pasteFromClipboardInto(&scene(), {300.0f, 300.0f});
    std::vector<Node*> mixers;
    scene().findNodes(TV_MIXER, mixers, false);
    ASSERT_EQ(mixers.size(), 4u);
    Node* firstCopy = mixers[2];
    Node* secondCopy = mixers[3];
    EXPECT_EQ(firstCopy->name(), "first");
    EXPECT_EQ(firstCopy->pin(P_AMOUNT).connectedItem(), kept);
    EXPECT_EQ(secondCopy->pin(P_AMOUNT).connectedItem(), nullptr);
    EXPECT_FLOAT_EQ((firstCopy->position().x + secondCopy->position().x) / 2, 300.0f);

    // Pasted again, into another graph, without reconnection.
    NodeGraph* other = scene().createGraph(GT_STANDARD, 0, "other", false, {0, 0});
    ApplicationActions::pasteFromClipboardInto(other, ApplicationActions::noPosition());
    std::vector<Node*> pasted;
    other->findNodes(TV_MIXER, pasted, false);
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[0]->pin(P_AMOUNT).connectedItem(), nullptr);
}

TEST_F(ApplicationActionsTest, ImportedPackagesPlaceOneItemAtThePositionAndSeveralInANamedSubGraph)
{
    ApplicationActions::importSceneFile(package("one.drux", "nodes:1"), &scene(), {100.0f, 50.0f});
    ASSERT_EQ(scene().ownedItems().size(), 1u);
    NodeItem* single = scene().ownedItems().begin()->first;
    EXPECT_TRUE(single->isNode());
    EXPECT_FLOAT_EQ(single->position().x, 100.0f);
    EXPECT_FLOAT_EQ(single->position().y, 50.0f);

    ApplicationActions::importSceneFile(package("three.drux", "nodes:3"), &scene(), {-40.0f, 70.0f});
    NodeGraph* group = scene().findFirstGraph(GT_STANDARD);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name(), "three.drux");
    EXPECT_FLOAT_EQ(group->position().x, -40.0f);
    EXPECT_FLOAT_EQ(group->position().y, 70.0f);
    EXPECT_EQ(group->ownedItems().size(), 3u);
    EXPECT_EQ(scene().ownedItems().size(), 2u);

    EXPECT_TRUE(ApplicationActions::undoOrRedo(false));
    EXPECT_EQ(scene().findFirstGraph(GT_STANDARD), nullptr);
    EXPECT_EQ(scene().ownedItems().size(), 1u);
}

TEST_F(ApplicationActionsTest, PackagesWithoutProjectAndReaderFailuresChangeNothing)
{
    const juce::File noProject = package("empty.drux", "");
    ApplicationActions::importSceneFile(noProject, &scene(), {0, 0});
    EXPECT_EQ(countLinesContaining("doesn't contain a project file"), 1);

    const juce::File broken = folder.getChildFile("broken.drux");
    ASSERT_TRUE(broken.replaceWithText("not a package"));
    ApplicationActions::importSceneFile(broken, &scene(), {0, 0});
    EXPECT_EQ(countLinesContaining("is invalid"), 1);

    const size_t linesBefore = logLines().size();
    const juce::File silent = folder.getChildFile("silent.rvs");
    ASSERT_TRUE(silent.replaceWithText("fail:"));
    ApplicationActions::importSceneFile(silent, &scene(), {0, 0});
    EXPECT_EQ(logLines().size(), linesBefore);

    const juce::File reported = folder.getChildFile("reported.rvs");
    ASSERT_TRUE(reported.replaceWithText("fail:bad node"));
    ApplicationActions::importSceneFile(reported, &scene(), {0, 0});
    EXPECT_EQ(countLinesContaining("Error during loading of VazivuDodaro macro:bad node"), 1);
    EXPECT_TRUE(scene().ownedItems().empty());

    // Without a target and without an editor there is nowhere to put the items.
    const juce::File plain = folder.getChildFile("plain.rvs");
    ASSERT_TRUE(plain.replaceWithText("nodes:2"));
    ApplicationActions::importSceneFile(plain, nullptr, {0, 0});
    EXPECT_EQ(countLinesContaining("no editor panel available"), 1);
}

TEST_F(ApplicationActionsTest, GroupingAndUngroupingFollowTheSelectionAndInspectability)
{
    Node* a = scene().createNode(TV_FLOAT, 0, "a", false, true, {0, 0});
    NodeGraph* other = scene().createGraph(GT_STANDARD, 0, "other", false, {0, 0});
    Node* inner = other->createNode(TV_FLOAT, 0, "inner", false, true, {0, 0});
    changes().select(inner, false, false);
    ApplicationActions::groupSelectedItems(&scene());
    EXPECT_TRUE(changes().isSelected(inner));
    EXPECT_EQ(scene().ownedItems().size(), 2u);

    changes().clearSelection();
    changes().select(a, false, false);
    ApplicationActions::groupSelectedItems(&scene());
    ASSERT_EQ(changes().selectedItemCount(), 1u);
    std::vector<NodeItem*> selected;
    changes().selectedItems(selected);
    ASSERT_TRUE(selected[0]->isGraph());
    NodeGraph* group = static_cast<NodeGraph*>(selected[0]);
    EXPECT_EQ(group->ownedItems().size(), 1u);

    ApplicationActions::ungroupGraph(group);
    std::vector<Node*> floats;
    scene().findNodes(TV_FLOAT, floats, false);
    ASSERT_EQ(floats.size(), 1u);
    EXPECT_EQ(floats[0]->name(), "a");
    EXPECT_TRUE(changes().isSelected(floats[0]));
    EXPECT_EQ(scene().ownedItems().size(), 2u);

    // Both steps undo and redo: the group made again by the first undo is the one the second
    // undo dissolves.
    const auto topFloats = [this] {
        std::vector<Node*> found;
        scene().findNodes(TV_FLOAT, found, false);
        return found.size();
    };
    EXPECT_TRUE(ApplicationActions::undoOrRedo(false));
    EXPECT_EQ(topFloats(), 0u);
    EXPECT_TRUE(ApplicationActions::undoOrRedo(false));
    EXPECT_EQ(topFloats(), 1u);
    EXPECT_TRUE(ApplicationActions::undoOrRedo(true));
    EXPECT_TRUE(ApplicationActions::undoOrRedo(true));
    EXPECT_EQ(topFloats(), 1u);
    EXPECT_EQ(scene().ownedItems().size(), 2u);
    EXPECT_EQ(countLinesContaining("Item for undo action missing"), 0);
}

TEST_F(ApplicationActionsTest, WithoutATargetTheFirstEditorTakesPastesAtItsCentreAndRevealsItems)
{
    FakeGraphEditor editor;
    editor.graph = scene().createGraph(GT_STANDARD, 0, "edited", false, {0, 0});
    zizuzaApp().workPaneRegistry()->add(WORK_PANE_GRAPH_EDITOR, &editor);
    Node* a = scene().createNode(TV_FLOAT, 0, "a", false, true, {0, 0});
    Node* b = scene().createNode(TV_FLOAT, 0, "b", false, true, {40, 20});
    zizuzaApp().clipboard()->copy({a, b});

    ApplicationActions::pasteFromClipboard();
    std::vector<Node*> pasted;
    editor.graph->findNodes(TV_FLOAT, pasted, false);
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_FLOAT_EQ((pasted[0]->position().x + pasted[1]->position().x) / 2, 500.0f);
    EXPECT_FLOAT_EQ((pasted[0]->position().y + pasted[1]->position().y) / 2, 400.0f);
    EXPECT_TRUE(changes().isSelected(pasted[0]));

    // An item inside a pin is revealed through the node that owns the pin, with the pin selected.
    Node* mixer = scene().createNode(TV_MIXER, 0, "mixer", false, true, {0, 0});
    NodeItem* inner = mixer->pin(P_AMOUNT).ownedItem();
    ASSERT_NE(inner, nullptr);
    ApplicationActions::showInGraphEditor(inner, nullptr);
    ASSERT_EQ(editor.shown.size(), 1u);
    EXPECT_EQ(editor.shown[0], mixer);
    EXPECT_TRUE(changes().isPinSelected(&mixer->pin(P_AMOUNT)));
    zizuzaApp().workPaneRegistry()->remove(WORK_PANE_GRAPH_EDITOR, &editor);
}

TEST_F(ApplicationActionsTest, UndoWithNothingToUndoShowsTheStatusText)
{
    EXPECT_FALSE(ApplicationActions::undoOrRedo(false));
    EXPECT_FALSE(ApplicationActions::undoOrRedo(true));
    ASSERT_EQ(statusMessages.size(), 2u);
    EXPECT_EQ(statusMessages[0], std::make_pair(std::string("No actions to undo"), 5000));
    EXPECT_EQ(statusMessages[1], std::make_pair(std::string("No actions to redo"), 5000));
}

TEST_F(ApplicationActionsTest, UngroupingAGraphThatIsNotInspectableIsRefused)
{
    static const NodeGraphInfo closed(GT_UNKNOWN, PT_UNKNOWN, "", "closed", 0, NodeGraphInfo::NOT_INSPECTABLE, nullptr,
                                      nullptr, 0);
    NodeGraph graph(closed, "closed", int32_t(currentEngineVersion));
    ApplicationActions::ungroupGraph(&graph);
    EXPECT_EQ(countLinesContaining("Only inspectable node graphs can be ungrouped."), 1);
}

} // namespace applicationActionsTest
