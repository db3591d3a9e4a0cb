#include "image/ImageBuffer.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "base/Log.h"

namespace imageBufferTest
{
std::vector<std::string>& loggedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void recordLine(const char* line)
{
    loggedLines().emplace_back(line ? line : "");
}

template <typename T>
std::vector<T> pixelsOf(const ImageBuffer& image)
{
    std::vector<T> values(image.pixelByteCount() / sizeof(T));
    std::memcpy(values.data(), image.pixels(), values.size() * sizeof(T));
    return values;
}

juce::MemoryBlock encode(const void* pixels, unsigned width, unsigned height, ImageType type)
{
    juce::MemoryBlock block;
    EXPECT_TRUE(ImageBuffer::streamToMemory(pixels, {width, height}, width * imageTypeInfo(type).bytesPerPixel, type,
                                            true, block));
    return block;
}

RefPtr<ImageBuffer> decode(const juce::MemoryBlock& block, ImageChannels channels)
{
    return ImageBuffer::loadFromMemory(block.getData(), block.getSize(), channels);
}

TEST(ImageBufferTest, CreatedImagesArePackedToWholeWords)
{
    RefPtr<ImageBuffer> mono = ImageBuffer::create({3, 1}, LDR_MONO);
    EXPECT_EQ(mono->pixelByteCount(), 4u);
    EXPECT_TRUE(mono->canWrapX());
    EXPECT_FALSE(mono->hasAlpha());
    EXPECT_EQ(ImageBuffer::create({0, 0}, HDR_RGBA)->pixelByteCount(), 0u);
    EXPECT_EQ(ImageBuffer::create({5, 3}, HDR_RGBA)->pixelByteCount(), 240u);
}

TEST(ImageBufferTest, TypeTableAndInvalidArguments)
{
    EXPECT_EQ(imageTypeInfo(HDR_RGBA).bytesPerPixel, 16);
    EXPECT_EQ(imageTypeInfo(HDR_MONO).isHdr, 1);
    EXPECT_EQ(channelsForImageType(LDR_MONO), MONOCHROME);
    EXPECT_EQ(channelsForImageType(HDR_RGBA), COLOUR);
    loggedLines().clear();
    Log::addCallback(&recordLine);
    EXPECT_EQ(imageTypeInfo(ImageType(7)).bytesPerPixel, 4);
    const unsigned char bytes[8] = {};
    EXPECT_FALSE(ImageBuffer::loadFromMemory(bytes, sizeof bytes, ImageChannels(4)));
    EXPECT_FALSE(ImageBuffer::loadFromMemory(bytes, sizeof bytes, COLOUR));
    Log::removeCallback(&recordLine);
    ASSERT_EQ(loggedLines().size(), 2u);
    EXPECT_NE(loggedLines()[0].find("Invalid image type: 7"), std::string::npos);
    EXPECT_NE(loggedLines()[1].find("Invalid arguments"), std::string::npos);
}

TEST(ImageBufferTest, PngRoundTripKeepsRowsAndChannels)
{
    // Two rows, bottom first: red then transparent blue.
    const unsigned char rgba[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0};
    const juce::MemoryBlock png = encode(rgba, 2, 2, LDR_RGBA);
    ASSERT_GT(png.getSize(), 8u);
    EXPECT_EQ(std::memcmp(png.getData(), "\x89PNG", 4), 0);
    RefPtr<ImageBuffer> colour = decode(png, COLOUR);
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->type(), LDR_RGBA);
    EXPECT_EQ(pixelsOf<unsigned char>(*colour), std::vector<unsigned char>(std::begin(rgba), std::end(rgba)));
    EXPECT_TRUE(colour->hasNonOpaqueAlpha());
    EXPECT_EQ(decode(png, ALPHA_DEPENDENT)->type(), LDR_RGBA);

    const unsigned char opaque[] = {10, 20, 30, 255};
    EXPECT_EQ(decode(encode(opaque, 1, 1, LDR_RGBA), ALPHA_DEPENDENT)->type(), LDR_MONO);

    const unsigned char grey[] = {7, 200, 0, 0};
    const juce::MemoryBlock greyPng = encode(grey, 2, 1, LDR_MONO);
    RefPtr<ImageBuffer> expanded = decode(greyPng, COLOUR);
    ASSERT_TRUE(expanded);
    EXPECT_EQ(expanded->type(), LDR_RGBA);
    EXPECT_EQ(pixelsOf<unsigned char>(*expanded), (std::vector<unsigned char>{7, 7, 7, 255, 200, 200, 200, 255}));
    RefPtr<ImageBuffer> mono = decode(greyPng, MONOCHROME);
    EXPECT_EQ(mono->type(), LDR_MONO);
    EXPECT_EQ(mono->pixels()[0], 7);
    EXPECT_EQ(mono->pixels()[1], 200);
}

TEST(ImageBufferTest, ExrRoundTripAndLuminanceFiles)
{
    const float rgba[] = {0.25f, 2.5f, -1.0f, 0.5f, 1.0f, 0.0f, 0.125f, 1.0f};
    const juce::MemoryBlock exr = encode(rgba, 1, 2, HDR_RGBA);
    RefPtr<ImageBuffer> colour = decode(exr, COLOUR);
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->type(), HDR_RGBA);
    EXPECT_EQ(pixelsOf<float>(*colour), std::vector<float>(std::begin(rgba), std::end(rgba)));
    EXPECT_TRUE(colour->hasAlpha());
    EXPECT_NE(colour->sourceInfo().find("RGBA"), std::string::npos);

    const float luminance[] = {0.5f, 3.0f};
    const juce::MemoryBlock yOnly = encode(luminance, 2, 1, HDR_MONO);
    RefPtr<ImageBuffer> grey = decode(yOnly, COLOUR);
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->type(), HDR_RGBA);
    EXPECT_FALSE(grey->hasAlpha());
    EXPECT_EQ(pixelsOf<float>(*grey), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f, 3.0f, 3.0f, 3.0f, 1.0f}));
    RefPtr<ImageBuffer> mono = decode(yOnly, MONOCHROME);
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->type(), HDR_MONO);
    EXPECT_EQ(pixelsOf<float>(*mono), (std::vector<float>{0.5f, 3.0f}));
}

TEST(ImageBufferTest, EncodingRefusesPixelsShorterThanTheirSize)
{
    const unsigned char few[4] = {};
    juce::MemoryBlock out;
    EXPECT_FALSE(ImageBuffer::streamToMemory(few, {2, 2}, 4, LDR_RGBA, true, out));
    EXPECT_FALSE(ImageBuffer::streamToMemory(nullptr, {1, 1}, 4, LDR_RGBA, true, out));
    EXPECT_FALSE(ImageBuffer::streamToMemory(few, {1, 1}, 4, ImageType(9), true, out));
}

TEST(ImageBufferTest, DisplayRowsCompositingAndMono)
{
    RefPtr<ImageBuffer> hdr = ImageBuffer::create({1, 1}, HDR_RGBA);
    const float pixel[] = {1.5f, -0.2f, 0.5f, 1.0f};
    std::memcpy(hdr->pixels(), pixel, sizeof pixel);
    unsigned char out[4] = {};
    hdr->copyToBgra(out, 4, true, true);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 4), (std::vector<unsigned char>{127, 0, 255, 255}));

    RefPtr<ImageBuffer> ldr = ImageBuffer::create({1, 2}, LDR_RGBA);
    const unsigned char rows[] = {200, 100, 50, 128, 1, 2, 3, 4};
    std::memcpy(ldr->pixels(), rows, sizeof rows);
    unsigned char display[6] = {};
    ldr->copyToBgra(display, 3, false, false);
    EXPECT_EQ(std::vector<unsigned char>(display, display + 6), (std::vector<unsigned char>{1, 2, 3, 200, 100, 50}))
        << "the top row comes first";
    ldr->compositOnBlack();
    EXPECT_EQ(std::vector<unsigned char>(ldr->pixels(), ldr->pixels() + 4), (std::vector<unsigned char>{100, 50, 25, 255}));
    ldr->reduceToMono();
    EXPECT_EQ(ldr->type(), LDR_MONO);
    EXPECT_EQ(ldr->pixels()[0], static_cast<unsigned char>(0.3f * 100 + 0.59f * 50 + 0.11f * 25));
}

TEST(ImageBufferTest, TakingPixelsEmptiesTheImage)
{
    RefPtr<ImageBuffer> image = ImageBuffer::create({2, 2}, LDR_RGBA);
    image->pixels()[0] = 9;
    const unsigned char* before = image->pixels();
    RefPtr<ConstRefArray<unsigned char>> taken = image->takePixels();
    EXPECT_EQ(taken->size(), 16u);
    EXPECT_EQ(taken->data(), before) << "moved, not copied";
    EXPECT_EQ(image->width(), 0u);
    EXPECT_EQ(image->height(), 0u);
    EXPECT_TRUE(image->takePixels()->empty());
}
} // namespace imageBufferTest
