/*
 * Stores hand-made render images and reads them back, to check the copied figures, the narrowing
 * of level and sample limit, and the row order of the image.
 */
#include "lua/LuaRenderResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "api/zizuza.h"
#include "image/ImageBuffer.h"

namespace luaRenderResultTest
{
TEST(LuaRenderResult, StartsEmptyAndStoresALentImage)
{
    LuaRenderResult result;
    EXPECT_EQ(result.get("renderPassId").value().getInt(), -1);
    EXPECT_EQ(result.samples(), 0.0f);
    EXPECT_FALSE(result.image());

    // One pixel wide and two rows high at four bytes a row: the first row is 1 to 4, the second 5
    // to 8.
    const unsigned char pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
    Zizuza::ApiRenderImage image{};
    image.type = LDR_RGBA;
    image.size = {1, 2};
    image.pitch = 4;
    image.buffer = pixels;
    image.renderPassId = RENDER_PASS_Z_DEPTH;
    // The high half is 7 and the low half 9, so reading 9 shows that the high half is dropped.
    image.changeLevel = (uint64_t(7) << 32) | 9u;
    image.calculatedSamples = 12.0f;
    image.blendedSamples = 10.0f;
    image.maxSamples = 16.9f;
    image.renderTime = 1.5f;
    image.samplesPerSecond = 8.0f;
    result.store(image);
    EXPECT_EQ(result.get("renderPassId").value().getInt(), int32_t(RENDER_PASS_Z_DEPTH));
    EXPECT_EQ(result.get("changeLevel").value().getInt(), 9) << "the low 32 bits";
    EXPECT_EQ(result.samples(), 12.0f);
    EXPECT_EQ(result.get("blendedSamples").value().getFloat(), 10.0f);
    EXPECT_EQ(result.maxSamples(), 16) << "toward zero";
    EXPECT_EQ(result.renderTime(), 1.5f);
    EXPECT_EQ(result.get("samplesSec").value().getFloat(), 8.0f);
    // Must hold before the pixels are read through the reference below.
    ASSERT_TRUE(result.image());
    EXPECT_EQ(result.image()->pixels()[0], 5) << "the last row first";
}

TEST(LuaRenderResult, MaxSamplesSaturate)
{
    // Both 1e20 values lie far outside the int32_t range and must end at its limits; NaN has no
    // nearest integer and gives 0.
    const struct
    {
        float samples;
        int32_t stored;
    } cases[] = {
        {1e20f, std::numeric_limits<int32_t>::max()},
        {-1e20f, std::numeric_limits<int32_t>::min()},
        {std::nanf(""), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.samples);
        // Zeroed, so the buffer is null: store must still copy the figures and leave the result
        // without an image.
        Zizuza::ApiRenderImage image{};
        image.maxSamples = c.samples;
        LuaRenderResult result;
        result.store(image);
        EXPECT_EQ(result.maxSamples(), c.stored);
        EXPECT_FALSE(result.image()) << "no pixels, no image";
    }
}
} // namespace luaRenderResultTest
