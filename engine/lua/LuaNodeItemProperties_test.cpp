/*
 * Checks the table against live nodes and graphs: its size, flags and types without an item, the
 * entries of a graph, the ownership and lists of a node, and what applyTo writes back. The fixture
 * starts the app and creates a root graph that the tests put their items into. Expected values
 * mostly come from asking the same item directly, so the tests hold whatever pins and attributes a
 * node type has.
 */
#include "lua/LuaNodeItemProperties.h"

#include <gtest/gtest.h>

#include "api/zizuza.h"
#include "app/AppTestSupport.h"

namespace luaNodeItemPropertiesTest
{

class LuaNodeItemPropertiesTest : public appTest::StartedAppTest
{
protected:
    Zizuza::ApiRootNodeGraph* root = nullptr;

    void SetUp() override
    {
        StartedAppTest::SetUp();
        root = Zizuza::ApiRootNodeGraph::create(2250000);
        // When this fails, GoogleTest skips the test body but still runs TearDown, which therefore
        // tests root for null.
        ASSERT_NE(root, nullptr);
    }

    void TearDown() override
    {
        // Goes in the reverse order of SetUp: the graph is destroyed while the app it was created
        // in is still running.
        if (root != nullptr)
            root->destroy();
        StartedAppTest::TearDown();
    }
};

// For entries with a single value; lists such as "pinIds" are read with arrayValue instead.
int intEntry(const LuaProperties& table, const char* key)
{
    return table.get(key).value().getInt();
}

bool boolEntry(const LuaProperties& table, const char* key)
{
    return table.get(key).value().getBool();
}

// A plain TEST without the fixture, since building the documentation table must work with no app
// running and no item at hand.
TEST(LuaNodeItemProperties, TheDocumentationTable)
{
    const LuaNodeItemProperties documentation;
    EXPECT_EQ(documentation.map().size(), 23u);
    EXPECT_STREQ(documentation.get("name").value().getString(), "");
    EXPECT_EQ(documentation.get("position").arrayValue().size(), 2u);
    EXPECT_EQ(documentation.get("graphOwner").value().type(), LuaValue::APINODEGRAPH);
    EXPECT_EQ(documentation.get("graphOwner").value().getNodeGraph(), nullptr);
    EXPECT_EQ(documentation.get("pinOwnerNode").value().type(), LuaValue::APINODE);
    // Empty lists must still tell their element type, which is why the type is checked apart from
    // the emptiness.
    for (const char* key : {"attributeIds", "pinIds"})
        EXPECT_EQ(documentation.get(key).arrayValue().type(), LuaValue::INTEGER) << key;
    for (const char* key : {"attributeNames", "pinNames"})
        EXPECT_EQ(documentation.get(key).arrayValue().type(), LuaValue::STRING) << key;
    for (const char* key : {"attributeIds", "pinIds", "attributeNames", "pinNames"})
        EXPECT_TRUE(documentation.get(key).arrayValue().isEmpty()) << key;
    for (const char* key : {"name", "position", "type", "graphOwner", "pinOwnerNode", "pinOwnerIx", "pinOwnerId",
                            "pinOwnerName"})
        EXPECT_TRUE(documentation.get(key).isWritable()) << key;
    for (const char* key : {"outputType", "isGraph", "time", "attributeCount", "pinIds"})
        EXPECT_FALSE(documentation.get(key).isWritable()) << key;
    EXPECT_STREQ(documentation.get("type").description(), "Type of the item (node type of graph type).");
    // An explicit null item takes the same path as the default constructor.
    EXPECT_EQ(LuaNodeItemProperties(nullptr).map().size(), 23u);
}

TEST_F(LuaNodeItemPropertiesTest, AGraphHasNoPinEntries)
{
    Zizuza::ApiNodeGraph* graph = Zizuza::ApiNodeGraph::create(GT_STANDARD, *root);
    ASSERT_NE(graph, nullptr);
    graph->setName("inner");
    const LuaNodeItemProperties table(graph);
    // The 23 entries less "pinNames" and "pinIds". "pinCount" stays in the table and reads 0.
    EXPECT_EQ(table.map().size(), 21u);
    EXPECT_FALSE(table.has("pinNames"));
    EXPECT_FALSE(table.has("pinIds"));
    EXPECT_EQ(intEntry(table, "type"), GT_STANDARD);
    EXPECT_EQ(intEntry(table, "pinCount"), 0);
    EXPECT_TRUE(boolEntry(table, "isGraph"));
    EXPECT_FALSE(boolEntry(table, "isNode"));
    EXPECT_TRUE(boolEntry(table, "graphOwned"));
    EXPECT_EQ(table.get("graphOwner").value().getNodeGraph(), root);
    EXPECT_STREQ(table.get("name").value().getString(), "inner");
}

// Follows one node owned by the graph and one owned by a pin of that node, so both kinds of
// ownership are seen with the other one absent.
TEST_F(LuaNodeItemPropertiesTest, OwnershipAndTheListsOfANode)
{
    Zizuza::ApiNode* diffuse = Zizuza::ApiNode::create(NT_MAT_DIFFUSE, *root, true);
    ASSERT_NE(diffuse, nullptr);
    const LuaNodeItemProperties inGraph(diffuse);
    EXPECT_EQ(inGraph.map().size(), 23u);
    EXPECT_EQ(intEntry(inGraph, "type"), NT_MAT_DIFFUSE);
    EXPECT_TRUE(boolEntry(inGraph, "graphOwned"));
    EXPECT_FALSE(boolEntry(inGraph, "pinOwned"));
    EXPECT_EQ(inGraph.get("pinOwnerNode").value().getNode(), nullptr);
    EXPECT_EQ(intEntry(inGraph, "pinOwnerIx"), 0);
    EXPECT_EQ(intEntry(inGraph, "pinOwnerId"), 0);
    EXPECT_STREQ(inGraph.get("pinOwnerName").value().getString(), "");
    // With more than one pin the last index differs from 0, so the checks below would notice a
    // list that repeats its first element.
    ASSERT_GT(diffuse->pinCount(), 1u);
    const LuaValueArray& names = inGraph.get("pinNames").arrayValue();
    const LuaValueArray& ids = inGraph.get("pinIds").arrayValue();
    ASSERT_EQ(names.size(), diffuse->pinCount());
    ASSERT_EQ(ids.size(), diffuse->pinCount());
    const unsigned last = diffuse->pinCount() - 1;
    EXPECT_STREQ(names.at(last).getString(), diffuse->pinNameIx(last));
    EXPECT_EQ(ids.at(last).getInt(), diffuse->pinIdIx(last));
    EXPECT_EQ(intEntry(inGraph, "pinCount"), int(diffuse->pinCount()));

    // The node on the first pin, so its pinOwnerIx is 1 while the direct calls below ask for index
    // 0.
    Zizuza::ApiItem* inPin = diffuse->ownedItemIx(0);
    ASSERT_NE(inPin, nullptr) << "the configured pin owns its default node";
    const LuaNodeItemProperties ownedByPin(inPin);
    EXPECT_TRUE(boolEntry(ownedByPin, "pinOwned"));
    EXPECT_FALSE(boolEntry(ownedByPin, "graphOwned"));
    EXPECT_EQ(ownedByPin.get("graphOwner").value().getNodeGraph(), nullptr);
    EXPECT_EQ(ownedByPin.get("pinOwnerNode").value().getNode(), diffuse);
    EXPECT_EQ(intEntry(ownedByPin, "pinOwnerIx"), 1);
    EXPECT_EQ(intEntry(ownedByPin, "pinOwnerId"), diffuse->pinIdIx(0));
    EXPECT_STREQ(ownedByPin.get("pinOwnerName").value().getString(), diffuse->pinNameIx(0));

    Zizuza::ApiNode* value = Zizuza::ApiNode::create(NT_FLOAT, *root, true);
    ASSERT_NE(value, nullptr);
    const LuaNodeItemProperties withAttributes(value);
    const LuaValueArray& attributeNames = withAttributes.get("attributeNames").arrayValue();
    const LuaValueArray& attributeIds = withAttributes.get("attributeIds").arrayValue();
    // Must hold before element 0 of the lists is read.
    ASSERT_GT(value->attrCount(), 0u);
    EXPECT_EQ(intEntry(withAttributes, "attributeCount"), int(value->attrCount()));
    ASSERT_EQ(attributeNames.size(), value->attrCount());
    EXPECT_STREQ(attributeNames.at(0).getString(), value->attrNameIx(0));
    EXPECT_EQ(attributeIds.at(0).getInt(), value->attrIdIx(0));
}

TEST_F(LuaNodeItemPropertiesTest, ApplyingWritesTheChangedNameAndPosition)
{
    Zizuza::ApiNode* node = Zizuza::ApiNode::create(NT_FLOAT, *root, true);
    ASSERT_NE(node, nullptr);
    // Builds a table in which only the position counts as changed: clearChanged drops the flags
    // every entry starts with, and setArrayValue sets the one for "position" again. The number of
    // elements is free, so that lists that are too short or too long can be tried.
    const auto withPosition = [](std::vector<float> elements) {
        LuaNodeItemProperties table;
        table.clearChanged();
        LuaValueArray position(elements.size(), LuaValue::FLOAT);
        for (size_t index = 0; index < elements.size(); ++index)
            position.set(index, LuaValue(elements[index]));
        table.get("position").setArrayValue(position);
        return table;
    };
    struct Case
    {
        std::vector<float> elements;
        float x, y;
    };
    // A name that would be lost if applyTo wrote the unchanged, empty one of the table.
    node->setName("kept");
    for (const Case& entry : {Case{{3.0f}, 3.0f, 0.0f}, Case{{1.0f, 2.0f, 9.0f}, 1.0f, 2.0f}, Case{{}, 0.0f, 0.0f}})
    {
        // Starts from a position that is none of the expected ones, so a 0 in the result proves
        // that it was written and not left over.
        node->setPosition({7.0f, 7.0f});
        withPosition(entry.elements).applyTo(node);
        EXPECT_EQ(node->position().x, entry.x) << entry.elements.size();
        EXPECT_EQ(node->position().y, entry.y) << entry.elements.size();
        EXPECT_STREQ(node->name(), "kept") << "the name was not changed";
    }

    // Here clearChanged is left out on purpose for the contrast: the name and position are written
    // although no one set them.
    LuaNodeItemProperties fresh;
    // Sets an entry that is writable in the table but is only an input for creating items, so the
    // node must keep its own type.
    fresh.get("type").setValue(LuaValue(int32_t(NT_BOOL)));
    node->setPosition({7.0f, 7.0f});
    fresh.applyTo(node);
    EXPECT_STRNE(node->name(), "kept") << "every entry starts changed: the empty name is written";
    EXPECT_EQ(node->position().x, 0.0f);
    EXPECT_EQ(node->type(), NT_FLOAT) << "the type is never written";
    // Passes if the call returns without touching the null item.
    fresh.applyTo(nullptr);
}

} // namespace luaNodeItemPropertiesTest
