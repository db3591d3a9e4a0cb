#include "geometry/primitives/HairPrimitive.h"

#include <gtest/gtest.h>

#include "geometry/primitives/PrimitiveTestSupport.h"

using namespace primitiveTest;

namespace hairPrimitiveTest
{
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const Float3 absent = {notANumber, notANumber, notANumber};

// From (0, 0, 1) to (0, 0, 3), radius 0.1 tapering to 0.05, caps facing +z.
HairPrimitive segment(const Float3& e0 = absent, const Float3& e1 = absent)
{
    return HairPrimitive(0.1f, 0.05f, {0, 0, 1}, {0, 0, 3}, e0, e1, {0, 0, 1}, {0, 0, 1}, {0.25f, 0.75f}, 3, 1);
}

// The main record of the segment above: dir (0, 0, 2), dir / |dir|^2 = (0, 0, 0.5),
// t0 = 0.5, dr = -0.05; the line's foot is the origin, with radius 0.1 + 0.5 * 0.05.
ExpectedRecord mainRecord(uint32_t materialWord, float footX)
{
    ExpectedRecord r(6);
    r.floats(0, {0, 0, 1, 1, 0, 0, 1, 3});
    r.floats(32, {0, 0, 0.5f, -0.05f, 0, 0, 2, -0.05f, footX, 0, 0, 0.125f});
    r.u32(80, materialWord);
    r.u32(84, 1);
    r.floats(88, {0.25f, 0.75f});
    return r;
}
} // namespace hairPrimitiveTest

using namespace hairPrimitiveTest;

TEST(HairPrimitive, StaticAndMovingRecordsMatchTheirImages)
{
    HairPrimitive still = segment();
    ASSERT_FALSE(still.isInvalid());
    EXPECT_EQ(still.kind(), HAIR_SEGMENT);
    RefVector<Float4> primitives(std::vector<Float4>(1));
    RefVector<Float2> uvs;
    still.emit(primitives, uvs);
    EXPECT_EQ(still.index, 1);
    EXPECT_EQ(still.reference(), 1u * 8u + 2u);
    EXPECT_EQ(bytesOf(primitives, 1), mainRecord(3, 0).bytes);
    EXPECT_TRUE(uvs.empty());
    EXPECT_FLOAT_EQ(still.area(), 0.15f * 2.0f * 1.57f);

    // Both ends move by (1, 0, 0): motion (2, 0, 0); the close block's foot is (1, 0, 0).
    HairPrimitive moving = segment({1, 0, 1}, {1, 0, 3});
    ASSERT_TRUE(moving.isMoving());
    RefVector<Float4> movingPrimitives;
    moving.emit(movingPrimitives, uvs);
    EXPECT_EQ(moving.index, 4);
    ExpectedRecord expected(10);
    expected.floats(0, {1, 3});
    expected.halves(8, halfTwo, 0, 0);
    expected.floats(16, {0, 0, 0.5f, -0.05f, 0, 0, 2, -0.05f, 1, 0, 0, 0.125f});
    const ExpectedRecord record = mainRecord(0x80000003u, 0);
    std::copy(record.bytes.begin(), record.bytes.end(), expected.bytes.begin() + 64);
    EXPECT_EQ(bytesOf(movingPrimitives), expected.bytes);

    Aabb box;
    moving.bounds(box);
    EXPECT_FLOAT_EQ(box.min.x, -0.1f);
    EXPECT_FLOAT_EQ(box.max.x, 1.1f);
    EXPECT_FLOAT_EQ(box.max.z, 3.1f);
}

TEST(HairPrimitive, MovementWithinTheToleranceKeepsTheSegmentStatic)
{
    struct Case
    {
        const char* what;
        Float3 e0, e1;
        bool moving;
    };
    const Case cases[] = {
        {"absent end points", absent, absent, false},
        {"same end points", {0, 0, 1}, {0, 0, 3}, false},
        {"within 1e-5 of the start", {0, 0, 1.000005f}, {0, 0, 3}, false},
        {"beyond 1e-5 of the start", {0, 0, 1.0001f}, {0, 0, 3}, true},
        {"a zero start moves by any amount", {1e-30f, 0, 1}, {0, 0, 3}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segment(c.e0, c.e1).isMoving(), c.moving) << c.what;
}

TEST(HairPrimitive, ZeroLengthAndNonFiniteSegmentsAreInvalid)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        float r0;
        Float3 p0, p1, d0;
        bool invalid;
    };
    const Case cases[] = {
        {"proper", 0.1f, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, false},
        {"zero length", 0.1f, {1, 2, 3}, {1, 2, 3}, {0, 0, 1}, true},
        {"NaN point", 0.1f, {0, notANumber, 0}, {0, 0, 1}, {0, 0, 1}, true},
        {"infinite point", 0.1f, {0, 0, 0}, {0, 0, inf}, {0, 0, 1}, true},
        {"NaN radius", notANumber, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, true},
        {"zero cap normal", 0.1f, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, true},
    };
    for (const Case& c : cases)
    {
        HairPrimitive hair(c.r0, 0.1f, c.p0, c.p1, absent, absent, c.d0, {0, 0, 1}, {0, 0}, 0, 0);
        EXPECT_EQ(hair.isInvalid(), c.invalid) << c.what;
    }
    HairPrimitive stretched(0.1f, 0.1f, {0, 0, 0}, {0, 0, 1}, {0, 0, 5}, {0, 0, 5}, {0, 0, 1}, {0, 0, 1}, {0, 0}, 0, 0);
    EXPECT_TRUE(stretched.isInvalid());
}

TEST(HairPrimitive, SplitWidensByTheRadiusAndCutsAtThePlane)
{
    HairPrimitive hair = segment();
    Aabb below, above;
    // The segment lies in the plane x = 0: both boxes hold it, grown by 0.1 and cut at x = 0.
    hair.split(0, below, above, 0.0f);
    EXPECT_FLOAT_EQ(below.min.x, -0.1f);
    EXPECT_FLOAT_EQ(below.max.x, 0.0f);
    EXPECT_FLOAT_EQ(above.min.x, 0.0f);
    EXPECT_FLOAT_EQ(above.max.x, 0.1f);
    EXPECT_FLOAT_EQ(below.min.z, 0.9f);
    EXPECT_FLOAT_EQ(above.max.z, 3.1f);

    // A plane across the segment: both parts end at the plane.
    hair.split(2, below, above, 2.0f);
    EXPECT_FLOAT_EQ(below.min.z, 0.9f);
    EXPECT_FLOAT_EQ(below.max.z, 2.0f);
    EXPECT_FLOAT_EQ(above.min.z, 2.0f);
    EXPECT_FLOAT_EQ(above.max.z, 3.1f);

    // Just above the top end but within the radius: the box above holds the end point only,
    // a single point, which is neither grown nor cut.
    hair.split(2, below, above, 3.05f);
    EXPECT_FLOAT_EQ(above.min.z, 3.0f);
    EXPECT_FLOAT_EQ(above.max.z, 3.0f);
    EXPECT_FLOAT_EQ(below.max.z, 3.05f);
}
