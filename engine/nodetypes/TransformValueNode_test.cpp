/*
 * Tests the agreement between matrix and components on two levels. Most tests run
 * updateTransformValue on a bare attribute container, where edits and change marks are under
 * direct control; the last one evaluates a real node in a graph. The setters mark a value as
 * changed, and the helper's evaluate clears the marks after each run, so that a test can tell a
 * first edit from a later one.
 */
#include "nodetypes/TransformValueNode.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodesTestSupport.h"
#include "nodes/RotationOrder.h"
#include "nodetypes/NodeTypesTestSupport.h"

namespace
{

using Matrix = Zizuza::Matrix<float>;
using Vec3 = Zizuza::Vec3<float>;

// The transform value's attributes with their defaults, nothing marked changed.
struct TransformValueAttributes : TestAttributes
{
    TransformValueAttributes()
        : TestAttributes{AttributeInfo::makeInt(A_ROTATION_ORDER, "", ROT_YXZ),
                         AttributeInfo::makeFloat3(A_ROTATION, "", {0, 0, 0}),
                         AttributeInfo::makeFloat3(A_SCALE, "", {1, 1, 1}),
                         AttributeInfo::makeFloat3(A_TRANSLATION, "", {0, 0, 0}),
                         AttributeInfo(A_TRANSFORM, AT_MATRIX, false, "")}
    {
        // Without this, marks left over from the set-up could pass for edits in the first
        // evaluation.
        clearChanges();
    }
    // Runs the evaluation over the edits since the last one.
    void evaluate()
    {
        updateTransformValue(container);
        // The update marks the attributes it writes. Left in place, a rebuilt matrix would count
        // as edited and win over the components in the next run.
        clearChanges();
    }
};

// Holds the matrix it was given at every time.
class FixedMatrixAnimator : public AttributeAnimator
{
public:
    void apply(const float&, AttributeValue& value) override { value.setMatrix(Matrix::identity()); }
    Zizuza::Vec2<float> timeSpan() const override { return {0, 1}; }
    int sampleCount(Zizuza::Vec2<float>) const override { return 1; }
    void dump(std::ostream&, unsigned, const std::string&) const override {}
};

// Angles are compared in degrees after a trip through the matrix, so the tolerance is wider than
// for matrices.
void expectNearVec3(const Vec3& actual, const Vec3& expected)
{
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-3f) << "component " << i;
}

} // namespace

TEST(TransformValueNode, ChangedComponentsRebuildTheMatrix)
{
    TransformValueAttributes t;
    EXPECT_EQ(t[A_TRANSFORM].getMatrix(), Matrix::identity());
    t[A_ROTATION_ORDER].setInt(ROT_XYZ);
    t[A_ROTATION].setFloat3({0, 0, 90});
    t[A_SCALE].setFloat3({2, 3, 4});
    t[A_TRANSLATION].setFloat3({5, 6, 7});
    t.evaluate();
    // Exact equality holds because the update makes the same composeTransform call with the same
    // inputs.
    EXPECT_EQ(t[A_TRANSFORM].getMatrix(), composeTransform(ROT_XYZ, {0, 0, 90}, {2, 3, 4}, {5, 6, 7}));
}

TEST(TransformValueNode, AChangedMatrixWinsOverChangedComponents)
{
    TransformValueAttributes t;
    const Matrix m = composeTransform(ROT_YXZ, {10, 20, 30}, {2, 2, 2}, {1, 2, 3});
    t[A_TRANSFORM].setMatrix(m);
    t[A_SCALE].setFloat3({9, 9, 9});
    t.evaluate();
    // The winning matrix is only read, never recomposed, so it must match exactly, while the
    // components taken from it are compared with a tolerance.
    EXPECT_EQ(t[A_TRANSFORM].getMatrix(), m);
    expectNearVec3(t[A_ROTATION].getFloat3(), {10, 20, 30});
    // The edit to 9 is lost; the scale of the matrix replaces it.
    expectNearVec3(t[A_SCALE].getFloat3(), {2, 2, 2});
    expectNearVec3(t[A_TRANSLATION].getFloat3(), {1, 2, 3});
}

TEST(TransformValueNode, AChangedOrderAloneRecomputesTheAnglesOfTheSameMatrix)
{
    TransformValueAttributes t;
    // These angles are in the default YXZ order; the evaluation turns them into the matrix that
    // the order change must preserve.
    t[A_ROTATION].setFloat3({30, 0, 45});
    t.evaluate();
    const Matrix m = t[A_TRANSFORM].getMatrix();
    t[A_ROTATION_ORDER].setInt(ROT_ZYX);
    t.evaluate();
    // Not one entry may differ, since a change of order alone rewrites nothing but the angles.
    EXPECT_EQ(t[A_TRANSFORM].getMatrix(), m);
    const Vec3 angles = t[A_ROTATION].getFloat3();
    EXPECT_GT(std::fabs(angles.y), 1.0f); // the same rotation needs a middle angle in this order
    // The new angles have to describe the same rotation, so composing them in the new order gives
    // the old matrix again, up to rounding. Scale and translation were never edited and are passed
    // as their defaults.
    const Matrix again = composeTransform(ROT_ZYX, angles, {1, 1, 1}, {0, 0, 0});
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 4; ++c)
            EXPECT_NEAR(again.m[r][c], m.m[r][c], 1e-5f);
}

TEST(TransformValueNode, NothingChangedChangesNothing)
{
    TransformValueAttributes t;
    t[A_ROTATION].setFloat3({30, 0, 45});
    t.evaluate();
    // Called directly and not through evaluate, which would clear the marks afterwards and hide an
    // unwanted write.
    updateTransformValue(t.container);
    EXPECT_FALSE(t.container.isAnyDirty());
}

TEST(TransformValueNode, TheMatrixIsShownOnlyWhileAnimated)
{
    TransformValueAttributes t;
    const AttributeId all[] = {A_ROTATION_ORDER, A_ROTATION, A_SCALE, A_TRANSLATION, A_TRANSFORM};
    for (AttributeId id : all)
        EXPECT_EQ(isTransformValueAttributeVisible(t.container, id), id != A_TRANSFORM);
    // Visibility depends on whether an animator is present, not on the matrix it produces, so
    // nothing is evaluated here.
    t[A_TRANSFORM].setAnimator(new FixedMatrixAnimator, 0.0f);
    for (AttributeId id : all)
        EXPECT_EQ(isTransformValueAttributeVisible(t.container, id), id == A_TRANSFORM || id == A_ROTATION_ORDER);
}

namespace
{
using TransformNodes = liveGraphTest::LiveGraphTest;
} // namespace

TEST_F(TransformNodes, AValueNodeKeepsMatrixAndComponentsInStepWhenEvaluated)
{
    Node* value = root->createNode(NT_TRANSFORM_VALUE, 0, "", false, true, {0, 0});
    ASSERT_NE(value, nullptr);
    AttributeContainer& attributes = value->attributes();
    EXPECT_EQ(attributes.valueById(A_TRANSFORM).getMatrix(), Matrix::identity());
    EXPECT_EQ(attributes.valueById(A_ROTATION_ORDER).getInt(), ROT_YXZ);

    const Matrix m = composeTransform(ROT_YXZ, {10, 20, 30}, {2, 3, 4}, {5, 6, 7});
    attributes.valueById(A_TRANSFORM).setMatrix(m);
    // Direct attribute writes are reported to the container before the node is evaluated.
    attributes.noteWrite(attributes.valueById(A_TRANSFORM));
    value->evaluate(false);
    expectNearVec3(attributes.valueById(A_ROTATION).getFloat3(), {10, 20, 30});
    expectNearVec3(attributes.valueById(A_SCALE).getFloat3(), {2, 3, 4});
    expectNearVec3(attributes.valueById(A_TRANSLATION).getFloat3(), {5, 6, 7});

    // Writing the matrix by hand does not reveal it; without an animator the components stay the
    // visible side.
    EXPECT_FALSE(value->isAttributeVisible(A_TRANSFORM));
    EXPECT_TRUE(value->isAttributeVisible(A_SCALE));
}
