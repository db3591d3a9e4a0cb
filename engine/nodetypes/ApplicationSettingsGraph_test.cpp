/*
 * Tests the settings graph from construction through removal to repair. The fixture builds a fresh
 * graph for each test on top of the live graph set-up, and the test log tells silent operations
 * from those that report an error. The protection test compares node pointers, to tell a kept node
 * from a new one of the same type.
 */
#include "nodetypes/ApplicationSettingsGraph.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodesTestSupport.h"

namespace applicationSettingsTest
{

// Gives the names in the order ownedItems lists them, which lets a test check content and order in
// one comparison.
std::vector<std::string> memberNames(const NodeGraph& graph)
{
    std::vector<std::string> names;
    for (const auto& entry : graph.ownedItems())
        names.push_back(entry.first->name());
    return names;
}

class ApplicationSettings : public liveGraphTest::LiveGraphTest
{
protected:
    std::unique_ptr<ApplicationSettingsGraph> settings;
    NodesTestLog log;

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        // The test types' registration has its own lines; only the graph's count here.
        NodesTestLog::clear();
        settings = std::make_unique<ApplicationSettingsGraph>();
    }
    void TearDown() override
    {
        // The graph goes before the base fixture tears down what it set up.
        settings.reset();
        LiveGraphTest::TearDown();
    }
};

} // namespace applicationSettingsTest

using ApplicationSettings = applicationSettingsTest::ApplicationSettings;

TEST_F(ApplicationSettings, NewGraphHoldsItsFiveNodes)
{
    using applicationSettingsTest::memberNames;
    EXPECT_EQ(settings->type(), GT_APP_SETTINGS);
    EXPECT_EQ(settings->name(), "Application settings");
    EXPECT_EQ(memberNames(*settings),
              (std::vector<std::string>{"Local preferences", "Remote preferences", "Root Split Pane",
                                        "Alembic import preferences", "OBJ import preferences"}));
    const std::pair<Node*, NodeType> finders[] = {{settings->localPreferencesNode(), NT_LOCAL_APP_PREFS},
                                                  {settings->remotePreferencesNode(), NT_REMOTE_APP_PREFS},
                                                  {settings->rootSplitPaneNode(), NT_SPLIT_PANE}};
    for (const auto& [found, type] : finders)
    {
        ASSERT_NE(found, nullptr) << type;
        EXPECT_EQ(found->type(), type);
    }
    // A line left in the log fails the test with its text, so building the graph must be silent.
    for (const std::string& line : NodesTestLog::lines())
        ADD_FAILURE() << line;
}

TEST_F(ApplicationSettings, ProtectedNodesStayWhileOthersGoAndReturn)
{
    Node* local = settings->localPreferencesNode();
    Node* remote = settings->remotePreferencesNode();
    Node* splitPane = settings->rootSplitPaneNode();
    ASSERT_TRUE(local && remote && splitPane);
    // Destroying a protected node does nothing and both replacements give null; the loop goes on
    // using the node after destroyItem, which relies on that.
    for (Node* node : {local, remote, splitPane})
    {
        settings->destroyItem(node, false);
        EXPECT_EQ(node->replaceWithNode(NT_NIM_VERSION, false, false, true), nullptr);
        EXPECT_EQ(settings->replaceItemWithGraph(node, GT_STANDARD, false, false), nullptr);
    }
    EXPECT_EQ(settings->localPreferencesNode(), local);
    EXPECT_EQ(settings->remotePreferencesNode(), remote);
    EXPECT_EQ(settings->rootSplitPaneNode(), splitPane);
    // Null is refused as well, so destroyItem and the replacements ignore it.
    EXPECT_FALSE(settings->isRemovable(nullptr));

    Node* objPreferences = settings->findFirstNode(NT_IMPORT_OBJ_PREFS);
    ASSERT_NE(objPreferences, nullptr);
    EXPECT_TRUE(settings->isRemovable(objPreferences));
    settings->destroyItem(objPreferences, false);
    EXPECT_EQ(settings->findFirstNode(NT_IMPORT_OBJ_PREFS), nullptr);

    // The duplicate comes after the original, so evaluation keeps the original; the project
    // settings node is of no wanted type and is dropped.
    Node* secondLocal = settings->createNode(NT_LOCAL_APP_PREFS, 0, "", false, true, {0, 0});
    Node* stray = settings->createNode(NT_PROJECT_SETTINGS, 0, "", false, true, {0, 0});
    ASSERT_NE(secondLocal, nullptr);
    ASSERT_NE(stray, nullptr);
    splitPane->setName("Renamed");

    // One call has to undo four changes: the missing OBJ preferences, the duplicate, the stray
    // node and the new name.
    settings->onEvaluate();

    std::vector<Node*> locals;
    settings->findNodes(NT_LOCAL_APP_PREFS, locals, false);
    EXPECT_EQ(locals, std::vector<Node*>{local});
    EXPECT_EQ(settings->findFirstNode(NT_PROJECT_SETTINGS), nullptr);
    // The node destroyed above is back as a new one, since evaluation wants this type too.
    EXPECT_NE(settings->findFirstNode(NT_IMPORT_OBJ_PREFS), nullptr);
    EXPECT_EQ(splitPane->name(), "Root Split Pane");
    EXPECT_EQ(settings->ownedItems().size(), 5u);
}

TEST_F(ApplicationSettings, FindersReportMissingNodes)
{
    // Clearing takes the protected nodes too, which destroyItem would spare.
    settings->clear(false);
    EXPECT_EQ(settings->localPreferencesNode(), nullptr);
    EXPECT_EQ(settings->remotePreferencesNode(), nullptr);
    EXPECT_EQ(settings->rootSplitPaneNode(), nullptr);
    EXPECT_TRUE(NodesTestLog::contains("Could not find local preferences settings node!!!"));
    EXPECT_TRUE(NodesTestLog::contains("Could not find remote preferences settings node!!!"));
    EXPECT_TRUE(NodesTestLog::contains("Could not find root split pane node!!!"));

    // Removing an unprotected node from a graph that lacks its protected ones reports nothing.
    NodesTestLog::clear();
    Node* stray = settings->createNode(NT_PROJECT_SETTINGS, 0, "", false, true, {0, 0});
    ASSERT_NE(stray, nullptr);
    settings->destroyItem(stray, false);
    EXPECT_EQ(settings->findFirstNode(NT_PROJECT_SETTINGS), nullptr);
    EXPECT_FALSE(NodesTestLog::contains("Could not find"));
}
