/*
 * Checks the finished response tables through cameraResponsePreset(), the same lookup that other
 * code uses. The tests compare measured samples exactly, scan a range of ids for the shape of each
 * curve, and try the linear preset and ids without a preset.
 */
#include "render/CameraResponsePresets.h"

#include <gtest/gtest.h>

#include <vector>

namespace cameraResponsePresetsTest
{

// Exact comparison is right here: a knot is copied into the curve rather than interpolated, and a
// float survives the trip through double unchanged.
TEST(CameraResponsePresets, MeasuredSamplesAreKeptExactly)
{
    struct Case
    {
        int32_t id;
        int channel;
        float samples[7]; // at 0, 1, 2, 3, 511, 1022, 1023
    };
    const Case cases[] = {
        {99, 0, {0.0f, 0.018741f, 0.033022f, 0.044954f, 0.812613f, 0.999742f, 1.0f}},
        {99, 1, {0.0f, 0.019942f, 0.034652f, 0.047263f, 0.822128f, 0.999757f, 1.0f}},
        {99, 2, {0.0f, 0.013884f, 0.025577f, 0.03577f, 0.783322f, 0.999674f, 1.0f}},
        {201, 0, {0.0f, 0.009976f, 0.01959f, 0.028187f, 0.74879f, 0.999683f, 1.0f}},
        {311, 0, {0.0f, 0.00085f, 0.003125f, 0.006589f, 0.813416f, 0.999999f, 1.0f}},
    };
    // Has to stay in step with the order of the samples in each case.
    const uint32_t at[7] = {0, 1, 2, 3, 511, 1022, 1023};
    for (const Case& c : cases)
    {
        const CameraResponsePreset* preset = cameraResponsePreset(c.id);
        ASSERT_NE(preset, nullptr) << c.id;
        ASSERT_EQ(preset->sampleCount, 1024u);
        const float* curve = c.channel == 0 ? preset->red : c.channel == 1 ? preset->green : preset->blue;
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(curve[at[i]], c.samples[i]) << c.id << " channel " << c.channel << " sample " << at[i];
    }
}

TEST(CameraResponsePresets, EveryCurveRisesFromZeroToOne)
{
    int presets = 0;
    // The range takes in every id of the table, from 99 to 311. LINEAR is left out because its
    // curve pointers are null.
    for (int32_t id = 0; id <= 500; ++id)
    {
        const CameraResponsePreset* preset = cameraResponsePreset(id);
        if (preset == nullptr || id == responseCurveId::LINEAR)
            continue;
        ++presets;
        EXPECT_EQ(preset->id, id);
        ASSERT_EQ(preset->sampleCount, cameraResponseSampleCount);
        // Equal neighbours are allowed, a decrease is not. The step limit applies from sample 16
        // on, since the start is steeper: the red curve of preset 99 rises by 0.018741 in its
        // first step.
        for (const float* curve : {preset->red, preset->green, preset->blue})
        {
            ASSERT_NE(curve, nullptr);
            EXPECT_EQ(curve[0], 0.0f) << id;
            EXPECT_EQ(curve[1023], 1.0f) << id;
            for (uint32_t k = 1; k < 1024; ++k)
                ASSERT_LE(curve[k - 1], curve[k]) << id << " at " << k;
            // Smooth: no step between neighbours larger than the steep start of a film curve.
            for (uint32_t k = 16; k < 1024; ++k)
                ASSERT_LT(curve[k] - curve[k - 1], 0.01f) << id << " at " << k;
        }
    }
    // One less than cameraResponsePresetCount, which includes the linear preset.
    EXPECT_EQ(presets, 54);
}

TEST(CameraResponsePresets, LinearHasNoCurvesAndUnknownIdsNoPreset)
{
    const CameraResponsePreset* linear = cameraResponsePreset(responseCurveId::LINEAR);
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->red, nullptr);
    EXPECT_EQ(linear->green, nullptr);
    EXPECT_EQ(linear->blue, nullptr);
    EXPECT_EQ(linear->sampleCount, 0u);
    // Mostly ids right beside a used range, such as 98 before 99, 120 after 119 and 312 after 311,
    // to catch a lookup that takes the nearest entry.
    for (int32_t unknown : {98, 120, 0, 200, 312, 401, -1})
        EXPECT_EQ(cameraResponsePreset(unknown), nullptr) << unknown;
}

} // namespace cameraResponsePresetsTest
