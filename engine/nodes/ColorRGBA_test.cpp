/*
 * Pins the exact results of the colour conversions with tables of inputs and expected values. The
 * byte tests cover truncation, rounding, clamping and NaN, and the HSV tests run both directions,
 * including hues outside the usual range. Exact comparison is used where the float arithmetic
 * comes out exactly, a tolerance elsewhere.
 */
#include "nodes/ColorRGBA.h"

#include <cmath>

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include "nodes/NodesTestSupport.h"

namespace
{
struct ColourByteCase
{
    ColorRGBA colour;
    float exponent; // 0: plain truncation
    int r, g, b, a;
};

TEST(ColorRGBA, EightBitFormsTruncateOrRoundAndClamp)
{
    // In the last row 4.0 to the power 0.5 is 2, so 510 clamps to 255; -1.0 to the power 0.5 is
    // NaN, which becomes 0; 0.25 gives 0.5, so 127.5 + 0.5 = 128.
    const ColourByteCase cases[] = {
        {ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f), 0.0f, 255, 127, 0, 255},
        {ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f), 1.0f, 128, 128, 128, 127},
        {ColorRGBA(1.5f, -0.5f, NAN, 2.0f), 0.0f, 255, 0, 0, 255},
        {ColorRGBA(4.0f, -1.0f, 0.25f, -3.0f), 0.5f, 255, 0, 128, 0},
    };
    for (const ColourByteCase& c : cases)
    {
        const juce::Colour colour = c.exponent == 0.0f ? c.colour.toJuceColour() : c.colour.toJuceColourGamma(c.exponent);
        EXPECT_EQ(colour.getRed(), c.r);
        EXPECT_EQ(colour.getGreen(), c.g);
        EXPECT_EQ(colour.getBlue(), c.b);
        EXPECT_EQ(colour.getAlpha(), c.a);
    }
    EXPECT_EQ(ColorRGBA(1.0f, 0.5f, -0.2f, 2.0f).toIntBytes(), (Zizuza::Vec4<int>{255, 127, -51, 510}));
    EXPECT_EQ(ColorRGBA::fromBytes(Zizuza::Vec4<int>{255, 0, 51, 255}), ColorRGBA(1.0f, 0.0f, 0.2f, 1.0f));
    EXPECT_EQ(ColorRGBA(juce::Colour(uint8_t(255), uint8_t(0), uint8_t(0), uint8_t(255))), ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
}

TEST(ColorRGBA, HsvConversions)
{
    // Hue -0.5 makes h6 -3, which matches no numbered case, so the default formula returns blue 6
    // + 3 = 9. The row pins that hue is neither wrapped nor clamped.
    const struct
    {
        float h, s, v;
        ColorRGBA rgb;
    } fromHsv[] = {
        {1.0f, 1.0f, 1.0f, ColorRGBA(1, 0, 0, 1)},
        {0.5f, 1.0f, 1.0f, ColorRGBA(0, 1, 1, 1)},
        {0.0f, 0.0f, 0.5f, ColorRGBA(0.5f, 0.5f, 0.5f, 1)},
        {-0.5f, 1.0f, 1.0f, ColorRGBA(1, 0, 9, 1)},
    };
    for (const auto& c : fromHsv)
        EXPECT_EQ(ColorRGBA::fromHsv(c.h, c.s, c.v, 1.0f), c.rgb) << c.h;

    // Blue gives (0 - 0) / 1 + 4, four sixths. In the last row red is largest and the hue starts
    // at -0.5 / 6, so 1 is added.
    const struct
    {
        ColorRGBA rgb;
        float h, s, v;
    } toHsv[] = {
        {ColorRGBA(0.3f, 0.3f, 0.3f, 1), 0.0f, 0.0f, 0.3f},
        {ColorRGBA(1, 0, 0, 1), 0.0f, 1.0f, 1.0f},
        {ColorRGBA(0, 0, 1, 1), 2.0f / 3.0f, 1.0f, 1.0f},
        {ColorRGBA(1, 0, 0.5f, 1), 1.0f - 0.5f / 6.0f, 1.0f, 1.0f},
    };
    for (const auto& c : toHsv)
    {
        float h, s, v;
        c.rgb.toHsv(h, s, v);
        EXPECT_FLOAT_EQ(h, c.h);
        EXPECT_FLOAT_EQ(s, c.s);
        EXPECT_FLOAT_EQ(v, c.v);
    }
}

// One colour in each sixth of the hue circle, its two lesser channels unequal, so that a sector
// turned the wrong way or a channel read for another shows in both directions.
TEST(ColorRGBA, EverySectorOfTheHueCircleConvertsBothWays)
{
    // The rows permute 0.8, 0.5 and 0.2, so value stays 0.8 and saturation 0.6 / 0.8 = 0.75. The
    // first hue is (0.5 - 0.2) / 0.6 = 0.5 sixths.
    const struct
    {
        ColorRGBA rgb;
        float sixths;
    } cases[] = {
        {ColorRGBA(0.8f, 0.5f, 0.2f, 1), 0.5f}, {ColorRGBA(0.5f, 0.8f, 0.2f, 1), 1.5f},
        {ColorRGBA(0.2f, 0.8f, 0.5f, 1), 2.5f}, {ColorRGBA(0.2f, 0.5f, 0.8f, 1), 3.5f},
        {ColorRGBA(0.5f, 0.2f, 0.8f, 1), 4.5f}, {ColorRGBA(0.8f, 0.2f, 0.5f, 1), 5.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "hue " << c.sixths << " sixths");
        float h, s, v;
        c.rgb.toHsv(h, s, v);
        EXPECT_NEAR(h, c.sixths / 6.0f, 1e-6f);
        EXPECT_NEAR(s, 0.75f, 1e-6f);
        EXPECT_NEAR(v, 0.8f, 1e-6f);
        // Starts from the expected hue, not the measured h, so an error in toHsv cannot cancel one
        // in hsvToRgb.
        const ColorRGBA back = ColorRGBA::fromHsv(c.sixths / 6.0f, 0.75f, 0.8f, 1.0f);
        EXPECT_NEAR(back.r, c.rgb.r, 1e-6f);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-6f);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-6f);
    }
}
} // namespace
