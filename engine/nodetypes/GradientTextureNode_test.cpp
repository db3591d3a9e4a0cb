#include "nodetypes/GradientTextureNode.h"

#include <string>
#include <vector>

#include "nodes/AttributeContainer.h"
#include "nodes/NodesTestSupport.h"
#include "nodetypes/StoredSceneTestSupport.h"

namespace gradientTextureNodeTest
{

class Gradients : public storedSceneTest::StoredSceneTest
{
protected:
    GradientTextureNode* gradient = nullptr;

    void SetUp() override
    {
        StoredSceneTest::SetUp();
        gradient = newGradient(*root);
    }

    static GradientTextureNode* newGradient(NodeGraph& graph)
    {
        return dynamic_cast<GradientTextureNode*>(graph.createNode(NT_TEX_GRADIENT, 0, "", false, true, {0, 0}));
    }

    static void setCount(Node& node, int32_t count)
    {
        AttributeValue& value = node.attributes().valueById(A_NUM_CONTROLPOINTS);
        value.setInt(count);
        value.dirty = true;
        node.attributes().noteWrite(value);
        node.evaluate(false);
    }

    static std::vector<std::string> pinNames(const Node& node)
    {
        std::vector<std::string> names;
        for (const NodePin* pin : node.dynamicPinList())
            names.push_back(pin->name());
        return names;
    }

    NodePin& dynamicPin(uint32_t index) { return *gradient->dynamicPinList().at(index); }
    float offsetOf(uint32_t point) { return dynamicPin(2 * point).readFloat(); }
};

TEST_F(Gradients, ControlPointCountMakesPairsOfOffsetAndValuePins)
{
    ASSERT_NE(gradient, nullptr);
    EXPECT_TRUE(gradient->dynamicPinList().empty());
    gradient->evaluate(false);
    EXPECT_TRUE(gradient->dynamicPinList().empty());

    setCount(*gradient, 3);
    const std::vector<std::string> six = {"Position 1", "Value 1", "Position 2", "Value 2", "Position 3", "Value 3"};
    EXPECT_EQ(pinNames(*gradient), six);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(dynamicPin(i).type(), i % 2 == 0 ? PT_FLOAT : PT_TEXTURE) << i;

    setCount(*gradient, 1);
    EXPECT_EQ(pinNames(*gradient), (std::vector<std::string>{"Position 1", "Value 1"}));
}

TEST_F(Gradients, CountOutsideTheRangeIsClampedAndWrittenBack)
{
    NodesTestLog log;
    setCount(*gradient, maxGradientControlPoints + 1000000);
    EXPECT_EQ(gradient->controlPointCount(), maxGradientControlPoints);
    EXPECT_EQ(gradient->dynamicPinList().size(), 2u * maxGradientControlPoints);
    EXPECT_TRUE(NodesTestLog::contains("outside 0.."));

    setCount(*gradient, -5);
    EXPECT_EQ(gradient->controlPointCount(), 0);
    EXPECT_TRUE(gradient->dynamicPinList().empty());

    setCount(*gradient, INT32_MIN);
    gradient->addControlPoint(false);
    EXPECT_EQ(gradient->controlPointCount(), 1);
}

TEST_F(Gradients, DynamicPinsMustAlternateOffsetAndValue)
{
    EXPECT_EQ(gradient->createDynamicPin(PT_TEXTURE, "Value 1"), nullptr);
    EXPECT_EQ(gradient->createDynamicPin(PT_BOOL, "Flag"), nullptr);
    ASSERT_NE(gradient->createDynamicPin(PT_FLOAT, "Position 1"), nullptr);
    EXPECT_EQ(gradient->createDynamicPin(PT_FLOAT, "Position 2"), nullptr);
    NodePin* value = gradient->createDynamicPin(PT_TEXTURE, "Value 1");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->label(), "Value 1");
    EXPECT_EQ(value->info().defaultNodeType, NT_TEX_RGB);
    EXPECT_EQ(dynamicPin(0).info().defaultNodeType, NT_FLOAT);
    // Read back at a count of 0, the pair is surplus.
    setCount(*gradient, 0);
    EXPECT_TRUE(gradient->dynamicPinList().empty());
}

TEST_F(Gradients, NewPointsSitBetweenTheLastPointAndTheEnd)
{
    gradient->addControlPoint(false);
    gradient->addControlPoint(false);
    gradient->addControlPoint(false);
    ASSERT_EQ(gradient->controlPointCount(), 3);
    EXPECT_FLOAT_EQ(offsetOf(0), 0.3f);
    EXPECT_FLOAT_EQ(offsetOf(1), 0.51f);
    EXPECT_FLOAT_EQ(offsetOf(2), 0.657f);
    NodeItem* value = dynamicPin(5).ownedItem();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(static_cast<Node*>(value)->type(), NT_TEX_RGB);
    EXPECT_EQ(value->attributes().valueById(A_VALUE).getFloat3(), (Zizuza::Vec3<float>{0.5f, 0.5f, 0.5f}));

    // The largest offset counts, wherever it stands; negative offsets count as 0.
    GradientTextureNode* other = newGradient(*root);
    other->addControlPoint(false);
    other->addControlPoint(false);
    other->dynamicPinList()[0]->writeFloat(0.9f, 0);
    other->dynamicPinList()[2]->writeFloat(0.2f, 0);
    other->addControlPoint(false);
    EXPECT_FLOAT_EQ(other->dynamicPinList()[4]->readFloat(), 0.93f);
}

TEST_F(Gradients, RemovingAPointMovesTheLaterPointsDown)
{
    for (int i = 0; i < 3; ++i)
        gradient->addControlPoint(false);
    Node* shared = root->createNode(NT_TEX_RGB, 0, "shared", false, true, {0, 0});
    dynamicPin(5).connectTo(shared, 0); // point 3's value is a connection
    dynamicPin(3).createNode(NT_TEX_FLOAT, 0, "grey", false, true, {0, 0}); // point 2's value an owned node
    const float thirdOffset = offsetOf(2);

    gradient->removeControlPoint(0, false);

    EXPECT_EQ(gradient->controlPointCount(), 2);
    ASSERT_EQ(gradient->dynamicPinList().size(), 4u);
    EXPECT_FLOAT_EQ(offsetOf(0), 0.51f);
    EXPECT_FLOAT_EQ(offsetOf(1), thirdOffset);
    ASSERT_NE(dynamicPin(1).ownedItem(), nullptr);
    EXPECT_EQ(dynamicPin(1).ownedItem()->name(), "grey");
    EXPECT_EQ(dynamicPin(3).connectedItem(), shared);
    EXPECT_EQ(pinNames(*gradient), (std::vector<std::string>{"Position 1", "Value 1", "Position 2", "Value 2"}));
}

TEST_F(Gradients, RemovingChecksThePinIndex)
{
    gradient->addControlPoint(false);
    gradient->addControlPoint(false);
    NodesTestLog log;
    for (uint32_t bad : {1u, 3u, 4u, 100u, 0xFFFFFFFFu, 0xFFFFFFFEu})
    {
        gradient->removeControlPoint(bad, false);
        EXPECT_EQ(gradient->controlPointCount(), 2) << bad;
        EXPECT_EQ(gradient->dynamicPinList().size(), 4u) << bad;
    }
    EXPECT_TRUE(NodesTestLog::contains("has no control point at pin index 3"));
    gradient->removeControlPoint(2, false);
    EXPECT_EQ(gradient->controlPointCount(), 1);
    EXPECT_FLOAT_EQ(offsetOf(0), 0.3f);

    GradientTextureNode* empty = newGradient(*root);
    empty->removeControlPoint(0, false);
    EXPECT_EQ(empty->controlPointCount(), 0);
}

TEST_F(Gradients, OldItemsCountedStartAndEndAsControlPoints)
{
    struct Case
    {
        uint32_t version;
        int32_t stored;
        int32_t loaded;
    };
    const Case cases[] = {{1200000, 2, 0}, {1200000, 1, 0}, {1209999, 5, 3}, {1210000, 5, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.stored);
        storeAt(c.version);
        GradientTextureNode* old = newGradient(*scene);
        // As a scene reader restores it: the count and the pins, without evaluation.
        old->attributes().valueById(A_NUM_CONTROLPOINTS).setInt(c.stored);
        for (int32_t k = 1; k <= c.stored; ++k)
        {
            old->createDynamicPin(PT_FLOAT, "Position " + std::to_string(k));
            old->createDynamicPin(PT_TEXTURE, "Value " + std::to_string(k));
        }
        ASSERT_EQ(old->dynamicPinList().size(), 2u * c.stored);
        convert();
        EXPECT_EQ(old->controlPointCount(), c.loaded);
        EXPECT_EQ(old->dynamicPinList().size(), 2u * c.loaded);
    }
}

} // namespace gradientTextureNodeTest
