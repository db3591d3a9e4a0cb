#include "api/ApiItemTestSupport.h"

#include <algorithm>
#include <memory>

#include "nodes/LinkerNode.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NullObjects.h"
#include "nodes/RootNodeGraph.h"

namespace apiItemTest
{
using Zizuza::ApiItem;
using Zizuza::ApiItemArray;

Node& internalNode(ApiItem* item)
{
    return *static_cast<Node*>(reinterpret_cast<NodeItem*>(item));
}

void connect(ApiItem* target, PinId pin, ApiItem* source)
{
    internalNode(target).pin(pin).connectTo(&internalNode(source), 0);
}

TEST_F(ApiItemTest, KindsAndConversions)
{
    ApiItem* value = node(apiTestTypes::valuesType());
    EXPECT_TRUE(value->isNode());
    EXPECT_FALSE(value->isGraph());
    EXPECT_EQ(static_cast<void*>(value), static_cast<void*>(value->toNode()));
    EXPECT_EQ(nullptr, value->toGraph());
    EXPECT_EQ(nullptr, root->toNode());
    EXPECT_EQ(static_cast<void*>(root), static_cast<void*>(root->toGraph()));
    EXPECT_FALSE(root->isLinker());
    EXPECT_EQ(PT_FLOAT, value->outType());
    EXPECT_EQ(2250000, value->version());

    ApiItem* input = node(linkerType(false, PT_FLOAT));
    ApiItem* output = node(linkerType(true, PT_FLOAT));
    EXPECT_TRUE(input->isInputLinker());
    EXPECT_FALSE(input->isOutputLinker());
    EXPECT_TRUE(output->isOutputLinker());
    EXPECT_FALSE(root->isInputLinker());
    EXPECT_FALSE(root->isOutputLinker());
}

TEST_F(ApiItemTest, OwnersOfGraphAndPinItems)
{
    ApiItem* consumer = node(apiTestTypes::consumerType());
    EXPECT_TRUE(consumer->graphOwned());
    EXPECT_EQ(static_cast<void*>(root), static_cast<void*>(consumer->graphOwner()));
    unsigned int index = 77;
    EXPECT_EQ(nullptr, consumer->pinOwner(index));
    EXPECT_EQ(77u, index);
    EXPECT_FALSE(root->hasOwner());

    Node* inner = internalNode(consumer).pin(P_INPUT).createNode(apiTestTypes::valuesType(), 0, "", false, false,
                                                                  {0, 0});
    ApiItem* innerHandle = reinterpret_cast<ApiItem*>(static_cast<NodeItem*>(inner));
    EXPECT_TRUE(innerHandle->pinOwned());
    EXPECT_EQ(nullptr, innerHandle->graphOwner());
    EXPECT_EQ(static_cast<void*>(consumer), static_cast<void*>(innerHandle->pinOwner(index)));
    EXPECT_EQ(1u, index);
}

TEST_F(ApiItemTest, ItemTreeAndUnconnectedItems)
{
    ApiItem* material = node(apiTestTypes::consumerType());
    ApiItem* texture = node(apiTestTypes::consumerType());
    ApiItem* value = node(apiTestTypes::valuesType());
    ApiItem* loose = node(apiTestTypes::valuesType());
    connect(material, P_AMOUNT, texture);
    connect(texture, P_INPUT, value);

    ApiItemArray tree;
    material->collectItemTree(tree);
    ASSERT_EQ(3u, tree.size());
    EXPECT_EQ(material, tree.get(0));
    EXPECT_EQ(texture, tree.get(1));
    EXPECT_EQ(value, tree.get(2));

    ApiItemArray rootTree;
    root->collectItemTree(rootTree);
    ASSERT_EQ(1u, rootTree.size());
    EXPECT_EQ(static_cast<ApiItem*>(root), rootTree.get(0));

    LogFlags::apiNodeSystem = 1;
    log.clear();
    material->deleteUnconnectedItems();
    const NodeGraph& graph = *static_cast<NodeGraph*>(reinterpret_cast<NodeItem*>(root));
    std::vector<const void*> remaining;
    for (const auto& entry : graph.ownedItems())
        remaining.push_back(entry.first);
    EXPECT_EQ((std::vector<const void*>{material, texture, value}), remaining);
    EXPECT_NE(remaining.end(), std::find(remaining.begin(), remaining.end(), static_cast<const void*>(material)));
    (void)loose; // destroyed: only its address is left
    EXPECT_TRUE(log.contains("deleted 1 items"));
}

TEST_F(ApiItemTest, DestroyDisconnectsUsers)
{
    ApiItem* material = node(apiTestTypes::consumerType());
    ApiItem* value = node(apiTestTypes::valuesType());
    connect(material, P_AMOUNT, value);
    value->destroy();
    EXPECT_EQ(nullptr, internalNode(material).pin(P_AMOUNT).connectedItem());
}

// A client keeps handles across edits: the id tells a deleted item from a newcomer that took its
// address, which the allocator hands out again once the sanitizers' quarantine is gone.
TEST_F(ApiItemTest, ItemIdsTellANewItemAtADeletedOnesAddressApart)
{
    ApiItem* first = node(apiTestTypes::valuesType());
    ApiItem* second = node(apiTestTypes::valuesType());
    EXPECT_EQ(internalNode(first).id(), first->itemId());
    EXPECT_GT(second->itemId(), first->itemId());
    EXPECT_GT(root->itemId(), 0);

    const void* oldAddress = first;
    const int32_t oldId = first->itemId();
    first->destroy();
    int32_t lastId = second->itemId();
    ApiItem* newcomer = nullptr;
    for (int i = 0; i < 10000 && newcomer == nullptr; ++i)
    {
        ApiItem* made = node(apiTestTypes::valuesType());
        ASSERT_GT(made->itemId(), lastId);
        lastId = made->itemId();
        if (static_cast<const void*>(made) == oldAddress)
            newcomer = made;
        else
            made->destroy();
    }
    if (newcomer != nullptr)
    {
        EXPECT_NE(oldId, newcomer->itemId());
    }

    const int32_t nullId = nullNode().id();
    log.clear();
    EXPECT_EQ(nullId, nullHandle->itemId());
    EXPECT_EQ((std::vector<std::string>{"Tried to access null item"}), lines());
}

TEST_F(ApiItemTest, DestroyRefusesRootGraphsTheLibraryOwns)
{
    auto libraryRoot = std::make_unique<RootNodeGraph>();
    ApiItem* handle = reinterpret_cast<ApiItem*>(static_cast<NodeItem*>(libraryRoot.get()));
    handle->destroy();
    EXPECT_TRUE(log.contains("Refusing to destroy root graph 'Root'"));
    EXPECT_STREQ("Root", handle->name()); // still alive

    Zizuza::ApiRootNodeGraph* own = Zizuza::ApiRootNodeGraph::create(2250000);
    node(apiTestTypes::valuesType(), own);
    own->destroy(); // the sanitizers report a leak or a double deletion here
}

TEST_F(ApiItemTest, NamesPositionsAndClientData)
{
    ApiItem* value = node(apiTestTypes::valuesType());
    EXPECT_STREQ("Values", value->name());
    value->setName("Brick");
    EXPECT_STREQ("Brick", value->name());
    value->setName(nullptr);
    EXPECT_STREQ("Brick", value->name());
    EXPECT_TRUE(log.contains("Refusing a null name for node 'Brick'"));
    value->setPosition({3.0f, 4.0f});
    EXPECT_EQ(4.0f, value->position().y);
    int data = 0;
    value->setPluginData(&data);
    EXPECT_EQ(&data, value->pluginData());
    value->setPluginDataStr("tag");
    EXPECT_STREQ("tag", value->pluginDataStr());
    value->setPluginDataStr(nullptr);
    EXPECT_STREQ("", value->pluginDataStr());
}

TEST_F(ApiItemTest, SelectReplacesTheSelection)
{
    ApiItem* first = node(apiTestTypes::valuesType());
    ApiItem* second = node(apiTestTypes::valuesType());
    first->select();
    second->select();
    EXPECT_FALSE(ChangeManager::instance()->isSelected(reinterpret_cast<NodeItem*>(first)));
    EXPECT_TRUE(ChangeManager::instance()->isSelected(reinterpret_cast<NodeItem*>(second)));
}

TEST_F(ApiItemTest, NullHandleWorksOnTheNullNodeAndChangesNothing)
{
    EXPECT_STREQ("", nullHandle->name());
    ASSERT_EQ(1u, lines().size()) << ::testing::PrintToString(lines());
    EXPECT_EQ("Tried to access null item", lines()[0]);
    nullHandle->setName("renamed");
    nullHandle->setPluginDataStr("text");
    EXPECT_STREQ("", nullHandle->name());
    EXPECT_STREQ("", nullHandle->pluginDataStr());
    EXPECT_EQ(nullptr, nullHandle->toNode());
    EXPECT_FALSE(nullHandle->hasOwner());
    nullHandle->destroy();
    ApiItemArray tree;
    nullHandle->collectItemTree(tree);
    EXPECT_EQ(0u, tree.size());
    EXPECT_EQ(0u, nullHandle->attrCount());
}

// Attributes: addressing, dirty flags, copying and resetting.

TEST_F(ApiItemTest, AddressingByIdNameAndIndexAgree)
{
    ApiItem* value = node(apiTestTypes::valuesType());
    EXPECT_EQ(13u, value->attrCount());
    unsigned int index = 99;
    ASSERT_TRUE(value->findAttr(A_VALUE, index));
    EXPECT_EQ(A_VALUE, value->attrIdIx(index));
    unsigned int byName = 99;
    ASSERT_TRUE(value->findAttr("value", byName));
    EXPECT_EQ(index, byName);
    EXPECT_EQ(A_VALUE, value->attrId("value"));
    EXPECT_STREQ("value", value->attrName(A_VALUE));
    EXPECT_EQ(AT_FLOAT, value->attrTypeIx(index));
    EXPECT_EQ(AT_FLOAT3, value->attrType("color"));
    EXPECT_EQ(A_COLOR, value->attrInfo(A_COLOR)->id);
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(lines());
}

TEST_F(ApiItemTest, QuietTestsWriteNoLineEvenWithTheFlag)
{
    ApiItem* value = node(apiTestTypes::valuesType());
    LogFlags::apiNodeSystem = 1;
    unsigned int index = 5;
    EXPECT_FALSE(value->hasAttr(A_VERTICES));
    EXPECT_FALSE(value->hasAttr("vertices"));
    EXPECT_FALSE(value->hasAttr(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(value->findAttr(A_VERTICES, index));
    EXPECT_EQ(5u, index);
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(lines());
}

TEST_F(ApiItemTest, MissingAttributesGiveTheNullFactsWithExactLines)
{
    ApiItem* value = node(apiTestTypes::valuesType());
    EXPECT_EQ(A_UNKNOWN, value->attrId("nope"));
    EXPECT_EQ(std::vector<std::string>{"Tried to access attribute via invalid name 'nope'"}, lines());
    log.clear();
    EXPECT_STREQ("unknown", value->attrNameIx(value->attrCount()));
    EXPECT_EQ(std::vector<std::string>{"Tried to access attribute via invalid index 13"}, lines());
    log.clear();
    LogFlags::apiNodeSystem = 1;
    EXPECT_EQ(AT_UNKNOWN, value->attrType(static_cast<const char*>(nullptr)));
    const std::string item = "node 'Values' (" + std::string(Zizuza::ApiInfo::getNodeTypeName(
                                                     apiTestTypes::valuesType())) + ", ";
    ASSERT_EQ(2u, lines().size()) << ::testing::PrintToString(lines());
    EXPECT_EQ(0u, lines()[0].rfind(item, 0)) << lines()[0];
    EXPECT_NE(std::string::npos, lines()[0].find(") doesn't have an attribute '(null)'")) << lines()[0];
    EXPECT_EQ("Tried to access attribute via invalid name '(null)'", lines()[1]);
    log.clear();
    EXPECT_FALSE(value->isDirtyAttr(A_VERTICES));
    ASSERT_EQ(2u, lines().size()) << ::testing::PrintToString(lines());
    EXPECT_NE(std::string::npos, lines()[0].find(") doesn't have an attribute A_VERTICES (190)")) << lines()[0];
    EXPECT_EQ("Tried to access attribute via invalid ID A_VERTICES (190)", lines()[1]);
}

TEST_F(ApiItemTest, DirtyFlagsFollowThePendingAndEvaluatedRules)
{
    ApiItem* value = node(apiTestTypes::valuesType());
    value->evaluate();
    const int evaluations = apiTestTypes::evaluationCount(value);
    value->set(A_VALUE, 2.0f, false);
    EXPECT_TRUE(value->isDirtyAttr(A_VALUE));
    EXPECT_TRUE(value->attrAreDirty());
    EXPECT_EQ(evaluations, apiTestTypes::evaluationCount(value));
    value->set(A_COLOR, Zizuza::Vec3<float>{1, 1, 1}, true);
    EXPECT_EQ(evaluations + 1, apiTestTypes::evaluationCount(value));
    EXPECT_FALSE(value->isDirtyAttr(A_VALUE));
    EXPECT_FALSE(value->attrAreDirty());
    // An equal value with nothing else pending is not evaluated again.
    value->set(A_VALUE, 2.0f, true);
    EXPECT_FALSE(value->isDirtyAttr(A_VALUE));
    EXPECT_EQ(evaluations + 1, apiTestTypes::evaluationCount(value));
}

TEST_F(ApiItemTest, ClearingResetsToTheDefault)
{
    ApiItem* value = node(apiTestTypes::valuesType());
    value->evaluate();
    value->clearAttr(A_VALUE, false);
    EXPECT_FALSE(value->isDirtyAttr(A_VALUE)); // already the default
    value->set(A_VALUE, 4.0f, true);
    value->clearAttr("value", false);
    EXPECT_EQ(0.5f, value->getFloat(A_VALUE));
    EXPECT_TRUE(value->isDirtyAttr(A_VALUE));
    value->set(A_PIN_COUNT, 3, false);
    value->set(A_BACKGROUND_IMAGE_PATH, "clouds", false);
    value->evaluate();
    value->clearAllAttr(true);
    EXPECT_EQ(0, value->getInt(A_PIN_COUNT));
    EXPECT_STREQ("sky", value->getString(A_BACKGROUND_IMAGE_PATH));
    EXPECT_FALSE(value->attrAreDirty());
    EXPECT_FALSE(value->isDirtyAttr(A_PIN_COUNT));
}

TEST_F(ApiItemTest, CopyComparesTypeAndArrayForm)
{
    ApiItem* source = node(apiTestTypes::valuesType());
    ApiItem* target = node(apiTestTypes::valuesType());
    source->set(A_VALUE, 7.0f, false);
    source->set(A_COLOR, Zizuza::Vec3<float>{4, 5, 6}, false);
    target->copyAttrFrom(A_VALUE, *source, A_VALUE, false);
    EXPECT_EQ(7.0f, target->getFloat(A_VALUE));
    EXPECT_TRUE(target->isDirtyAttr(A_VALUE));

    target->copyAttrFrom(A_VALUE, *source, "color", false);
    EXPECT_EQ(7.0f, target->getFloat(A_VALUE));
    EXPECT_TRUE(log.contains("Can't copy attribute 'color' of node 'Values'"));
    log.clear();
    target->copyAttrFromIx(A_VALUE, *source, 99, false);
    EXPECT_EQ(7.0f, target->getFloat(A_VALUE));
    EXPECT_TRUE(log.contains("Tried to access attribute via invalid index 99"));

    ApiItem* mesh = node(apiTestTypes::meshType());
    source->set(A_FILENAME, "/data/a.obj", false);
    mesh->evaluate();
    const int evaluations = apiTestTypes::evaluationCount(mesh);
    mesh->copyAttrFrom(*source, false);
    EXPECT_STREQ("/data/a.obj", mesh->getString(A_FILENAME));
    EXPECT_EQ(evaluations, apiTestTypes::evaluationCount(mesh));
}

TEST_F(ApiItemTest, CopyOfAllAttributesSkipsDifferentForms)
{
    ApiItem* values = node(apiTestTypes::valuesType());
    ApiItem* consumer = node(apiTestTypes::consumerType());
    consumer->set(A_VALUE, 9.0f, false);
    consumer->set(A_COLOR, 3.0f, false);
    values->copyAttrFrom(*consumer, true);
    EXPECT_EQ(9.0f, values->getFloat(A_VALUE));
    EXPECT_EQ(0.2f, values->getFloat3(A_COLOR).y);
    EXPECT_FALSE(values->attrAreDirty());
    EXPECT_FALSE(log.contains("Can't copy"));
}
} // namespace apiItemTest
