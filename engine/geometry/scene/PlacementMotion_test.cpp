/*
 * Checks the two segment counts that can be had without a transform node: the rotation term over a
 * table of angle pairs, and a scatter list's count with an animator of known period. Both are
 * static, so no private graph is built.
 */
#include "geometry/scene/PlacementMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nodes/AttributeInfo.h"
#include "nodes/AttributeValue.h"
#include "nodes/RegularAnimator.h"

TEST(PlacementMotion, RotationAddsASegmentPerStartedTwentyDegrees)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct
    {
        Zizuza::Vec3<float> start;
        Zizuza::Vec3<float> end;
        int segments;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 1},
        {{0, 0, 0}, {19.9f, 0, 0}, 1},
        {{0, 0, 0}, {20, 0, 0}, 2},
        {{0, 0, 0}, {0, 0, 45}, 3},
        {{10, 50, 0}, {10, 5, 0}, 3},
        {{0, 0, 0}, {2000, 0, 0}, 101},
        // Not finite: one segment; huge: saturated instead of an undefined conversion.
        {{0, 0, 0}, {nan, 0, 0}, 1},
        {{0, 0, 0}, {0, infinity, 0}, 1},
        {{-infinity, 0, 0}, {0, 0, 0}, 1},
        {{0, 0, 0}, {0, 0, 1e30f}, std::numeric_limits<int>::max() / 20 + 1},
    };
    // The row from 50 to 5 checks that a falling angle counts by its size: 45 gives 3, as a rising
    // one does.
    for (const auto& c : cases)
        EXPECT_EQ(PlacementMotion::rotationSegments(c.start, c.end), c.segments)
            << c.end.x << " " << c.end.y << " " << c.end.z;
}

TEST(PlacementMotion, ScatterSegmentsStayWithinOneAndTheLimit)
{
    // One sample per period 1: n samples over an interval of length n, none over half a period.
    const struct
    {
        float t1;
        int segments;
    } cases[] = {{0.5f, 1}, {3.0f, 3}, {100.0f, PlacementMotion::maxSegments}};
    const AttributeInfo info(A_TRANSFORMS, AT_MATRIX, true, "");
    // The rows fall below, within and above the clamp: 0 samples become 1, 3 stay 3 and 100 are
    // cut to 64.
    for (const auto& c : cases)
    {
        AttributeValue transforms(&info);
        const Zizuza::Matrix<float> identity = Zizuza::Matrix<float>::identity();
        // One key at time 0 repeats with period 1. Its single matrix never changes, so the count
        // comes from the key times, not from any movement.
        RefPtr<RegularAnimator> animator(new RegularAnimator(std::vector<float>{0.0f}, 1.0f));
        animator->setArrayValues(ConstRefArray<Zizuza::Matrix<float>>::copyOf(&identity, 1), 1);
        transforms.setAnimator(animator.get(), 0.0f);
        EXPECT_EQ(PlacementMotion::scatterSegments(transforms, 0.0f, c.t1), c.segments) << c.t1;
    }
    // Without an animator the function returns 1 before it asks for a sample count.
    AttributeValue still(&info);
    EXPECT_EQ(PlacementMotion::scatterSegments(still, 0.0f, 1.0f), 1);
}
