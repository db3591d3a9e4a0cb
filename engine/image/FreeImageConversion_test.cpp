/*
 * Checks the conversions between FreeImage bitmaps and raw pixel buffers in both directions, and
 * decoding from memory. The decoding tests load fixture files through decodeFixture and compare
 * size, format and pixels with known values; the others build tiny bitmaps with pixelsToFreeImage,
 * so that one pixel value or flag decides the outcome. Refused conversions are checked by the
 * returned false and by an output buffer that keeps its filler.
 */
#include "image/FreeImageConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "image/ImageTypeInfo.h"
#include "nodes/NodesTestSupport.h"

namespace freeImageConversionTest
{

juce::MemoryBlock fixture(const char* name)
{
    juce::MemoryBlock bytes;
    juce::File(juce::String(ZIZUZA_RENDER_TEST_DATA) + "/" + name).loadFileAsData(bytes);
    return bytes;
}

// The file's bytes are freed when this returns while the tests go on using the image, so a decoded
// image must not point into them.
bool decodeFixture(const char* name, DecodedImage& image)
{
    const juce::MemoryBlock bytes = fixture(name);
    return loadFreeImageFromMemory(image, bytes.getData(), bytes.getSize());
}

// The fixtures' pixels, top row first (see testdata/make_fixtures.sh); the conversions give the
// bottom row first.
TEST(FreeImageConversion, DecodesAndConvertsFilesOfAnotherWriter)
{
    struct Case
    {
        const char* file;
        const char* description;
        // Depth of the bitmap in memory, which may exceed the file's: the 4-bit palette loads as
        // 24 bits and the 16-bit bitmap as 32, while the description still names the file's own
        // format.
        unsigned bitsAfterLoad;
        bool hdr;
        bool colour;
        ImageType type;
        std::vector<unsigned char> ldr; // first row written (the picture's bottom row)
        std::vector<float> hdrValues;
    };
    // Grey is copied to red, green and blue with alpha 255, so 192 becomes 192, 192, 192, 255.
    // Colour becomes mono by the weights 0.3, 0.59 and 0.11: the first float pixel gives 0.0375 +
    // 0.1475 + 0.04125 = 0.22625.
    const Case cases[] = {
        {"grey8.png", "8-bit mono LDR", 8, false, false, LDR_MONO, {192, 255, 16}, {}},
        {"grey8.png", "8-bit mono LDR", 8, false, false, LDR_RGBA,
         {192, 192, 192, 255, 255, 255, 255, 255, 16, 16, 16, 255}, {}},
        {"palette4.png", "4-bit RGB palette", 24, false, true, LDR_RGBA,
         {255, 255, 255, 255, 0, 0, 0, 255, 255, 0, 0, 255}, {}},
        {"rgb565.bmp", "16-bit hi-color", 32, false, true, LDR_RGBA,
         {255, 255, 255, 255, 0, 0, 0, 255, 255, 0, 0, 255}, {}},
        {"float_rgb.tif", "96-bit RGB HDR", 96, true, true, HDR_RGBA, {},
         {0.125f, 0.25f, 0.375f, 1.0f, 1, 1, 1, 1, 0, 0, 0, 1}},
        {"float_rgb.tif", "96-bit RGB HDR", 96, true, true, HDR_MONO, {},
         {0.3f * 0.125f + 0.59f * 0.25f + 0.11f * 0.375f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        DecodedImage image;
        ASSERT_TRUE(decodeFixture(c.file, image)) << c.file;
        EXPECT_EQ(image.description, c.description) << c.file;
        EXPECT_EQ(image.bitmap.getBitsPerPixel(), c.bitsAfterLoad) << c.file;
        EXPECT_EQ(freeImageIsHdr(image.bitmap), c.hdr) << c.file;
        EXPECT_EQ(freeImageIsColour(image.bitmap), c.colour) << c.file;
        EXPECT_EQ(freeImageSize(image.bitmap).x, 3u);
        EXPECT_EQ(freeImageSize(image.bitmap).y, 2u);
        std::vector<unsigned char> pixels(6 * imageTypeInfo(c.type).bytesPerPixel);
        ASSERT_TRUE(freeImageToPixels(image.bitmap, pixels.data(), c.type)) << c.file;
        if (!c.hdr)
        {
            // Just the first row written is compared: 3 mono bytes out of 6, or 12 RGBA bytes out
            // of 24.
            EXPECT_EQ(std::vector<unsigned char>(pixels.begin(), pixels.begin() + c.ldr.size()), c.ldr) << c.file;
            continue;
        }
        std::vector<float> values(c.hdrValues.size());
        std::memcpy(values.data(), pixels.data(), values.size() * 4);
        // ImageMagick (Q16) passes the floats through 16-bit quanta on their way into the file.
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.hdrValues[i], 1e-4f) << c.file << " value " << i;
    }
}

TEST(FreeImageConversion, HdrAndLdrDoNotMix)
{
    DecodedImage floats;
    ASSERT_TRUE(decodeFixture("float_rgb.tif", floats));
    DecodedImage bytes;
    ASSERT_TRUE(decodeFixture("grey8.png", bytes));
    struct Case
    {
        const fipImage* bitmap;
        ImageType type;
    };
    for (const Case& c : {Case{&floats.bitmap, LDR_RGBA}, Case{&bytes.bitmap, HDR_MONO}})
    {
        // Both target types need 24 bytes for the 3 by 2 picture, so 96 leaves room to spare, and
        // a stray write would disturb the 7s.
        std::vector<unsigned char> pixels(96, 7);
        NodesTestLog log;
        EXPECT_FALSE(freeImageToPixels(*c.bitmap, pixels.data(), c.type));
        EXPECT_TRUE(NodesTestLog::contains("Tried to convert between HDR and LDR."));
        EXPECT_EQ(pixels, std::vector<unsigned char>(96, 7));
    }
}

TEST(FreeImageConversion, UndecodableDataFails)
{
    const unsigned char text[] = "not an image at all";
    // The data begin as a PNG file does but stop after 12 bytes, so recognising the format must
    // not count as decoding it.
    const unsigned char truncatedPng[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13};
    DecodedImage image;
    EXPECT_FALSE(loadFreeImageFromMemory(image, text, sizeof text));
    EXPECT_FALSE(loadFreeImageFromMemory(image, truncatedPng, sizeof truncatedPng));
    EXPECT_FALSE(loadFreeImageFromMemory(image, nullptr, 10));

    // A bitmap read without its pixels, as the size checks read headers, has none to convert.
    juce::MemoryBlock tiff = fixture("float_rgb.tif");
    // Wraps the block's bytes without copying them, so tiff must outlive memory.
    fipMemoryIO memory(static_cast<BYTE*>(tiff.getData()), DWORD(tiff.getSize()));
    fipImage header;
    ASSERT_TRUE(header.loadFromMemory(FIF_TIFF, memory, FIF_LOAD_NOPIXELS));
    // A header-only bitmap still counts as valid, so isValid alone cannot tell that there are
    // pixels to read.
    ASSERT_TRUE(header.isValid());
    std::vector<float> pixels(4 * 6, -1.0f);
    EXPECT_FALSE(freeImageToPixels(header, pixels.data(), HDR_RGBA));
    EXPECT_EQ(pixels, std::vector<float>(4 * 6, -1.0f));
}

TEST(FreeImageConversion, TransparencyIsAnyAlphaShortOfOpaque)
{
    struct Case
    {
        ImageType type;
        bool floatOutput;
        float alpha; // of the second pixel; the first is opaque
        bool expected;
    };
    // 254 is the nearest byte below opaque. A NaN alpha kept as a float counts as transparent.
    // With floatOutput false the alpha is quantised first: 1.0 becomes 65535, which is opaque, and
    // 0.5 becomes 32767.
    const Case cases[] = {
        {LDR_RGBA, false, 255.0f, false}, {LDR_RGBA, false, 254.0f, true},       {HDR_RGBA, true, 1.0f, false},
        {HDR_RGBA, true, 0.999f, true},   {HDR_RGBA, true, std::nanf(""), true}, {HDR_RGBA, false, 1.0f, false},
        {HDR_RGBA, false, 0.5f, true},
    };
    for (const Case& c : cases)
    {
        fipImage bitmap;
        if (c.type == LDR_RGBA)
        {
            const unsigned char pixels[8] = {1, 2, 3, 255, 4, 5, 6, static_cast<unsigned char>(c.alpha)};
            // After the pixels come the row pitch in bytes, the size and three flags: keep alpha,
            // float output, first row is the bottom one.
            ASSERT_TRUE(pixelsToFreeImage(bitmap, c.type, pixels, 8, {2, 1}, true, false, true));
        }
        else
        {
            const float pixels[8] = {1, 2, 3, 1, 4, 5, 6, c.alpha};
            ASSERT_TRUE(pixelsToFreeImage(bitmap, c.type, pixels, 32, {2, 1}, true, c.floatOutput, true));
        }
        EXPECT_EQ(freeImageHasTransparency(bitmap), c.expected) << c.type << " alpha " << c.alpha;
    }
    // Without an alpha channel nothing is transparent.
    fipImage colour;
    const unsigned char pixels[4] = {1, 2, 3, 0};
    ASSERT_TRUE(pixelsToFreeImage(colour, LDR_RGBA, pixels, 4, {1, 1}, false, false, true));
    EXPECT_EQ(colour.getBitsPerPixel(), 24u);
    EXPECT_FALSE(freeImageHasTransparency(colour));
}

TEST(FreeImageConversion, QuantisesToSixteenBitsSaturating)
{
    struct Case
    {
        float value;
        uint16_t expected;
    };
    // The scaled value is cut off, not rounded: 0.5 * 65535 = 32767.5 gives 32767, and 1e-5 *
    // 65535 = 0.655 gives 0. NaN and infinity need their own handling, as converting either to an
    // integer is undefined.
    const Case cases[] = {{1.0f, 65535}, {0.5f, 32767}, {-0.1f, 0}, {std::nanf(""), 0}, {3.0f, 65535},
                          {0.0f, 0},     {1e-5f, 0},    {HUGE_VALF, 65535}};
    for (const Case& c : cases)
        EXPECT_EQ(quantise16(c.value), c.expected) << c.value;
}

TEST(FreeImageConversion, RowOrderFollowsTheBottomUpFlag)
{
    const unsigned char rows[] = {10, 20};
    for (bool bottomUp : {false, true})
    {
        fipImage bitmap;
        ASSERT_TRUE(pixelsToFreeImage(bitmap, LDR_MONO, rows, 1, {1, 2}, false, false, bottomUp));
        EXPECT_EQ(bitmap.getScanLine(0)[0], bottomUp ? 10 : 20);
        EXPECT_EQ(bitmap.getScanLine(1)[0], bottomUp ? 20 : 10);
    }
}

TEST(FreeImageConversion, FloatPixelsBecomeSixteenBitChannelsOrFloats)
{
    // One channel for each path of the quantising: an ordinary value, NaN, a value above 1, and
    // 0.25 * 65535 = 16383.75, which is cut to 16383.
    const float pixel[4] = {0.5f, std::nanf(""), 2.0f, 0.25f};
    fipImage sixteen;
    ASSERT_TRUE(pixelsToFreeImage(sixteen, HDR_RGBA, pixel, 16, {1, 1}, true, false, true));
    EXPECT_EQ(sixteen.getImageType(), FIT_RGBA16);
    const auto* values = reinterpret_cast<const uint16_t*>(sixteen.getScanLine(0));
    EXPECT_EQ(std::vector<uint16_t>(values, values + 4), (std::vector<uint16_t>{32767, 0, 65535, 16383}));
    fipImage floats;
    ASSERT_TRUE(pixelsToFreeImage(floats, HDR_RGBA, pixel, 16, {1, 1}, false, true, true));
    EXPECT_EQ(floats.getImageType(), FIT_RGBF);
    fipImage mono;
    ASSERT_TRUE(pixelsToFreeImage(mono, HDR_MONO, pixel, 4, {1, 1}, true, false, true));
    EXPECT_EQ(mono.getImageType(), FIT_UINT16);
}

} // namespace freeImageConversionTest
