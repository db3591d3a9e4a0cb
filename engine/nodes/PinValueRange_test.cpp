/*
 * Checks the range builders and merging through the public records: clipping of slider limits, the
 * flag combinations, the presets, and how merged limits, labels and counts come out. Records are
 * reused between calls in several places, so these tests also rely on each builder and merge
 * replacing the earlier content.
 */
#include "nodes/PinValueRange.h"

#include <cfloat>
#include <climits>
#include <cstring>

#include <gtest/gtest.h>

namespace
{
TEST(PinValueRange, SliderLimitsAreClippedToTheHardLimits)
{
    FloatRangeInfo r;
    r.setScalar(0, 1.0f, 0.0f, 10.0f, -5.0f, 20.0f, 0.5f);
    EXPECT_EQ(r.count, 1);
    EXPECT_STREQ(r.components[0].label, "");
    EXPECT_EQ(r.components[0].sliderMinimum, 0.0f);
    EXPECT_EQ(r.components[0].sliderMaximum, 10.0f);
    EXPECT_EQ(r.components[0].step, 0.5f);
    EXPECT_TRUE(r.hasSliderRange);
    // An unused component has a null label, which differs from the empty label of a scalar.
    EXPECT_EQ(r.components[1].label, nullptr);

    // Unlimited at both ends, so no slider is offered.
    r.setScalar(0, 0.0f, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, 1.0f);
    EXPECT_FALSE(r.hasSliderRange);

    IntRangeInfo i;
    i.setScalar(0, INT_MIN, INT_MAX, 0, INT_MIN, INT_MAX);
    EXPECT_FALSE(i.hasSliderRange);
    i.setScalar(1, 1, 8, 0, 1, 8);
    EXPECT_TRUE(i.hasSliderRange);
    EXPECT_EQ(i.components[0].step, 1.0f);

    // Width and height get different numbers, so a mix-up would show. The height slider asks for 0
    // to 200 and its lower end is raised to the minimum height, 2.
    i.setResolution(640, 480, 1, 2, 4096, 4097, 0, 0, 0, 100, 200);
    EXPECT_STREQ(i.components[1].label, "Height");
    EXPECT_EQ(i.components[1].sliderMinimum, 2);
    EXPECT_EQ(i.components[1].sliderMaximum, 200);
    EXPECT_TRUE(i.hasSliderRange);
}

TEST(PinValueRange, FlagsWord)
{
    // Bits 2 and 4 have no effect without bit 1: flags 2 and 4 give nothing, while 5, which is 1
    // plus 4, gives the aspect lock.
    const struct
    {
        uint32_t flags;
        bool allowed, byDefault, aspect;
    } cases[] = {{0, false, false, false}, {2, false, false, false}, {3, true, true, false},
                 {5, true, false, true},  {4, false, false, false}, {7, true, true, true}};
    for (const auto& c : cases)
    {
        FloatRangeInfo r;
        r.setVec2(c.flags, 0, 0, 0, 1, 0, 1);
        EXPECT_EQ(r.logarithmicAllowed, c.allowed) << c.flags;
        EXPECT_EQ(r.logarithmicDefault, c.byDefault) << c.flags;
        EXPECT_EQ(r.offerAspectLock, c.aspect) << c.flags;
    }
}

TEST(PinValueRange, PresetsAndMerging)
{
    FloatRangeInfo angles;
    angles.setAngles(0, 0, 0);
    EXPECT_EQ(angles.count, 3);
    for (const auto& c : angles.components)
    {
        EXPECT_EQ(c.minimum, -360.0f);
        EXPECT_EQ(c.maximum, 360.0f);
        EXPECT_EQ(c.step, 0.1f);
    }

    FloatRangeInfo unit, vec;
    unit.setScalar(0, 0, 0, 1, 0, 1, 0.01f);
    vec.setVec3(0, 0, 0, 0, -1, 0.5f, -1, 0.5f);
    FloatRangeInfo merged;
    // Component 0 is the overlap of 0 to 1 and -1 to 0.5. Component 2 exists only in the vector
    // and keeps its limits.
    merged.merge({&unit, &vec});
    EXPECT_EQ(merged.count, 3);
    EXPECT_EQ(merged.components[0].minimum, 0.0f);
    EXPECT_EQ(merged.components[0].maximum, 0.5f);
    EXPECT_EQ(merged.components[2].minimum, -1.0f);
    EXPECT_EQ(merged.components[2].maximum, 0.5f);
    EXPECT_STREQ(merged.components[0].label, "X") << "a scalar and a vector label their first component differently";

    FloatRangeInfo low, high;
    low.setScalar(1, 0, 0, 1, 0, 1, 0.1f);
    high.setScalar(1, 2, 2, 3, 2, 3, 0.1f);
    // The ranges 0 to 1 and 2 to 3 do not meet, so the limits open up. Both inputs allow
    // logarithmic editing; it is lost only because the slider is.
    merged.merge({&low, &high});
    EXPECT_EQ(merged.components[0].minimum, -FLT_MAX);
    EXPECT_EQ(merged.components[0].maximum, FLT_MAX);
    EXPECT_FALSE(merged.hasSliderRange);
    EXPECT_FALSE(merged.logarithmicAllowed);

    merged.merge({});
    EXPECT_EQ(merged.count, 3);
    EXPECT_EQ(merged.components[1].maximum, FLT_MAX);

    IntRangeInfo size, xy;
    size.setResolution(1, 1, 0, 0, 100, 100, 0, 0, 0, 100, 100);
    xy.setVec2(0, 0, 0, 50, 0, 0, 50);
    IntRangeInfo mergedInt;
    mergedInt.merge({&size, &xy});
    EXPECT_STREQ(mergedInt.components[0].label, "X");
    EXPECT_STREQ(mergedInt.components[1].label, "Y");
    EXPECT_EQ(mergedInt.components[1].maximum, 50);
    EXPECT_EQ(mergedInt.components[2].label, nullptr) << "components beyond the count are cleared";
    // Equal labels survive a merge, unlike the Width against X case above.
    mergedInt.merge({&size, &size});
    EXPECT_STREQ(mergedInt.components[0].label, "Width");
    EXPECT_EQ(mergedInt.count, 2);
}
} // namespace
