/*
 * Checks the greyscale texture at two levels. The plain tests call the clamp and the luminance
 * function directly on a small attribute container, where the dirty flags can be examined. The
 * live tests create real nodes in a graph, evaluate them and replace one kind by another, which
 * also covers the RGB texture's own clamp and its conversion from grey.
 */
#include "nodetypes/FloatTextureNode.h"

#include <gtest/gtest.h>

#include <limits>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodesTestSupport.h"
#include "nodetypes/NodeTypesTestSupport.h"

#include "nodetypes/RgbTextureNode.h"

namespace
{
const float floatTextureTestNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(FloatTextureNode, ClampsIntoItsRangeAndWritesOnlyChanges)
{
    struct Case
    {
        float stored, expected;
        bool changed;
    };
    // 2 stays as it is although the attribute's description speaks of 0 to 1, and both limits
    // count as inside the range, so they cause no write.
    const Case cases[] = {
        {-3.0f, 0.0f, true}, {250000.0f, 100000.0f, true}, {2.0f, 2.0f, false},
        {0.0f, 0.0f, false}, {100000.0f, 100000.0f, false}, {floatTextureTestNaN, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        TestAttributes attributes{AttributeInfo::makeFloat(A_VALUE, "", 0.7f)};
        attributes[A_VALUE].setFloat(c.stored);
        // Storing the input is itself a write, so its marks are cleared here; a flag found
        // afterwards can only come from the clamp.
        attributes.clearChanges();
        clampFloatTextureValue(attributes.container);
        EXPECT_EQ(attributes[A_VALUE].getFloat(), c.expected) << c.stored;
        EXPECT_EQ(attributes[A_VALUE].dirty, c.changed) << c.stored;
        EXPECT_EQ(attributes.container.anyDirty, c.changed) << c.stored;
    }
}

TEST(FloatTextureNode, LuminanceWeighsRedGreenAndBlue)
{
    EXPECT_EQ(textureLuminance({1, 0, 0}), 0.3086f);
    EXPECT_EQ(textureLuminance({0, 1, 0}), 0.6094f);
    EXPECT_EQ(textureLuminance({0, 0, 1}), 0.082f);
    // Worked out, this is 0.1543 + 0.15235 + 0.082 = 0.38865.
    EXPECT_EQ(textureLuminance({0.5f, 0.25f, 1.0f}), 0.3086f * 0.5f + 0.6094f * 0.25f + 0.082f);
}

TEST(FloatTextureNode, ANodeWithoutValueIsReportedAndLeftAlone)
{
    NodesTestLog log;
    // The container holds only A_SCALE, so both clamps fail to find A_VALUE. Its -1 lies below
    // both ranges, so a clamp that reached the wrong attribute would show as a changed value.
    TestAttributes attributes{AttributeInfo::makeFloat(A_SCALE, "", -1.0f)};
    clampFloatTextureValue(attributes.container);
    clampRgbTextureValue(attributes.container);
    EXPECT_TRUE(NodesTestLog::contains("Tried to access attribute via invalid ID A_VALUE (185)"));
    EXPECT_EQ(attributes.container.valueById(A_SCALE).getFloat(), -1.0f);
}

namespace
{

using FloatTextureNodeLive = liveGraphTest::LiveGraphTest;

Node* createValueTexture(NodeGraph& graph, NodeType type)
{
    return graph.createNode(type, 0, "", false, true, {0, 0});
}

} // namespace

TEST_F(FloatTextureNodeLive, EvaluationClampsTheValue)
{
    Node* grey = createValueTexture(*root, NT_TEX_FLOAT);
    AttributeValue& greyValue = grey->attributes().valueById(A_VALUE);
    greyValue.setFloat(-3.0f);
    grey->attributes().noteWrite(greyValue);
    grey->evaluate(false);
    EXPECT_EQ(grey->attributes().valueById(A_VALUE).getFloat(), 0.0f);

    Node* colour = createValueTexture(*root, NT_TEX_RGB);
    AttributeValue& colourValue = colour->attributes().valueById(A_VALUE);
    // Each channel is clamped by itself: 1.5 drops to 1, -0.2 rises to 0 and 0.4 is kept.
    colourValue.setFloat3({1.5f, -0.2f, 0.4f});
    colour->attributes().noteWrite(colourValue);
    colour->evaluate(false);
    EXPECT_EQ(colour->attributes().valueById(A_VALUE).getFloat3(), (Zizuza::Vec3<float>{1.0f, 0.0f, 0.4f}));
}

TEST_F(FloatTextureNodeLive, ReplacingOneValueTextureByTheOtherConvertsTheValue)
{
    Node* red = createValueTexture(*root, NT_TEX_RGB);
    red->attributes().valueById(A_VALUE).setFloat3({1.0f, 0.0f, 0.0f});
    Node* grey = red->replaceWithNode(NT_TEX_FLOAT, false, false, true);
    ASSERT_NE(grey, nullptr);
    // Pure red leaves only the first weight of the luminance, 0.3086 * 1.
    EXPECT_EQ(grey->attributes().valueById(A_VALUE).getFloat(), 0.3086f);

    grey->attributes().valueById(A_VALUE).setFloat(0.25f);
    Node* colour = grey->replaceWithNode(NT_TEX_RGB, false, false, true);
    ASSERT_NE(colour, nullptr);
    // The way back spreads the grey evenly over the three channels.
    EXPECT_EQ(colour->attributes().valueById(A_VALUE).getFloat3(), (Zizuza::Vec3<float>{0.25f, 0.25f, 0.25f}));

    // Any other kind of node leaves the default alone.
    Node* flag = root->createNode(NT_BOOL, 0, "", false, true, {0, 0});
    Node* fromFlag = flag->replaceWithNode(NT_TEX_FLOAT, false, false, true);
    ASSERT_NE(fromFlag, nullptr);
    // 0.7 is the default that the node type declares for A_VALUE.
    EXPECT_EQ(fromFlag->attributes().valueById(A_VALUE).getFloat(), 0.7f);
}
