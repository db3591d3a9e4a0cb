/*
 * Checks that colour corrections stored before 2110000 keep their brightness once their separate
 * scale pin is gone. Each upgrade test builds items in a scene of the older version, sets the
 * values that feed the brightness, converts the scene and reads the same nodes again. The cases
 * cover float, RGB and image sources, a source shared by two items and the pins gained by the
 * upgrade. A last test checks the default nodes of new texture operators in the live graph.
 */
#include "nodetypes/ColorCorrectTextureNode.h"

#include <gtest/gtest.h>

#include <limits>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodesTestSupport.h"
#include "nodes/RootNodeGraph.h"
#include "nodetypes/PinDefaultsTestSupport.h"

namespace colorCorrectTest
{
// Has to stay below colorCorrectionBrightnessScaleUntil, or the items would be created without the
// scale pin.
constexpr uint32_t storedVersion = 2100000;

// Adds a second graph, started at the older version, to the live graph of the base fixture. Tests
// of the upgrade work in scene and leave root alone.
class ColourCorrectionUpgrade : public liveGraphTest::LiveGraphTest
{
protected:
    std::unique_ptr<RootNodeGraph> scene = std::make_unique<RootNodeGraph>();

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        scene->init(storedVersion, false);
    }
    void TearDown() override
    {
        // Destroys the scene before the base fixture is torn down, the reverse of SetUp. Left to
        // the member's destructor, it would outlive the base TearDown.
        scene.reset();
        LiveGraphTest::TearDown();
    }

    // An item as a file of the older version stores it, its brightness fed by a node of the type.
    Node* storedCorrection(float scale, NodeType brightnessType)
    {
        Node* correction = scene->createNode(NT_TEX_COLORCORRECTION, 0, "", false, true, {0, 0});
        EXPECT_NE(correction->findPin(P_BRIGHTNESS_SCALE), nullptr);
        correction->pin(P_BRIGHTNESS_SCALE).writeFloat(scale, 0);
        // The brightness pin of a new item already owns a float texture, so a node is created only
        // for other types.
        if (brightnessType != NT_TEX_FLOAT)
            correction->pin(P_BRIGHTNESS).createNode(brightnessType, 0, "", false, true, {0, 0});
        return correction;
    }
    // Looks the node up afresh on each call, so it gives what the pin owns at that moment, before
    // or after the conversion.
    static Node* brightness(Node& correction) { return static_cast<Node*>(correction.pin(P_BRIGHTNESS).ownedItem()); }
};
} // namespace colorCorrectTest

using ColourCorrectionUpgrade = colorCorrectTest::ColourCorrectionUpgrade;

TEST_F(ColourCorrectionUpgrade, BrightnessScaleIsFoldedIntoTheBrightnessValue)
{
    struct Case
    {
        float scale;
        float storedGrey;
        float expectedGrey;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 2 * 0.6 = 1.2 shows that a float texture may go above 1. A scale of 1 and a NaN scale must
    // both leave 0.6 alone.
    const Case cases[] = {{2.0f, 0.6f, 1.2f}, {0.5f, 0.6f, 0.3f}, {1.0f, 0.6f, 0.6f}, {nan, 0.6f, 0.6f}};
    for (const Case& c : cases)
    {
        Node* correction = storedCorrection(c.scale, NT_TEX_FLOAT);
        brightness(*correction)->attributes().valueById(A_VALUE).setFloat(c.storedGrey);
        scene->convertAndEvaluate(false);
        EXPECT_FLOAT_EQ(brightness(*correction)->attributes().valueById(A_VALUE).getFloat(), c.expectedGrey)
            << c.scale;
        EXPECT_EQ(correction->findPin(P_BRIGHTNESS_SCALE), nullptr);
        EXPECT_EQ(correction->findPin(P_BLACK_LEVEL), nullptr);
        // The conversion has moved the scene on from the older version, so it is started again for
        // the next case. Nodes of the finished case must not be used after this.
        scene->init(colorCorrectTest::storedVersion, false);
    }
}

TEST_F(ColourCorrectionUpgrade, ColoursAreOnlyDarkened)
{
    struct Case
    {
        float scale;
        Zizuza::Vec3<float> expected;
    };
    // A scale of 2 leaves the colour as stored, although none of its components would exceed 1
    // when doubled; the rule looks at the scale alone. A scale of 0.5 halves each component.
    const Case cases[] = {{2.0f, {0.5f, 0.4f, 0.2f}}, {0.5f, {0.25f, 0.2f, 0.1f}}};
    for (const Case& c : cases)
    {
        Node* correction = storedCorrection(c.scale, NT_TEX_RGB);
        brightness(*correction)->attributes().valueById(A_VALUE).setFloat3({0.5f, 0.4f, 0.2f});
        scene->convertAndEvaluate(false);
        EXPECT_EQ(brightness(*correction)->attributes().valueById(A_VALUE).getFloat3(), c.expected) << c.scale;
        scene->init(colorCorrectTest::storedVersion, false);
    }
}

TEST_F(ColourCorrectionUpgrade, ImagePowerIsScaledOnlyWhenAFloatTextureFeedsIt)
{
    // Both images get the scale 2 and differ only in what feeds their power: the first keeps its
    // default float texture, the second gets an RGB texture.
    Node* correction = storedCorrection(2.0f, NT_TEX_IMAGE);
    Node* image = brightness(*correction);
    ASSERT_NE(image, nullptr);
    auto* power = static_cast<Node*>(image->pin(P_POWER).ownedItem());
    ASSERT_NE(power, nullptr);
    ASSERT_EQ(power->type(), NT_TEX_FLOAT);
    Node* other = storedCorrection(2.0f, NT_TEX_IMAGE);
    Node* colouredPower = brightness(*other)->pin(P_POWER).createNode(NT_TEX_RGB, 0, "", false, true, {0, 0});
    colouredPower->attributes().valueById(A_VALUE).setFloat3({0.5f, 0.5f, 0.5f});

    scene->convertAndEvaluate(false);

    // The default power of 1 is doubled to 2, while the RGB power keeps its 0.5 in each component.
    EXPECT_FLOAT_EQ(power->attributes().valueById(A_VALUE).getFloat(), 2.0f);
    EXPECT_EQ(colouredPower->attributes().valueById(A_VALUE).getFloat3(), (Zizuza::Vec3<float>{0.5f, 0.5f, 0.5f}));
}

TEST_F(ColourCorrectionUpgrade, SharedBrightnessIsLeftAlone)
{
    Node* shared = scene->createNode(NT_TEX_FLOAT, 0, "shared", false, true, {0, 0});
    shared->attributes().valueById(A_VALUE).setFloat(0.6f);
    Node* first = storedCorrection(2.0f, NT_TEX_FLOAT);
    Node* second = storedCorrection(2.0f, NT_TEX_FLOAT);
    // Both corrections now use the same node in place of their own float textures. If each folded
    // its scale in, 0.6 would become 1.2 and then 2.4.
    first->pin(P_BRIGHTNESS).connectTo(shared, 0);
    second->pin(P_BRIGHTNESS).connectTo(shared, 0);
    scene->convertAndEvaluate(false);
    EXPECT_FLOAT_EQ(shared->attributes().valueById(A_VALUE).getFloat(), 0.6f);
}

TEST_F(ColourCorrectionUpgrade, UpgradedItemsGetTheNewCorrectionsWithTheirDefaults)
{
    // With a scale of 1 nothing is folded, so the test sees only the change of pins.
    Node* correction = storedCorrection(1.0f, NT_TEX_FLOAT);
    EXPECT_EQ(correction->findPin(P_HUE), nullptr);
    scene->convertAndEvaluate(false);
    EXPECT_FLOAT_EQ(correction->pin(P_HUE).readFloat(), 0.0f);
    EXPECT_FLOAT_EQ(correction->pin(P_SATURATION).readFloat(), 1.0f);
    EXPECT_FLOAT_EQ(correction->pin(P_CONTRAST).readFloat(), 0.001f);
}

using TextureOperatorsLive = liveGraphTest::LiveGraphTest;

TEST_F(TextureOperatorsLive, NewOperatorsHoldTheDefaultNodesOfTheirPins)
{
    using pinDefaultsTest::expectPinDefaults;
    constexpr NodeType none = NT_UNKNOWN;
    // Uses EXPECT and not ASSERT because a failed ASSERT returns without a value, which a lambda
    // that returns a node cannot do.
    auto create = [&](NodeType type) {
        Node* node = root->createNode(type, 0, "", false, true, {0, 0});
        EXPECT_NE(node, nullptr) << type;
        return node;
    };
    // Each row gives a pin, the type of its default node and up to three components of its value.
    // Single values use the first component and leave the others 0; none marks a pin that starts
    // empty.
    expectPinDefaults(*create(NT_TEX_MIX), {{P_AMOUNT, NT_TEX_FLOAT, {0.5f, 0, 0}},
                                            {P_TEXTURE1, none, {}},
                                            {P_TEXTURE2, none, {}}});
    expectPinDefaults(*create(NT_TEX_MULTIPLY), {{P_TEXTURE1, none, {}}, {P_TEXTURE2, NT_TEX_FLOAT, {0.9f, 0, 0}}});
    expectPinDefaults(*create(NT_TEX_COSINEMIX), {{P_AMOUNT, NT_TEX_FLOAT, {0.9f, 0, 0}},
                                                  {P_TEXTURE1, NT_TEX_RGB, {0.9f, 0, 0}},
                                                  {P_TEXTURE2, NT_TEX_RGB, {0.9f, 0.9f, 0}}});
    expectPinDefaults(*create(NT_TEX_CLAMP), {{P_INPUT, none, {}},
                                              {P_MIN, NT_TEX_FLOAT, {0, 0, 0}},
                                              {P_MAX, NT_TEX_FLOAT, {1, 0, 0}}});
    expectPinDefaults(*create(NT_TEX_INVERT), {{P_TEXTURE, none, {}}});
    // The deprecated brightness scale and black level are not listed, as a new item no longer has
    // them.
    expectPinDefaults(*create(NT_TEX_COLORCORRECTION), {{P_TEXTURE, none, {}},
                                                        {P_BRIGHTNESS, NT_TEX_FLOAT, {1, 0, 0}},
                                                        {P_INVERT, NT_BOOL, {0, 0, 0}},
                                                        {P_HUE, NT_FLOAT, {0, 0, 0}},
                                                        {P_SATURATION, NT_FLOAT, {1, 0, 0}},
                                                        {P_GAMMA, NT_FLOAT, {1, 0, 0}},
                                                        {P_CONTRAST, NT_FLOAT, {0.001f, 0, 0}}});
}
