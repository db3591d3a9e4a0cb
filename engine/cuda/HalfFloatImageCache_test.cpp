/*
 * Checks the bit patterns of converted values and the bookkeeping of leases, each test on its own
 * local cache so that counts start at zero. Float vectors are packed into raw bytes for the cache,
 * and the leased bytes are unpacked into 16-bit words for comparison.
 */
#include "cuda/HalfFloatImageCache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using ::testing::ElementsAreArray;

namespace halfFloatImageCacheTest {

// The extra bytes keep the filler 0xAB behind the floats. With 9 values and 3 extra bytes the
// array has 39 bytes, and the conversion uses the first 36.
ImagePixels floatBytes(const std::vector<float>& values, std::size_t extraBytes = 0)
{
    std::vector<unsigned char> bytes(values.size() * sizeof(float) + extraBytes, 0xAB);
    std::memcpy(bytes.data(), values.data(), values.size() * sizeof(float));
    return ImagePixels(new ConstRefArray<unsigned char>(bytes.data(), bytes.size()));
}

std::vector<std::uint16_t> halfBits(const ImagePixels& pixels)
{
    std::vector<std::uint16_t> bits(pixels->size() / 2);
    std::memcpy(bits.data(), pixels->data(), bits.size() * 2);
    return bits;
}

} // namespace halfFloatImageCacheTest

using namespace halfFloatImageCacheTest;

TEST(HalfFloatImageCache, ConvertsToBinary16RoundingToNearest)
{
    HalfFloatImageCache cache;
    struct Case
    {
        float value;
        std::uint16_t bits; // IEEE 754 binary16
    };
    // Covers the edges of the format: 65504 is the largest finite half, 1e6 overflows to infinity,
    // 5.9604645e-8 is the smallest subnormal, and both zeros keep their sign.
    const Case cases[] = {
        {1.0f, 0x3C00},     {-2.0f, 0xC000},   {0.1f, 0x2E66},
        {65504.0f, 0x7BFF}, {1e6f, 0x7C00},    {5.9604645e-8f, 0x0001},
        {0.0f, 0x0000},     {-0.0f, 0x8000},   {std::numeric_limits<float>::infinity(), 0x7C00},
    };
    std::vector<float> values;
    std::vector<std::uint16_t> expected;
    for (const Case& c : cases)
    {
        values.push_back(c.value);
        expected.push_back(c.bits);
    }
    // A trailing partial float is not a value.
    const ImagePixels source = floatBytes(values, 3);
    HalfFloatImageCache::Lease lease = cache.lease(source);
    ASSERT_TRUE(lease);
    EXPECT_THAT(halfBits(lease.pixels()), ElementsAreArray(expected));
}

TEST(HalfFloatImageCache, ConvertsOncePerSourceAndCountsItsUses)
{
    HalfFloatImageCache cache;
    std::vector<float> values(3000, 0.5f); // more than one conversion step
    // The last value differs from the rest, so the check of the final half proves that the shorter
    // last step was converted too.
    values.back() = 2.0f;
    ImagePixels source = floatBytes(values);
    const ImagePixels other = floatBytes({1.0f});

    HalfFloatImageCache::Lease first = cache.lease(source);
    HalfFloatImageCache::Lease second = cache.lease(source);
    HalfFloatImageCache::Lease third = cache.lease(other);
    EXPECT_EQ(first.pixels(), second.pixels());
    EXPECT_EQ(first.pixels()->size(), 6000u);
    EXPECT_EQ(halfBits(first.pixels()).back(), 0x4000);
    EXPECT_EQ(cache.conversionCount(), 2u);
    EXPECT_EQ(cache.useCount(source), 2);
    EXPECT_EQ(cache.entryCount(), 2u);

    // The cache keeps the source alive, so its address cannot name another image meanwhile.
    EXPECT_EQ(source->referenceCount(), 2);
    source.reset();
    // The move hands over the use without changing the count of 2. Resetting second leaves 1, so
    // the entry stays; resetting moved leaves 0 and erases it, while third still holds the other
    // entry.
    HalfFloatImageCache::Lease moved = std::move(first);
    EXPECT_FALSE(first);
    second.reset();
    EXPECT_EQ(cache.entryCount(), 2u);
    EXPECT_EQ(moved.pixels()->size(), 6000u);
    moved.reset();
    EXPECT_EQ(cache.entryCount(), 1u) << "the last lease drops the copy";

    EXPECT_FALSE(cache.lease(ImagePixels()));
    EXPECT_EQ(cache.entryCount(), 1u);
}
