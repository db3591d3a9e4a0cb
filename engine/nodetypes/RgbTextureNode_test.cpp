/*
 * Checks the clamp of the RGB texture twice: directly on a bare attribute container, and through
 * nodes that texture pins create for their defaults. The second part declares a consumer type of
 * its own, whose pins cover a valid colour, a colour out of range, a grey and a pin without a
 * default node.
 */
#include "nodetypes/RgbTextureNode.h"

#include <gtest/gtest.h>

#include <limits>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodesTestSupport.h"
#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/NodeTypesTestSupport.h"
#include "nodes/TestNodeTypeIds.h"

namespace
{
// Reaches the NaN branch of the clamp.
const float rgbTextureTestNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(RgbTextureNode, ClampsEachChannelIntoZeroToOne)
{
    using Colour = Zizuza::Vec3<float>;
    struct Case
    {
        Colour stored, expected;
        bool changed;
    };
    // The last row has both bounds, which must stay as they are, so its change comes from the NaN
    // channel alone.
    const Case cases[] = {
        {{1.5f, -0.2f, 0.4f}, {1.0f, 0.0f, 0.4f}, true},
        {{0.7f, 0.7f, 0.7f}, {0.7f, 0.7f, 0.7f}, false},
        {{0.0f, 1.0f, rgbTextureTestNaN}, {0.0f, 1.0f, 0.0f}, true},
    };
    for (const Case& c : cases)
    {
        TestAttributes attributes{AttributeInfo::makeFloat3(A_VALUE, "", {0.7f, 0.7f, 0.7f})};
        attributes[A_VALUE].setFloat3(c.stored);
        // Storing the test colour is a change too; clearing it here lets the dirty flag below tell
        // only what the clamp wrote.
        attributes.clearChanges();
        clampRgbTextureValue(attributes.container);
        EXPECT_EQ(attributes[A_VALUE].getFloat3(), c.expected);
        EXPECT_EQ(attributes[A_VALUE].dirty, c.changed);
    }
}


namespace
{

// A consumer with texture pins whose defaults are a colour, a too bright colour and a grey.
constexpr NodeType rgbTextureTestConsumer = NodeType(testNodeTypeIds::RGB_TEXTURE_CONSUMER);

// The statics are built on the first call and live until the program ends, so the pin array
// outlasts the info that was given it.
const NodeInfo& rgbTextureTestConsumerInfo()
{
    // Three components ask for a colour, and the form with a leading bool for a plain float.
    // Opacity passes false before its default, and the test expects it to own no node.
    static const NodePinInfo pins[] = {
        NodePinInfo::makeTexturePin(P_DIFFUSE, "Diffuse", "", true, TexturePinDefault(0.2f, 0.3f, 0.4f)),
        NodePinInfo::makeTexturePin(P_SPECULAR, "Specular", "", true, TexturePinDefault(1.5f, 0.5f, -1.0f)),
        NodePinInfo::makeTexturePin(P_ROUGHNESS, "Roughness", "", true, TexturePinDefault(false, 0.5f)),
        NodePinInfo::makeTexturePin(P_OPACITY, "Opacity", "", false, TexturePinDefault(1.0f)),
    };
    static const NodeInfo info(rgbTextureTestConsumer, PT_MATERIAL, "", "Consumer", 0, 0,
                               createNodeOfClass<liveGraphTest::TestNode>, pins, 4, nullptr, 0);
    return info;
}

using RgbTextureNodeLive = liveGraphTest::LiveGraphTest;

} // namespace

TEST_F(RgbTextureNodeLive, TexturePinsGetValueTexturesHoldingTheirDefaults)
{
    // Called for its effect: the info must have been built before a node of this type can be
    // created by its id.
    rgbTextureTestConsumerInfo();
    Node* consumer = root->createNode(rgbTextureTestConsumer, 0, "", false, true, {0, 0});
    ASSERT_NE(consumer, nullptr);
    struct Case
    {
        PinId pin;
        NodeType valueType;
        Zizuza::Vec3<float> value; // a grey in x
    };
    // The specular default 1.5, 0.5, -1 arrives as 1, 0.5, 0, because the constructor of the RGB
    // node clamps it.
    const Case cases[] = {
        {P_DIFFUSE, NT_TEX_RGB, {0.2f, 0.3f, 0.4f}},
        {P_SPECULAR, NT_TEX_RGB, {1.0f, 0.5f, 0.0f}},
        {P_ROUGHNESS, NT_TEX_FLOAT, {0.5f, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const NodeItem* owned = consumer->pin(c.pin).ownedItem();
        ASSERT_NE(owned, nullptr) << c.pin;
        const Node& value = static_cast<const Node&>(*owned);
        EXPECT_EQ(value.type(), c.valueType);
        const AttributeValue& stored = *value.attributes().find(A_VALUE);
        // The getter has to match the type of the stored attribute, float3 for RGB and float for
        // grey.
        if (c.valueType == NT_TEX_RGB)
            EXPECT_EQ(stored.getFloat3(), c.value) << c.pin;
        else
            EXPECT_EQ(stored.getFloat(), c.value.x) << c.pin;
        // Holds for the clamped specular colour as well, since the constructor clears the flags
        // after clamping.
        EXPECT_FALSE(value.attributes().isAnyDirty()) << c.pin;
    }
    EXPECT_EQ(consumer->pin(P_OPACITY).ownedItem(), nullptr);
}
