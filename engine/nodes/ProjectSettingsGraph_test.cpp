#include "nodes/ProjectSettingsGraph.h"

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/ScriptStorageGraph.h"

namespace projectSettingsGraphTest
{
using namespace liveGraphTest;

class ProjectSettingsGraphTest : public LiveGraphTest
{
};

TEST_F(ProjectSettingsGraphTest, AFreshGraphHoldsItsScriptStorageAndKeepsItAgainstDestroyAndReplace)
{
    ProjectSettingsGraph settings;
    EXPECT_EQ(settings.name(), "Project settings");
    NodeGraph* storage = settings.scriptStorageGraph();
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->name(), "Storage");
    EXPECT_EQ(storage->type(), GT_SCRIPT_STORAGE);
    EXPECT_NE(dynamic_cast<ScriptStorageGraph*>(storage), nullptr);

    settings.destroyItem(storage, false);
    settings.destroyItem(nullptr, false);
    EXPECT_EQ(settings.replaceItemWithGraph(storage, GT_STANDARD, false, false), nullptr);
    EXPECT_EQ(settings.replaceItemWithNode(storage, TV_FLOAT, false, false, false), nullptr);
    EXPECT_EQ(settings.scriptStorageGraph(), storage);
    EXPECT_FALSE(settings.isRemovableItem(storage));
    EXPECT_FALSE(settings.isRemovableItem(nullptr));
}

TEST_F(ProjectSettingsGraphTest, EnsuringTheContentsDropsOtherItemsAndRecreatesMissingOnes)
{
    ProjectSettingsGraph settings;
    NodeGraph* extraGraph = settings.createGraph(GT_SCRIPT_STORAGE, 0, "second", false, {0, 0});
    Node* extra = node(settings, TV_FLOAT, "extra");
    EXPECT_TRUE(settings.isRemovableItem(extra));
    EXPECT_TRUE(settings.isRemovableItem(extraGraph));
    const size_t required = settings.ownedItems().size() - 2;

    settings.convertAndEvaluate(false);
    EXPECT_EQ(settings.ownedItems().size(), required);
    std::vector<NodeItem*> named;
    settings.findItemsByName("extra", named, false);
    EXPECT_TRUE(named.empty());
    settings.findItemsByName("second", named, false);
    EXPECT_TRUE(named.empty());
    EXPECT_EQ(settings.scriptStorageGraph()->name(), "Storage");
}

TEST_F(ProjectSettingsGraphTest, TheScriptStorageTypeIsCreatableThroughOwners)
{
    ASSERT_NE(NodeTypeRegistry::instance().graphInfo(GT_SCRIPT_STORAGE), nullptr);
    NodeGraph* storage = root->createGraph(GT_SCRIPT_STORAGE, 0, "", false, {0, 0});
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->name(), "Storage");
}

} // namespace projectSettingsGraphTest
