#include "render/ImagerParams.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "render/ColourSystem.h"
#include "render/ImagerSettingsData.h"
#include "render/KernelSettingsData.h"

namespace imagerParamsTest
{

void typicalImager(ImagerSettingsData& s)
{
    s.nodeType = 15;
    s.exposure = 2.5f;
    s.gamma = 2.2f;
    s.highlightCompression = 1.25f;
    s.vignetting = 0.3f;
    s.saturation = 0.8f;
    s.hotpixelRemoval = 0.5f;
    s.saturateToWhite = 0.1f;
    s.whiteBalance[0] = 1.5f;
    s.whiteBalance[1] = 1.0f;
    s.whiteBalance[2] = 0.5f;
    s.dithering = 0;
    s.premultipliedAlpha = 1;
    s.randomValue = -12345;
}

TEST(ImagerParams, InitialBlock)
{
    const ImagerParams params;
    const auto& block = params.block();
    const ColourSystem system(6);
    const size_t matrixOrder[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(block.colourMatrix[i], system.matrix[matrixOrder[i]]) << i;
    EXPECT_EQ(block.inverseGamma, 1.0f);
    EXPECT_EQ(block.highlightCompression, 1.0f);
    EXPECT_EQ(block.saturation, 1.0f);
    EXPECT_EQ(block.hotPixelThreshold, FLT_MAX);
    EXPECT_EQ(block.dithering, 1);
    EXPECT_EQ(block.flags, 0);
    EXPECT_EQ(block.stereoOutput, 0);
    EXPECT_EQ(block.randomValue, 0);
    for (float zero : {block.exposure, block.vignetting, block.saturateToWhite, block.whiteBalance[0]})
        EXPECT_EQ(zero, 0.0f);
}

TEST(ImagerParams, UpdateWritesTheImagerValues)
{
    ImagerSettingsData s;
    typicalImager(s);
    ImagerParams params;
    params.update(s, false, 3);
    const auto& block = params.block();
    // 1 / 2.2 is 0.45454547 rounded from decimal; from the float 2.2 it is one unit lower.
    EXPECT_FLOAT_EQ(block.inverseGamma, 0.45454547f);
    EXPECT_EQ(block.highlightCompression, 1.25f);
    EXPECT_EQ(block.vignetting, 0.3f);
    EXPECT_EQ(block.saturation, 0.8f);
    EXPECT_EQ(block.hotPixelThreshold, 1.0f);
    EXPECT_EQ(block.saturateToWhite, 0.1f);
    EXPECT_EQ(block.dithering, 0);
    EXPECT_EQ(block.whiteBalance[0], 1.5f);
    EXPECT_EQ(block.whiteBalance[2], 0.5f);
    EXPECT_EQ(block.stereoOutput, 3);
    EXPECT_EQ(block.randomValue, -12345);
    params.update(s, true, 0);
    EXPECT_EQ(params.block().vignetting, 0.0f) << "no vignetting for a panoramic camera";
}

TEST(ImagerParams, HotPixelThreshold)
{
    struct Case
    {
        float removal, threshold;
    };
    const Case cases[] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {0.75f, 3.0f}, {1.0f, INFINITY}, {2.0f, INFINITY}};
    for (const Case& c : cases)
    {
        ImagerSettingsData s;
        typicalImager(s);
        s.hotpixelRemoval = c.removal;
        ImagerParams params;
        params.update(s, false, 0);
        EXPECT_EQ(params.block().hotPixelThreshold, c.threshold) << c.removal;
    }
}

TEST(ImagerParams, PrepareExposureAndAlpha)
{
    ImagerSettingsData s;
    typicalImager(s);
    ImagerParams params;
    params.update(s, false, 0);
    KernelSettingsData withAlpha, withoutAlpha;
    withAlpha.alphaChannel = 1;
    withAlpha.keepEnvironment = 0;
    withoutAlpha.keepEnvironment = 0;
    struct Case
    {
        int32_t flags;
        bool hdr, tone;
        const KernelSettingsData* kernel;
        float exposure;
        uint8_t premultiplied, keepEnvironment;
    };
    const Case cases[] = {
        {0x21, true, false, &withAlpha, 1.0f, 1, 0},
        {0x20, false, true, &withoutAlpha, 1.0f, 0, 1},
        {0x01, false, true, &withAlpha, 2.5f, 1, 0},
        {0, true, true, &withoutAlpha, 2.5f, 0, 1},
    };
    for (const Case& c : cases)
    {
        const auto& block = params.prepare(c.flags, c.hdr, c.tone, *c.kernel);
        EXPECT_EQ(block.flags, c.flags);
        EXPECT_EQ(block.exposure, c.exposure) << c.flags;
        EXPECT_EQ(block.premultipliedAlpha, c.premultiplied);
        EXPECT_EQ(block.keepEnvironment, c.keepEnvironment);
        EXPECT_EQ(block.applyToneMapping, uint8_t(c.tone));
        EXPECT_EQ(block.hdrOutput, uint8_t(c.hdr));
    }
}

TEST(ImagerParams, ResponsePresetCurves)
{
    struct Case
    {
        int32_t response;
        uint8_t present;
        uint64_t length;
    };
    const Case cases[] = {{99, 1, 1024}, {400, 0, 0}, {98, 0, 0}, {311, 1, 1024}};
    ImagerParams params;
    ImagerSettingsData s;
    typicalImager(s);
    for (const Case& c : cases)
    {
        s.response = c.response;
        params.update(s, false, 0);
        EXPECT_EQ(params.block().responsePresent, c.present) << c.response;
        ASSERT_TRUE(params.responseCurveChanged());
        const float *red, *green, *blue;
        uint64_t length = 7;
        params.takeResponseCurve(red, green, blue, length);
        EXPECT_FALSE(params.responseCurveChanged());
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(red != nullptr, c.present == 1);
        if (c.response == 99)
        {
            EXPECT_EQ(red[1], 0.018741f);
            EXPECT_EQ(green[1], 0.019942f);
            EXPECT_EQ(blue[1023], 1.0f);
        }
        params.update(s, false, 0);
        EXPECT_FALSE(params.responseCurveChanged()) << "the same response is not looked up again";
    }
}

} // namespace imagerParamsTest
