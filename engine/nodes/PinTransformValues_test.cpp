/*
 * Exercises readMatrix and writeMatrix on a consumer node with one 3D and one flat transform pin.
 * The fixture registers the node types it needs once, then builds a fresh consumer for each test.
 * The tests cover the three ways a matrix is held: split over the pins of a 3D transform node,
 * stored whole in an attribute, and composed from flat parts. A last test covers the refusal on a
 * pin of another type.
 */
#include <cmath>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RotationOrder.h"
#include "nodes/TestNodeTypeIds.h"

namespace liveGraphTest
{
namespace
{
using Mat = Zizuza::Matrix<float>;

constexpr NodeType TV_TRANSFORMER = NodeType(testNodeTypeIds::TRANSFORM_CONSUMER);

// Transform value node types of the catalogue, defined here only while it does not register
// its own, and a consumer with a 3D and a 2D transform pin.
struct TransformTestTypes
{
    // These vectors back the raw data() pointers handed to the NodeInfo objects below. They must
    // be filled before data() is taken and neither resized nor destroyed while the infos are in
    // use.
    std::vector<NodePinInfo> transform3dPins;
    std::vector<NodePinInfo> consumerPins;
    std::vector<AttributeInfo> valueAttributes;
    std::vector<AttributeInfo> noAttributes;
    // Held by pointer so that each info keeps its address while the vector grows.
    std::vector<std::unique_ptr<NodeInfo>> infos;

    TransformTestTypes()
    {
        registerTestTypes();
        FloatRangeInfo angles;
        angles.setVec3(0, 0, 0, 0, -1000, 1000, -360, 360);
        FloatRangeInfo scale;
        scale.setVec3(0, 1, 1, 1, 0.001f, 1000, 0.001f, 10);
        FloatRangeInfo translation;
        translation.setVec3(0, 0, 0, 0, -1e6f, 1e6f, -10, 10);
        // Static, so the entries outlive the constructor that passes their address to the pin
        // info.
        static const EnumEntry orders[] = {{0, "XYZ"}, {1, "XZY"}, {2, "YXZ"}, {3, "YZX"}, {4, "ZXY"}, {5, "ZYX"}};
        transform3dPins = {NodePinInfo::makeFloatPin(P_ROTATION, "Rotation", "", TV_FLOAT, angles),
                           NodePinInfo::makeFloatPin(P_SCALE, "Scale", "", TV_FLOAT, scale),
                           NodePinInfo::makeFloatPin(P_TRANSLATION, "Translation", "", TV_FLOAT, translation),
                           NodePinInfo::makeEnumPin(P_ROTATION_ORDER, "Order", "", TV_ENUM, EnumPinInfo(orders, 6, 0))};
        // The first pin names a 3D transform as its default node and so starts with a value node;
        // the flat one names NT_UNKNOWN and starts without.
        consumerPins = {NodePinInfo::makeTransformPin(P_TRANSFORM, "Transform", "", NT_TRANSFORM_3D, ValueRangeDefaults(3)),
                        NodePinInfo::makeTransformPin(P_INPUT, "Flat", "", NT_UNKNOWN, ValueRangeDefaults(2))};
        // The type carries both a whole matrix and separate parts, so the same node can serve the
        // 3D pin through A_TRANSFORM and the flat pin through the other three.
        valueAttributes = {AttributeInfo(A_TRANSFORM, AT_MATRIX, false, ""),
                           AttributeInfo::makeFloat3(A_ROTATION, "", {0, 0, 0}),
                           AttributeInfo::makeFloat3(A_SCALE, "", {1, 1, 1}),
                           AttributeInfo::makeFloat3(A_TRANSLATION, "", {0, 0, 0})};
        const NodeTypeRegistry& registry = NodeTypeRegistry::instance();
        // A type is added only when the registry has none under that ID; the consumer type further
        // down exists for these tests alone and is added without asking.
        if (!registry.nodeInfo(NT_TRANSFORM_3D))
            infos.push_back(std::make_unique<NodeInfo>(NT_TRANSFORM_3D, PT_TRANSFORM, "", "3D transform", 0, 8,
                                                       &TestNode::create, transform3dPins.data(),
                                                       uint32_t(transform3dPins.size()), nullptr, 0));
        if (!registry.nodeInfo(NT_TRANSFORM_VALUE))
            infos.push_back(std::make_unique<NodeInfo>(NT_TRANSFORM_VALUE, PT_TRANSFORM, "", "Transform value", 0, 0,
                                                       &TestNode::create, nullptr, 0, valueAttributes.data(),
                                                       uint32_t(valueAttributes.size())));
        infos.push_back(std::make_unique<NodeInfo>(TV_TRANSFORMER, PT_FLOAT, "", "Transformer", 0, 8,
                                                   &TestNode::create, consumerPins.data(),
                                                   uint32_t(consumerPins.size()), nullptr, 0));
    }
};

class PinTransformValuesTest : public LiveGraphTest
{
protected:
    TestNode* consumer = nullptr;

    void SetUp() override
    {
        // A function static registers the types once per process and keeps them alive between
        // tests. It has to come before the consumer is created, as that looks up TV_TRANSFORMER.
        static const TransformTestTypes types;
        LiveGraphTest::SetUp();
        consumer = node(*root, TV_TRANSFORMER, "consumer");
    }

    static void expectNear(const Mat& actual, const Mat& expected, const std::string& what)
    {
        // The matrix has three rows of four columns, the fourth holding the translation. The
        // tolerance absorbs the float error of taking the matrix apart and going through degrees.
        for (int row = 0; row < 3; ++row)
            for (unsigned column = 0; column < 4; ++column)
                EXPECT_NEAR(actual.m[row][column], expected.m[row][column], 2e-4f)
                    << what << " row " << row << " column " << column;
    }

    // translation * rotation * scale
    static Mat compose(int order, Zizuza::Vec3<float> angles, Zizuza::Vec3<float> scale,
                       Zizuza::Vec3<float> translation)
    {
        // Angles are in radians here, unlike in the pins.
        Mat result = rotationMatrix(order, angles.x, angles.y, angles.z);
        for (int row = 0; row < 3; ++row)
        {
            // Scaling the columns equals multiplying by the scale on the right, so a point is
            // scaled first, then rotated, then moved.
            for (unsigned column = 0; column < 3; ++column)
                result.m[row][column] *= scale[column];
            result.m[row].w = translation[unsigned(row)];
        }
        return result;
    }
};

TEST_F(PinTransformValuesTest, MatricesRoundTripThroughTheValueNodeInEveryOrder)
{
    NodePin& pin = consumer->pin(P_TRANSFORM);
    // The pin owns its default value node from the start; the cast relies on that item being a
    // node.
    auto* value = static_cast<Node*>(pin.ownedItem());
    ASSERT_NE(value, nullptr);
    expectNear(pin.readMatrix(), Mat::identity(), "a new transform");
    const Zizuza::Vec3<float> angles{0.3f, -0.5f, 1.1f};
    const Zizuza::Vec3<float> scale{2.0f, 0.5f, 3.0f};
    for (int order = ROT_XYZ; order <= ROT_ZYX; ++order)
    {
        // The x translation runs from 4 to 9 with the order, so a matrix left over from the
        // previous round cannot pass.
        const Zizuza::Vec3<float> translation{4.0f + float(order), -5.0f, 6.0f};
        // The order must be set first, because writeMatrix reads it to choose the angles. It is
        // written with mode 0 and before the counter is sampled, so the count below covers
        // writeMatrix alone.
        value->pin(P_ROTATION_ORDER).writeInt(order, 0);
        const Mat transform = compose(order, angles, scale, translation);
        const int before = consumer->evaluations;
        pin.writeMatrix(transform, 3);
        EXPECT_EQ(consumer->evaluations, before + 1) << "only the last part write evaluates";
        expectNear(pin.readMatrix(), transform, "order " + std::to_string(order));
        // The stored scale is checked on its own because different parts can give the same matrix:
        // negating two scales and adding a half turn, for example, changes nothing in the product.
        const Zizuza::Vec3<float> storedScale = value->pin(P_SCALE).readFloat3();
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_NEAR(storedScale[i], scale[i], 1e-5f) << order;
    }
}

TEST_F(PinTransformValuesTest, AStoredTransformIsReadAndWrittenAsItIs)
{
    NodePin& pin = consumer->pin(P_TRANSFORM);
    // The new node takes the place of the pin's default 3D transform node as its value.
    Node* value = pin.createNode(NT_TRANSFORM_VALUE, 0, "", false, true, {0, 0});
    ASSERT_NE(value, nullptr);
    // The first two columns, (1, 5, 9) and (2, 6, 10), have the dot product 122, so they are not
    // perpendicular and no rotation with scale can express this matrix. Exact equality then shows
    // that it was never taken apart.
    const Mat skewed{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}};
    pin.writeMatrix(skewed, 0);
    EXPECT_EQ(value->attributes().valueById(A_TRANSFORM).getMatrix(), skewed);
    EXPECT_EQ(pin.readMatrix(), skewed);
}

TEST_F(PinTransformValuesTest, FlatPinsBuildTheirMatrixFromAngleScaleAndTranslation)
{
    NodePin& flat = consumer->pin(P_INPUT);
    expectNear(flat.readMatrix(), Mat::identity(), "no value node");
    Node* value = flat.createNode(NT_TRANSFORM_VALUE, 0, "", false, true, {0, 0});
    ASSERT_NE(value, nullptr);
    // The parts are set directly on the attributes, with no pin write or evaluation, so readMatrix
    // has to fetch them at the time of the call.
    value->attributes().valueById(A_ROTATION).setFloat3({0, 0, 90});
    value->attributes().valueById(A_SCALE).setFloat3({2, 1, 1});
    value->attributes().valueById(A_TRANSLATION).setFloat3({5, 6, 0});
    // A quarter turn gives the rows (0, -1) and (1, 0); the x scale of 2 doubles the first column,
    // and (5, 6) fills the last.
    expectNear(flat.readMatrix(), Mat{{{0, -1, 0, 5}, {2, 0, 0, 6}, {0, 0, 1, 0}}}, "rotated by 90 degrees");
}

TEST_F(PinTransformValuesTest, OtherPinTypesAreRefused)
{
    NodesTestLog log;
    TestNode* mixer = node(*root, TV_MIXER, "mixer");
    // The refused read still returns a usable identity matrix, and the refused write returns
    // before it looks for a value node.
    EXPECT_EQ(mixer->pin(P_AMOUNT).readMatrix(), Mat::identity());
    mixer->pin(P_AMOUNT).writeMatrix(Mat::identity(), 4);
    EXPECT_TRUE(NodesTestLog::contains("Can't read matrix from static pin 'amount'"));
    EXPECT_TRUE(NodesTestLog::contains("Can't write matrix to static pin 'amount'"));
}
} // namespace
} // namespace liveGraphTest
