/*
 * Checks the matrices that transform nodes deliver to the pins they are connected to. A test-only
 * consumer type offers one spatial and one texture-coordinate pin; the transform helper plugs a
 * node into either, and the tests then read or write a matrix through the consumer's pin. That way
 * composing, taking apart and the reduction to the plane are all seen from the reader's side.
 */
#include "nodetypes/Transform3dNode.h"

#include <cmath>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RotationOrder.h"
#include "nodetypes/NodeTypeDeclaration.h"
#include "nodes/TestNodeTypeIds.h"

namespace transform3dNodeTest
{
namespace
{

using Matrix = Zizuza::Matrix<float>;
using Vec3 = Zizuza::Vec3<float>;

// A consumer with a spatial transform pin and a texture-coordinate (plane) transform pin.
constexpr NodeType transformTestConsumer = NodeType(testNodeTypeIds::TRANSFORM_3D_CONSUMER);

// Constructing the NodeInfo is the whole registration. Both objects are static, so they outlive
// the call, and the repeated calls from each test's set-up construct them only once.
void registerTransformTestConsumer()
{
    static const NodePinInfo pins[] = {
        NodePinInfo::makeTransformPin(P_TRANSFORM, "Transform", "", NT_TRANSFORM_VALUE, ValueRangeDefaults(3)),
        NodePinInfo::makeTransformPin(P_OFFSET, "UV transform", "", NT_UNKNOWN, ValueRangeDefaults(2)),
    };
    static const NodeInfo info(transformTestConsumer, PT_MATERIAL, "", "Transform consumer", 0, 0,
                               createNodeOfClass<liveGraphTest::TestNode>, pins, 2, nullptr, 0);
}

void expectNearMatrix(const Matrix& actual, const Matrix& expected, float tolerance = 1e-5f)
{
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "row " << r << " column " << c;
}

class TransformPins : public liveGraphTest::LiveGraphTest
{
protected:
    Node* consumer = nullptr;

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        // The type has to be registered before the next line can create a node of it.
        registerTransformTestConsumer();
        consumer = root->createNode(transformTestConsumer, 0, "", false, true, {0, 0});
    }

    // Creates a node and connects it to the given consumer pin. A later call for the same pin puts
    // the new node in place of the earlier one, which the first test relies on.
    Node* transform(NodeType type, PinId into)
    {
        Node* node = root->createNode(type, 0, "", false, true, {0, 0});
        consumer->pin(into).connectTo(node, 0);
        return node;
    }
};


TEST_F(TransformPins, ComposeTranslationRotationAndScaleFromTheNodesPins)
{
    Node* rotation = transform(NT_TRANSFORM_ROTATION, P_TRANSFORM);
    rotation->pin(P_ROTATION_ORDER).writeInt(ROT_XYZ, 0);
    rotation->pin(P_ROTATION).writeFloat3({90, 0, 0}, 0);
    // In float, the cosine of 90 degrees is a tiny non-zero number. The comparison below is exact,
    // so the expected matrix needs this value and not 0.
    const float c = float(std::cos(double(90.0f * degreesToRadians)));
    EXPECT_EQ(consumer->pin(P_TRANSFORM).readMatrix(), (Matrix{{{1, 0, 0, 0}, {0, c, -1, 0}, {0, 1, c, 0}}}));

    Node* full = transform(NT_TRANSFORM_3D, P_TRANSFORM);
    full->pin(P_ROTATION_ORDER).writeInt(ROT_XYZ, 0);
    full->pin(P_ROTATION).writeFloat3({0, 0, 90}, 0);
    full->pin(P_SCALE).writeFloat3({2, 3, 4}, 0);
    full->pin(P_TRANSLATION).writeFloat3({5, 6, 7}, 0);
    // Scale acts before rotation: the x axis, stretched by 2, turns onto y, and the y axis,
    // stretched by 3, turns onto -x. In the opposite order the entries would be -2 and 3.
    expectNearMatrix(consumer->pin(P_TRANSFORM).readMatrix(), {{{0, -3, 0, 5}, {2, 0, 0, 6}, {0, 0, 4, 7}}});
    consumer->pin(P_OFFSET).connectTo(full, 0);
    // The same node read through the plane pin loses its z parts: the scale of 4 and the
    // translation of 7 become 1 and 0.
    expectNearMatrix(consumer->pin(P_OFFSET).readMatrix(), {{{0, -3, 0, 5}, {2, 0, 0, 6}, {0, 0, 1, 0}}});

    Node* scale = transform(NT_TRANSFORM_SCALE, P_TRANSFORM);
    scale->pin(P_SCALE).writeFloat3({2, 3, 4}, 0);
    EXPECT_EQ(consumer->pin(P_TRANSFORM).readMatrix(), (Matrix{{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}}}));

    Node* plane = transform(NT_TRANSFORM_2D, P_OFFSET);
    plane->pin(P_ROTATION).writeFloat(90, 0);
    plane->pin(P_SCALE).writeFloat2({2, 3}, 0);
    plane->pin(P_TRANSLATION).writeFloat2({5, 6}, 0);
    expectNearMatrix(consumer->pin(P_OFFSET).readMatrix(), {{{0, -3, 0, 5}, {2, 0, 0, 6}, {0, 0, 1, 0}}});
}

TEST_F(TransformPins, MatricesWrittenInEveryRotationOrderReadBackTheSame)
{
    // One matrix, composed in ZXY order, serves for all six passes, so the other orders have to
    // find angles of their own that give the same rotation.
    const Matrix written = composeTransform(ROT_ZXY, {20, -35, 110}, {2, 0.5f, 3}, {1, -2, 4});
    for (int32_t order : {ROT_XYZ, ROT_XZY, ROT_YXZ, ROT_YZX, ROT_ZXY, ROT_ZYX})
    {
        SCOPED_TRACE(testing::Message() << "order " << order);
        Node* full = transform(NT_TRANSFORM_3D, P_TRANSFORM);
        // The order is set before the matrix is written, because the matrix is taken apart into
        // angles for that order. The write must leave the order itself alone.
        full->pin(P_ROTATION_ORDER).writeInt(order, 0);
        consumer->pin(P_TRANSFORM).writeMatrix(written, 0);
        EXPECT_EQ(full->pin(P_ROTATION_ORDER).readInt(), order);
        // The matrix has gone through angles and back, hence the looser tolerance.
        expectNearMatrix(consumer->pin(P_TRANSFORM).readMatrix(), written, 1e-4f);
    }
}

TEST_F(TransformPins, AnUnknownRotationOrderRotatesNothing)
{
    // Enum pins only pass declared orders; the transform value's attribute holds any int.
    Node* value = transform(NT_TRANSFORM_VALUE, P_TRANSFORM);
    AttributeContainer& attributes = value->attributes();
    for (int32_t order : {6, 7, -1})
    {
        attributes.valueById(A_ROTATION_ORDER).setInt(order);
        attributes.valueById(A_ROTATION).setFloat3({30, 40, float(order)});
        attributes.valueById(A_SCALE).setFloat3({2, 2, 2});
        // Reported once, after all three values are set, so the evaluation sees them together.
        attributes.noteWrite(attributes.valueById(A_SCALE));
        value->evaluate(false);
        // Only the scale of 2 is left in the matrix; the angles of 30 and 40 degrees have no
        // effect.
        EXPECT_EQ(consumer->pin(P_TRANSFORM).readMatrix(), (Matrix{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}}}))
            << order;
    }
}

TEST_F(TransformPins, ItemsOlderThanRotationOrdersHaveNoOrderPin)
{
    struct Case
    {
        int32_t version;
        uint32_t pins;
        bool hasOrder;
    };
    // 1210000 is the first version with the order pin, so the limit itself counts as new.
    const Case cases[] = {{1200000, 3, false}, {1210000, 4, true}, {int32_t(currentEngineVersion), 4, true}};
    for (const Case& c : cases)
    {
        // The graph is created at the old version and never converted, so the node shows the pins
        // of that version.
        NodeGraph old(*NodeTypeRegistry::instance().graphInfo(GT_STANDARD), "old", c.version);
        Node* node = old.createNode(NT_TRANSFORM_3D, 0, "", false, false, {0, 0});
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->staticPinCount(), c.pins) << c.version;
        EXPECT_EQ(node->findPin(P_ROTATION_ORDER) != nullptr, c.hasOrder) << c.version;
    }
}
} // namespace
} // namespace transform3dNodeTest
