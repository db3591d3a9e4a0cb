#include "lua/LuaTypeInfoProperties.h"

#include <gtest/gtest.h>

#include "api/zizuza.h"
#include "app/AppTestSupport.h"

namespace luaTypeInfoPropertiesTest
{

int intEntry(const LuaProperties& table, const char* key)
{
    return table.get(key).value().getInt();
}

bool boolEntry(const LuaProperties& table, const char* key)
{
    return table.get(key).value().getBool();
}

std::string textEntry(const LuaProperties& table, const char* key)
{
    return table.get(key).value().getString();
}

// Every number 0, every flag false, every text empty.
void expectBlank(const LuaProperties& table)
{
    for (const auto& [key, entry] : table.map())
    {
        EXPECT_FALSE(entry.isWritable()) << key;
        if (entry.isArray())
            continue;
        const LuaValue& value = entry.value();
        switch (value.type())
        {
        case LuaValue::INTEGER: EXPECT_EQ(value.getInt(), 0) << key; break;
        case LuaValue::BOOLEAN: EXPECT_FALSE(value.getBool()) << key; break;
        case LuaValue::STRING: EXPECT_STREQ(value.getString(), "") << key; break;
        default: ADD_FAILURE() << key;
        }
    }
}

TEST(LuaTypeInfoProperties, UnregisteredTypesGiveTheBlankTables)
{
    const LuaNodeInfoProperties node(NT_UNKNOWN);
    EXPECT_EQ(node.map().size(), 10u);
    expectBlank(node);
    const LuaNodeGraphInfoProperties settings(GT_APP_SETTINGS);
    EXPECT_EQ(settings.map().size(), 6u);
    expectBlank(settings);
    const LuaNodePinInfoProperties pin;
    EXPECT_EQ(pin.map().size(), 10u);
    expectBlank(pin);
    const LuaAttributeInfoProperties attribute;
    EXPECT_EQ(attribute.map().size(), 9u);
    expectBlank(attribute);
    EXPECT_EQ(attribute.get("defaultInts").arrayValue().size(), 4u);
    EXPECT_EQ(attribute.get("defaultFloats").arrayValue().type(), LuaValue::FLOAT);
}

TEST(LuaTypeInfoProperties, GraphTypes)
{
    const LuaNodeGraphInfoProperties standard(GT_STANDARD);
    EXPECT_EQ(intEntry(standard, "type"), GT_STANDARD);
    EXPECT_TRUE(boolEntry(standard, "isInspectable"));
    EXPECT_EQ(textEntry(standard, "category"), "|Node graph");
    EXPECT_EQ(textEntry(standard, "defaultName"), "Node graph");
    EXPECT_FALSE(boolEntry(LuaNodeGraphInfoProperties(GT_SCRIPTED), "isInspectable"));
    EXPECT_STREQ(standard.get("isInspectable").description(), "TRUE if graphs of this type can't be inspected or opened.");
}

TEST(LuaTypeInfoProperties, NodeTypesMirrorTheirRecords)
{
    const Zizuza::ApiNodeInfo* record = Zizuza::ApiInfo::nodeInfo(NT_MAT_DIFFUSE);
    ASSERT_NE(record, nullptr);
    const LuaNodeInfoProperties info(NT_MAT_DIFFUSE);
    EXPECT_EQ(intEntry(info, "type"), NT_MAT_DIFFUSE);
    EXPECT_EQ(intEntry(info, "outputType"), record->outputType);
    EXPECT_EQ(textEntry(info, "category"), record->category);
    EXPECT_EQ(textEntry(info, "defaultName"), record->defaultName);
    EXPECT_EQ(intEntry(info, "staticPinCount"), int(record->staticPinCount));
    EXPECT_EQ(intEntry(info, "attributeCount"), int(record->attributeCount));
    EXPECT_EQ(boolEntry(info, "evaluatesPins"), record->evaluatesPins);
}

TEST(LuaTypeInfoProperties, StaticPinsOfATypeAndTheirUnsignedFields)
{
    const Zizuza::ApiNodePinInfo* record = Zizuza::ApiInfo::nodePinInfo(NT_MAT_DIFFUSE, 0);
    ASSERT_NE(record, nullptr);
    const LuaNodePinInfoProperties pin(NT_MAT_DIFFUSE, 0);
    EXPECT_FALSE(boolEntry(pin, "isDynamic"));
    EXPECT_EQ(intEntry(pin, "id"), record->id);
    EXPECT_EQ(textEntry(pin, "name"), record->name);
    EXPECT_EQ(textEntry(pin, "label"), record->label);
    ASSERT_EQ(record->endVersion, 0xFFFFFFFFu) << "a pin that was never dropped";
    EXPECT_EQ(intEntry(pin, "endVersion"), -1);
    ASSERT_GE(record->colour, 0x80000000u) << "an opaque colour";
    EXPECT_LT(intEntry(pin, "colour"), 0);
    EXPECT_EQ(uint32_t(intEntry(pin, "colour")), record->colour);
}

TEST(LuaTypeInfoProperties, AttributesOfTypesAlwaysHaveFourDefaults)
{
    const Zizuza::ApiAttributeInfo* record = Zizuza::ApiInfo::attributeInfo(NT_FLOAT, 0);
    ASSERT_NE(record, nullptr);
    const LuaAttributeInfoProperties attribute(NT_FLOAT, 0);
    EXPECT_EQ(intEntry(attribute, "id"), record->id);
    EXPECT_EQ(intEntry(attribute, "type"), record->type);
    EXPECT_EQ(intEntry(attribute, "endVersion"), -1);
    const LuaValueArray& floats = attribute.get("defaultFloats").arrayValue();
    const LuaValueArray& ints = attribute.get("defaultInts").arrayValue();
    ASSERT_EQ(floats.size(), 4u);
    ASSERT_EQ(ints.size(), 4u);
    for (size_t index = 0; index < 4; ++index)
    {
        EXPECT_EQ(floats.at(index).getFloat(), record->defaultFloats[index]) << index;
        EXPECT_EQ(ints.at(index).getInt(), record->defaultInts[index]) << index;
    }
    const Zizuza::ApiNodeGraphInfo* graph = Zizuza::ApiInfo::graphInfo(GT_STANDARD);
    ASSERT_NE(graph, nullptr);
    if (graph->attributeCount > 0)
        EXPECT_EQ(intEntry(LuaAttributeInfoProperties(GT_STANDARD, 0), "id"),
                  Zizuza::ApiInfo::attributeInfo(GT_STANDARD, 0)->id);
}

class LuaNodePinInfoTest : public appTest::StartedAppTest
{
};

TEST_F(LuaNodePinInfoTest, PinsOfANodeStaticAndDynamic)
{
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiRootNodeGraph::create(2250000);
    ASSERT_NE(root, nullptr);
    Zizuza::ApiNode* group = Zizuza::ApiNode::create(NT_GEO_GROUP, *root, true);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->addDynamicPinForLoading(PT_GEOMETRY, "extra"));
    const auto dynamicIndex = uint32_t(group->staticPinCount());
    ASSERT_LT(dynamicIndex, group->pinCount());
    const std::string label = group->pinLabelIx(dynamicIndex);

    const LuaNodePinInfoProperties dynamicPin(group, dynamicIndex);
    EXPECT_TRUE(boolEntry(dynamicPin, "isDynamic"));
    EXPECT_EQ(intEntry(dynamicPin, "id"), P_UNKNOWN);
    EXPECT_EQ(intEntry(dynamicPin, "type"), PT_GEOMETRY);
    EXPECT_EQ(textEntry(dynamicPin, "name"), label);
    EXPECT_EQ(textEntry(dynamicPin, "label"), label);

    if (dynamicIndex > 0)
    {
        const LuaNodePinInfoProperties staticPin(group, 0);
        EXPECT_FALSE(boolEntry(staticPin, "isDynamic"));
        EXPECT_EQ(textEntry(staticPin, "name"), group->pinInfoIx(0)->name);
        EXPECT_EQ(textEntry(staticPin, "label"), group->pinInfoIx(0)->label);
    }
    expectBlank(LuaNodePinInfoProperties(static_cast<Zizuza::ApiNode*>(nullptr), 0));
    root->destroy();
}

} // namespace luaTypeInfoPropertiesTest
