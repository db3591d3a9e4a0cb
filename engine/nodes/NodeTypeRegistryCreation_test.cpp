#include "nodes/NodeTypeRegistry.h"

#include <gtest/gtest.h>

#include "nodes/AttributeFromText.h"
#include "nodes/LiveGraphTestSupport.h"

namespace nodeTypeRegistryCreationTest
{
using liveGraphTest::TV_FLOAT;
using liveGraphTest::TV_GREY;

struct CallbackCall
{
    int calls = 0;
    NodeItem* toReplace = nullptr;
    NodeItemOwner* owner = nullptr;
    bool update = false;
    std::string name;
    Zizuza::Vec2<float> position{0, 0};
};

CallbackCall& lastCallback()
{
    static CallbackCall call;
    return call;
}

NodeItem* recordCallback(NodeItem* toReplace, NodeItemOwner* owner, bool update, const std::string& name, bool,
                         Zizuza::Vec2<float> position)
{
    CallbackCall& call = lastCallback();
    ++call.calls;
    call.toReplace = toReplace;
    call.owner = owner;
    call.update = update;
    call.name = name;
    call.position = position;
    return toReplace;
}

// Menu entries of a registry of the test's own; the items themselves are made by the library's
// registry, where the live graph's test types are registered.
class NodeTypeRegistryCreationTest : public liveGraphTest::LiveGraphTest
{
protected:
    std::unique_ptr<NodeTypeRegistry> registry = NodeTypeRegistryTestAccess::makeEmpty();
    std::vector<std::unique_ptr<NodeInfo>> menuInfos;
    std::unique_ptr<NodeGraphInfo> graphMenuInfo;

    uint32_t addNodeEntry(NodeType type, const char* path)
    {
        menuInfos.push_back(std::make_unique<NodeInfo>(type, PT_FLOAT, path, "", 0, 0, nullptr, nullptr, 0, nullptr, 0));
        menuInfos.back()->factory = NodeTypeRegistry::instance().nodeInfo(type)->factory;
        registry->registerNodeInfo(*menuInfos.back());
        return uint32_t(registry->creators().size() - 1);
    }

    uint32_t addGraphEntry()
    {
        graphMenuInfo = std::make_unique<NodeGraphInfo>(GT_STANDARD, PT_UNKNOWN, "|Node graph", "", 0, 0, nullptr,
                                                        nullptr, 0);
        graphMenuInfo->factory = NodeTypeRegistry::instance().graphInfo(GT_STANDARD)->factory;
        registry->registerGraphInfo(*graphMenuInfo);
        return uint32_t(registry->creators().size() - 1);
    }

    uint32_t addCallbackEntry()
    {
        registry->registerItemCreator("|Test|Callback", PT_FLOAT, 5, &recordCallback);
        return uint32_t(registry->creators().size() - 1);
    }
};

TEST_F(NodeTypeRegistryCreationTest, CreatesEveryKindOfEntryInTheOwner)
{
    const uint32_t floatEntry = addNodeEntry(TV_FLOAT, "|Test|Float");
    const uint32_t graphEntry = addGraphEntry();
    const uint32_t callbackEntry = addCallbackEntry();

    NodeItem* node = registry->create(floatEntry, false, root.get(), "made", false, {1, 2});
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isNode());
    EXPECT_EQ(static_cast<Node*>(node)->info().type, TV_FLOAT);
    EXPECT_EQ(node->name(), "made");
    EXPECT_EQ(node->position(), (Zizuza::Vec2<float>{1, 2}));
    EXPECT_EQ(node->owner(), root.get());

    NodeItem* graph = registry->create(graphEntry, true, root.get(), "", false, {0, 0});
    ASSERT_NE(graph, nullptr);
    EXPECT_FALSE(graph->isNode());

    lastCallback() = CallbackCall();
    registry->create(callbackEntry, true, root.get(), "called", false, {3, 4});
    EXPECT_EQ(lastCallback().calls, 1);
    EXPECT_EQ(lastCallback().toReplace, nullptr);
    EXPECT_EQ(lastCallback().owner, root.get());
    EXPECT_TRUE(lastCallback().update);
    EXPECT_EQ(lastCallback().name, "called");

    NodesTestLog log;
    EXPECT_EQ(registry->create(floatEntry, false, nullptr, "", false, {0, 0}), nullptr);
    EXPECT_TRUE(NodesTestLog::contains("Can't create node item for null owner"));
    const uint32_t count = uint32_t(registry->creators().size());
    EXPECT_EQ(registry->create(count, false, root.get(), "", false, {0, 0}), nullptr);
    EXPECT_TRUE(NodesTestLog::contains("Unknown creator index " + std::to_string(count)));
}

TEST_F(NodeTypeRegistryCreationTest, ReplacesItemsByEntry)
{
    const uint32_t greyEntry = addNodeEntry(TV_GREY, "|Test|Grey");
    const uint32_t callbackEntry = addCallbackEntry();
    NodeItem* original = node(*root, TV_FLOAT, "original", {5, 6});

    lastCallback() = CallbackCall();
    EXPECT_EQ(registry->replace(callbackEntry, original, false, false), original);
    EXPECT_EQ(lastCallback().toReplace, original);
    EXPECT_EQ(lastCallback().owner, nullptr);
    EXPECT_EQ(lastCallback().name, "original");
    EXPECT_EQ(lastCallback().position, (Zizuza::Vec2<float>{5, 6}));

    NodeItem* replaced = registry->replace(greyEntry, original, false, false);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(static_cast<Node*>(replaced)->info().type, TV_GREY);

    NodesTestLog log;
    EXPECT_EQ(registry->replace(greyEntry, nullptr, false, false), nullptr);
    EXPECT_TRUE(NodesTestLog::contains("Can't replace null item"));
    EXPECT_EQ(registry->replace(99, replaced, false, false), nullptr);
    EXPECT_TRUE(NodesTestLog::contains("Unknown creator index 99"));
}
TEST_F(NodeTypeRegistryCreationTest, ItemAttributesFromText)
{
    Node* value = node(*root, TV_GREY, "grey");
    const uint32_t index = value->attributes().layout()->findIndex(A_VALUE);
    setAttributeFromString(value, index, AT_UNKNOWN, "0.75");
    EXPECT_EQ(value->attributes().at(index).getFloat(), 0.75f);
    EXPECT_TRUE(value->attributes().anyDirty);

    NodesTestLog log;
    setAttributeFromString(static_cast<NodeItem*>(nullptr), 0, AT_UNKNOWN, "1");
    EXPECT_TRUE(NodesTestLog::contains("Tried to access null item"));
}
} // namespace nodeTypeRegistryCreationTest
