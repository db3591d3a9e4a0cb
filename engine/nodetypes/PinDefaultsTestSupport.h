#pragma once
// Checks of the default nodes a new node puts into its pins, written as tables.

#include <gtest/gtest.h>

#include <vector>

#include "base/ApiRecords.h"
#include "nodes/AttributeContainer.h"
#include "nodes/Node.h"

namespace pinDefaultsTest
{

// valueType NT_UNKNOWN: the pin stays empty. The value is read from the default node's A_VALUE:
// all three components of an RGB texture, the first of any other value node.
struct PinDefault
{
    PinId pin;
    NodeType valueType;
    Zizuza::Vec3<float> value;
};

inline void expectPinDefaults(Node& node, const std::vector<PinDefault>& expected)
{
    EXPECT_EQ(node.staticPinCount(), expected.size()) << node.info().defaultName;
    uint32_t index = 0;
    for (const PinDefault& entry : expected)
    {
        SCOPED_TRACE(testing::Message() << node.info().defaultName << " pin " << entry.pin);
        NodePin* pin = node.findPin(entry.pin);
        ASSERT_NE(pin, nullptr);
        EXPECT_EQ(pin, node.pinByIndex(index++)) << "pin order";
        const Node* owned = static_cast<const Node*>(pin->ownedItem());
        if (entry.valueType == NT_UNKNOWN)
        {
            EXPECT_EQ(pin->connectedItem(), nullptr);
            continue;
        }
        ASSERT_NE(owned, nullptr);
        EXPECT_EQ(owned->type(), entry.valueType);
        const AttributeValue* value = owned->attributes().find(A_VALUE);
        if (!value)
            continue;
        if (entry.valueType == NT_TEX_RGB)
        {
            const Zizuza::Vec3<float> colour = value->getFloat3();
            EXPECT_FLOAT_EQ(colour.x, entry.value.x);
            EXPECT_FLOAT_EQ(colour.y, entry.value.y);
            EXPECT_FLOAT_EQ(colour.z, entry.value.z);
        }
        else
            EXPECT_FLOAT_EQ(value->getFloat(), entry.value.x);
    }
}

} // namespace pinDefaultsTest
