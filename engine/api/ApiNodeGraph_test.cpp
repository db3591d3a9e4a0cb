// The node graph interface: finding items, the three copies with their copy reports and owner
// checks, grouping and ungrouping, clearing, and the window calls without a running library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/ApiItemTestSupport.h"
#include "api/zizuza.h"
#include "nodes/NodeItem.h"

namespace apiNodeGraphTest
{
using namespace Zizuza;

class ApiNodeGraphTest : public apiItemTest::ApiItemTest
{
protected:
    ApiNodeGraph* group = nullptr;
    ApiNode* inner = nullptr;
    ApiNode* a = nullptr;
    ApiNode* b = nullptr;

    // The root holds a and b (b reads a) and a graph whose mix texture reads its input linker.
    void SetUp() override
    {
        ApiItemTest::SetUp();
        a = ApiNode::create(NT_TEX_RGB, *root, false);
        b = ApiNode::create(NT_TEX_MIX, *root, false);
        b->connectTo(P_TEXTURE1, a, false, true);
        group = ApiNodeGraph::create(GT_STANDARD, *root);
        ApiNode* in = ApiNode::create(NT_IN_TEXTURE, *group, false);
        inner = ApiNode::create(NT_TEX_MIX, *group, false);
        inner->connectTo(P_TEXTURE1, in, false, true);
        ApiNode::create(NT_OUT_TEXTURE, *group, false)->connectToIx(0, inner, false, true);
        log.clear();
    }
};

TEST_F(ApiNodeGraphTest, FindsNodesLinkersAndNamesAtOneOrEveryDepth)
{
    ApiNodeArray nodes;
    root->findNodes(NT_TEX_MIX, nodes, false);
    ASSERT_EQ(1u, nodes.size());
    EXPECT_EQ(b, nodes.get(0));
    root->findNodes(NT_TEX_MIX, nodes, true);
    EXPECT_EQ(2u, nodes.size());
    EXPECT_EQ(b, root->findFirstNode(NT_TEX_MIX));
    EXPECT_EQ(nullptr, root->findFirstNode(NT_MAT_DIFFUSE));
    group->getInputNodes(nodes);
    ASSERT_EQ(1u, nodes.size());
    EXPECT_TRUE(nodes.get(0)->isInputLinker());
    EXPECT_EQ(NT_OUT_TEXTURE, group->findFirstOutputNode(PT_TEXTURE)->type());
    EXPECT_EQ(nullptr, group->findFirstOutputNode(PT_MATERIAL));

    inner->setName("wanted");
    ApiItemArray items;
    root->findItemsByName("wanted", items, false);
    EXPECT_EQ(0u, items.size());
    root->findItemsByName("wanted", items, true);
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ(inner, items.get(0));
    root->findItemsByName(nullptr, items, true);
    EXPECT_EQ(0u, items.size());
    root->getOwnedItems(items);
    EXPECT_EQ(3u, items.size());
    EXPECT_EQ(GT_STANDARD, group->type());
    EXPECT_EQ(GT_STANDARD, group->info()->type);
}

TEST_F(ApiNodeGraphTest, CreateRefusesInternalGraphTypes)
{
    EXPECT_EQ(nullptr, ApiNodeGraph::create(GT_APP_SETTINGS, *root));
    EXPECT_TRUE(logged("Cannot create graph of type GT_APP_SETTINGS"));
}

TEST_F(ApiNodeGraphTest, WholeGraphCopiesReportTheCopiesOfTheNamedItems)
{
    ApiRootNodeGraph* target = ApiRootNodeGraph::create(2250000);
    const ApiItem* named[] = {b, group};
    ApiItemArray copies;
    target->copyFrom(*root, named, 2, &copies);
    ASSERT_EQ(2u, copies.size());
    ApiNode* bCopy = copies.get(0)->toNode();
    ASSERT_NE(nullptr, bCopy);
    EXPECT_NE(b, bCopy);
    EXPECT_EQ(NT_TEX_RGB, bCopy->connectedNode(P_TEXTURE1)->type());
    EXPECT_NE(a, bCopy->connectedNode(P_TEXTURE1));
    EXPECT_TRUE(copies.get(1)->isGraph());

    // An item of another graph ends the copy before anything is copied.
    const ApiItem* foreign[] = {inner};
    ApiItemArray untouched;
    target->clear();
    target->copyFrom(*root, foreign, 1, &untouched);
    EXPECT_TRUE(logged("doesn't have source graph as owner, but "));
    EXPECT_EQ(0u, untouched.size());
    ApiItemArray items;
    target->getOwnedItems(items);
    EXPECT_EQ(0u, items.size());
    target->copyFrom(*root, nullptr, 0, nullptr);
    target->getOwnedItems(items);
    EXPECT_EQ(3u, items.size());
    target->destroy();
}

TEST_F(ApiNodeGraphTest, ListCopiesKeepInnerConnectionsAndRefuseMixedOwners)
{
    ApiNodeGraph* target = ApiNodeGraph::create(GT_STANDARD, *root);
    const ApiItem* pair[] = {a, b};
    ApiItemArray copies;
    target->copyFrom(pair, 2, &copies, nullptr, 0, nullptr);
    ASSERT_EQ(2u, copies.size());
    EXPECT_EQ(copies.get(0), copies.get(1)->toNode()->connectedNode(P_TEXTURE1));

    const ApiItem* mixed[] = {a, inner};
    log.clear();
    target->copyFrom(mixed, 2, &copies, nullptr, 0, nullptr);
    EXPECT_TRUE(logged("has different owner"));
    EXPECT_EQ(2u, copies.size());

    ApiItem* tree = target->copyItemTree(*b);
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(NT_TEX_RGB, tree->toNode()->connectedNode(P_TEXTURE1)->type());
    ApiItem* single = target->copyFrom(*b);
    ASSERT_NE(nullptr, single);
    EXPECT_EQ(nullptr, single->toNode()->connectedNode(P_TEXTURE1));
    EXPECT_EQ(nullptr, target->copyItemTree(*root));
    EXPECT_TRUE(logged("root item doesn't have an owner"));
}

TEST_F(ApiNodeGraphTest, GroupingAndUngroupingKeepTheDataFlow)
{
    ApiItem* grouped[] = {a};
    ApiNodeGraph* made = root->groupItems(grouped, 1, false);
    ASSERT_NE(nullptr, made);
    ApiNode* reader = root->findFirstNode(NT_TEX_MIX);
    ASSERT_NE(nullptr, reader);
    EXPECT_TRUE(reader->connectedNode(P_TEXTURE1)->isOutputLinker());
    EXPECT_EQ(NT_TEX_RGB, reader->inputNode(P_TEXTURE1)->type());

    ApiItemArray moved;
    made->ungroup(false, &moved);
    EXPECT_EQ(1u, moved.size());
    reader = root->findFirstNode(NT_TEX_MIX);
    EXPECT_EQ(NT_TEX_RGB, reader->connectedNode(P_TEXTURE1)->type());

    // Items of another graph are refused; a graph owned by a pin cannot be ungrouped.
    ApiItem* foreign[] = {inner};
    EXPECT_EQ(nullptr, root->groupItems(foreign, 1, false));
    EXPECT_TRUE(logged("doesn't have this node graph as owner, but "));
    ApiNodeGraph* pinGraph = reader->createInternal(P_TEXTURE2, GT_STANDARD, false);
    ASSERT_NE(nullptr, pinGraph);
    log.clear();
    pinGraph->ungroup(false, nullptr);
    EXPECT_TRUE(logged("graph is not owned by a node graph, but static pin "));
    EXPECT_EQ(pinGraph, reader->ownedItem(P_TEXTURE2));
}

TEST_F(ApiNodeGraphTest, ClearRecenterAndTheWindowCallsWithoutTheLibrary)
{
    a->setPosition({0.0f, 0.0f});
    b->setPosition({10.0f, 0.0f});
    group->setPosition({20.0f, 30.0f});
    root->recenter({100.0f, 100.0f});
    EXPECT_EQ(90.0f, a->position().x);
    EXPECT_EQ(90.0f, a->position().y);
    group->clear();
    ApiItemArray items;
    group->getOwnedItems(items);
    EXPECT_EQ(0u, items.size());
    group->unfold(true);
    log.clear();
    // Without the library's message thread the window call only says so.
    group->showWindow(true);
    ApiNodeGraph::closeWindow();
    EXPECT_EQ(1u, lines().size());
    EXPECT_TRUE(logged("Can't show the node graph window: "));
}
} // namespace apiNodeGraphTest
