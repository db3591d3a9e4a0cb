/*
 * Checks the displacement height cache at three depths: the layout and encoding of single blocks,
 * the texels that filtering and the pyramid read, and the arrays that update publishes. The
 * helpers make small textures whose expected heights can be worked out by hand, and blockOf builds
 * a block without a cache. The cache tests call update and compare what copyTo hands out, using
 * pointer equality to see whether an array was replaced or kept. The last test runs copyTo on a
 * second thread while updates go on.
 */
#include "geometry/primitives/DisplacementDataCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "image/ImageBuffer.h"
#include "nodes/NodesTestSupport.h"

namespace displacementCacheTest
{
RefPtr<ConstRefArray<unsigned char>> bytePixels(const std::vector<unsigned char>& values)
{
    return ConstRefArray<unsigned char>::copyOf(values.data(), values.size());
}

// The cache takes pixels as raw bytes, so the size is given in bytes, not in floats.
RefPtr<ConstRefArray<unsigned char>> floatPixels(const std::vector<float>& values)
{
    return ConstRefArray<unsigned char>::copyOf(reinterpret_cast<const unsigned char*>(values.data()),
                                                 values.size() * sizeof(float));
}

// The record comes out enabled, which matters to update and publish only; buildBlock does not look
// at it.
DisplacementMaterialData material(const RefPtr<ConstRefArray<unsigned char>>& pixels, int32_t width, int32_t height,
                                  ImageType type, int32_t levelOfDetail)
{
    DisplacementMaterialData record;
    record.enabled = 1;
    record.amount = 1.0f;
    record.pixels = pixels;
    record.width = width;
    record.height = height;
    record.type = type;
    record.levelOfDetail = levelOfDetail;
    return record;
}

// Each call makes a pixel array of its own, so two results do not share a cache entry, even for
// equal values. As all pixels are equal, filtering and minimum or maximum change nothing and a
// whole block holds one number.
DisplacementMaterialData uniformBytes(unsigned char value, int32_t levelOfDetail)
{
    return material(bytePixels(std::vector<unsigned char>(4, value)), 2, 2, LDR_MONO, levelOfDetail);
}

// Skips refusalReason, so the record must be one that it would accept.
std::vector<uint16_t> blockOf(const DisplacementMaterialData& record)
{
    std::vector<uint16_t> block;
    DisplacementDataCache::buildBlock(record, block);
    return block;
}

// An 8 x 2 horizontal gradient, made with ImageMagick 6:
//   convert -size 8x2 -define gradient:direction=east gradient:black-white -colorspace Gray -depth 8
//           -type Grayscale -strip grad.png
// `convert grad.png txt:-` lists the grey values 0 36 72 109 145 182 218 255 in both rows.
const unsigned char gradientPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x08, 0x00, 0x00, 0x00, 0x02, 0x08, 0x00, 0x00, 0x00, 0x00, 0x40, 0xff, 0xc2, 0x31, 0x00, 0x00, 0x00, 0x14, 0x49,
    0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0x64, 0x50, 0x51, 0x51, 0x55, 0x51, 0x55, 0x51, 0x65, 0x62, 0x80, 0x02, 0x00,
    0x0d, 0x26, 0x01, 0x03, 0x1b, 0x00, 0x83, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60,
    0x82};
const double gradientGrey[8] = {0, 36, 72, 109, 145, 182, 218, 255};
} // namespace displacementCacheTest

using namespace displacementCacheTest;

TEST(DisplacementDataCache, BlockLayoutPutsEachPyramidLevelAndTheHeightsWhereTheKernelsLook)
{
    struct Case
    {
        int32_t level;
        size_t length;
        size_t heightsStart;
    };
    // Level 3, for instance, has 1 + 4 + 16 = 21 pairs, so the heights start at 42 and the length
    // is 42 + 64 = 106.
    const Case cases[] = {{0, 1, 0}, {1, 6, 2}, {2, 26, 10}, {3, 106, 42}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(DisplacementDataCache::blockLength(c.level), c.length) << c.level;
        EXPECT_EQ(DisplacementDataCache::pyramidLength(c.level), c.heightsStart) << c.level;
        EXPECT_EQ(blockOf(uniformBytes(0, c.level)).size(), c.length) << c.level;
    }
    // Level 1 of a level-2 block starts at pair 1, element 2.
    EXPECT_EQ(DisplacementDataCache::pyramidLength(1), 2u);
}

TEST(DisplacementDataCache, HeightsAreEncodedFromTheFilteredTexture)
{
    struct Case
    {
        const char* what;
        DisplacementMaterialData record;
        uint16_t expected;
    };
    // Byte 0 gives 0.5 / 255 * 65530 + 3 = 131.5, truncated to 131; byte 200 gives 200.5 / 255 *
    // 65530 + 3 = 51527.6. The cases below zero and above one keep all pixels beyond the limit, so
    // any blend of them is clamped alike.
    const Case cases[] = {
        {"byte 255", uniformBytes(255, 2), 65533},
        {"byte 0 is half a step up", uniformBytes(0, 2), 131},
        {"float below zero", material(floatPixels({-0.5f, -1.0f, -2.0f, -0.25f}), 2, 2, HDR_MONO, 1), 3},
        {"float above one", material(floatPixels({1.5f, 2.0f, 1.01f, 8.0f}), 2, 2, HDR_MONO, 1), 65533},
        {"float one half", material(floatPixels({0.5f, 0.5f, 0.5f, 0.5f}), 2, 2, HDR_MONO, 1), 32768},
        // Only the first component counts: RGBA bytes (200, 9, 9, 9).
        {"colour bytes", material(bytePixels(std::vector<unsigned char>{200, 9, 9, 9}), 1, 1, LDR_RGBA, 1), 51527},
    };
    // The loop covers the pyramid as well as the heights, since every element of these blocks has
    // the same value.
    for (const Case& c : cases)
        for (uint16_t value : blockOf(c.record))
            EXPECT_EQ(value, c.expected) << c.what;
    // Exactly 1 takes the scaled path, 65530 + 3, and meets the value of the cap.
    EXPECT_EQ(DisplacementDataCache::encodeHeight(1.0f), 65533);
    EXPECT_EQ(DisplacementDataCache::encodeHeight(1.0001f), 65533);
    EXPECT_EQ(DisplacementDataCache::encodeHeight(0.0f), 3);
}

TEST(DisplacementDataCache, GradientImageGivesTheBilinearHeightsWithWrapAround)
{
    const RefPtr<ImageBuffer> image = ImageBuffer::loadFromMemory(gradientPng, sizeof gradientPng, MONOCHROME);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->type(), LDR_MONO);
    ASSERT_EQ(image->width(), 8u);
    ASSERT_EQ(image->height(), 2u);
    // 8 x 2 pixels of one byte each.
    const auto pixels = ConstRefArray<unsigned char>::copyOf(image->pixels(), 16);
    const int32_t level = 4, n = 16;
    const std::vector<uint16_t> block = blockOf(material(pixels, 8, 2, LDR_MONO, level));
    const uint16_t* heights = block.data() + DisplacementDataCache::pyramidLength(level);
    // Both image rows are equal, so the vertical blend has no effect and each row j must repeat
    // the same heights.
    for (int32_t i = 0; i < n; ++i)
    {
        // Sample i sits at x = (i + 0.5) / 16 * 8; the last one reaches back to pixel 0.
        const double x = (i + 0.5) / n * 8;
        const int x0 = int(x);
        const double fx = x - x0;
        const double v = (1 - fx) * gradientGrey[x0] + fx * gradientGrey[(x0 + 1) % 8];
        const double h = v > 0 ? (v + 0.5) / 255 : 0.5 / 255;
        // The floor stands for the truncation in encodeHeight. The test computes in double and the
        // cache in float, so results near a whole number can differ by one, hence the tolerance.
        const double expected = std::floor(h > 1 ? 65533 : h * 65530 + 3);
        for (int32_t j = 0; j < n; ++j)
            EXPECT_NEAR(heights[j * n + i], expected, 1.0) << "sample " << j << ", " << i;
    }
    // The wrap in numbers: sample 15 is 0.25 of grey 255 and 0.75 of grey 0.
    EXPECT_NEAR(heights[15], std::floor((63.75 + 0.5) / 255 * 65530 + 3), 1.0);
}

TEST(DisplacementDataCache, PyramidTexelTakesFifteenWrappedSourceTexels)
{
    // A float texture twice the sample count per side puts every sample on one pixel exactly.
    const int32_t level = 3, n = 8, size = 2 * n;
    std::vector<float> values(size_t(size * size), 0.5f);
    // Sample i lies at (i + 0.5) / 8 * 16 = 2i + 1 with weight 0, so a sample is set through the
    // pixel at odd row and column.
    auto setSample = [&](int row, int column, float value) { values[size_t((2 * row + 1) * size + 2 * column + 1)] = value; };
    setSample(n - 1, n - 1, 0.0f); // the one texel of the 4 x 4 window that is left out
    setSample(n - 1, 0, 0.1f);
    setSample(2, 2, 0.9f);
    setSample(3, 3, 1.0f); // outside the window
    const std::vector<uint16_t> block = blockOf(material(floatPixels(values), size, size, HDR_MONO, level));

    // Pyramid level 2 starts at element 10. Its first texel reads rows and columns 7, 0, 1, 2: it
    // includes (7, 0) and (2, 2) but not the corner (7, 7), so its pair is 0.1 and 0.9.
    const size_t levelStart = DisplacementDataCache::pyramidLength(level - 1);
    EXPECT_EQ(block[levelStart], DisplacementDataCache::encodeHeight(0.1f));
    EXPECT_EQ(block[levelStart + 1], DisplacementDataCache::encodeHeight(0.9f));
    // With wrapping, the single texel of level 0 covers all of level 1, which covers (7, 7).
    EXPECT_EQ(block[0], DisplacementDataCache::encodeHeight(0.0f));
    EXPECT_EQ(block[1], DisplacementDataCache::encodeHeight(1.0f));
}

TEST(DisplacementDataCache, SharedTexturesShareOneBlockAndDisabledOrRefusedSlotsPointAtZero)
{
    NodesTestLog log;
    const DisplacementMaterialData first = uniformBytes(10, 1);
    DisplacementMaterialData sameTexture = first;
    sameTexture.amount = 3.0f; // other settings do not make another block
    DisplacementMaterialData disabled = uniformBytes(20, 1);
    disabled.enabled = 0;
    const DisplacementMaterialData second = uniformBytes(30, 2);
    DisplacementMaterialData withoutPixels = uniformBytes(40, 1);
    withoutPixels.pixels.reset();
    DisplacementMaterialData shortBuffer = uniformBytes(50, 1);
    // Asks for 3 x 2 = 6 bytes, while the buffer has 4.
    shortBuffer.width = 3;
    DisplacementMaterialData noSize = uniformBytes(60, 1);
    noSize.height = 0;

    DisplacementDataCache cache;
    cache.update({first, disabled, second, sameTexture, withoutPixels, shortBuffer, noSize}, 7, nullptr);
    DisplacementData published;
    cache.copyTo(published);
    EXPECT_EQ(published.changeLevel, 7u);
    EXPECT_EQ(cache.entryCount(), 2u);
    ASSERT_TRUE(published.heights.ref && published.index.ref);
    // The first block is 6 elements long, so the second starts at 6. Slot 3 shares the block at 0;
    // the disabled and refused slots show 0 as well.
    EXPECT_EQ(*published.index.ref, (std::vector<uint32_t>{0, 0, 6, 0, 0, 0, 0}));
    EXPECT_EQ(published.heights.ref->size(), 6u + 26u);
    EXPECT_EQ(published.heights.level, 7u);
    EXPECT_EQ(published.index.level, 7u);
    // One line for each of the three refused records; the disabled one is passed over silently.
    EXPECT_EQ(log.count(), 3u);
    EXPECT_TRUE(log.contains("no pixels"));
    EXPECT_EQ(cache.find(withoutPixels), nullptr);
    EXPECT_EQ(cache.find(shortBuffer), nullptr);
    ASSERT_NE(cache.find(sameTexture), nullptr);
    EXPECT_EQ(cache.find(sameTexture), cache.find(first));
    EXPECT_EQ(cache.find(second)[DisplacementDataCache::pyramidLength(2)],
              (*published.heights.ref)[6 + DisplacementDataCache::pyramidLength(2)]);

    // Blocks keep the order of first use: putting the second texture first moves its block.
    DisplacementDataCache reordered;
    reordered.update({second, first}, 1, nullptr);
    DisplacementData other;
    reordered.copyTo(other);
    EXPECT_EQ(*other.index.ref, (std::vector<uint32_t>{0, 26}));
}

TEST(DisplacementDataCache, UnchangedTableKeepsHeightsAndRestampsIndex)
{
    const DisplacementMaterialData record = uniformBytes(90, 2);
    DisplacementDataCache cache;
    cache.update({record}, 3, nullptr);
    DisplacementData before;
    cache.copyTo(before);

    cache.update({record}, 4, nullptr);
    DisplacementData after;
    cache.copyTo(after);
    EXPECT_EQ(after.changeLevel, 4u);
    // The same array, not just equal contents: no block came or went, so heights keeps its old
    // stamp of 3.
    EXPECT_EQ(after.heights.ref.get(), before.heights.ref.get());
    EXPECT_EQ(after.heights.level, 3u);
    EXPECT_EQ(after.index.level, 4u);
    EXPECT_NE(after.index.ref.get(), before.index.ref.get());
    EXPECT_EQ(*before.index.ref, *after.index.ref);

    // A new level of detail builds a new block, drops the old one and rebuilds heights.
    DisplacementMaterialData finer = record;
    // Same pixel array, so only the level of detail makes this another key.
    finer.levelOfDetail = 3;
    cache.update({finer}, 5, nullptr);
    DisplacementData finerData;
    cache.copyTo(finerData);
    EXPECT_EQ(cache.entryCount(), 1u);
    EXPECT_EQ(cache.find(record), nullptr);
    EXPECT_EQ(finerData.heights.ref->size(), DisplacementDataCache::blockLength(3));
    EXPECT_EQ(finerData.heights.level, 5u);
    EXPECT_EQ(finerData.index.level, 5u);
    // The earlier copy still holds the old array, because an update replaces the array and does
    // not write into it.
    EXPECT_EQ(before.heights.ref->size(), 26u);
}

TEST(DisplacementDataCache, CancelKeepsThePublishedStateAndTheNextUpdatePublishesTheBuiltBlock)
{
    const DisplacementMaterialData a = uniformBytes(1, 1), b = uniformBytes(2, 1), c = uniformBytes(3, 1);
    DisplacementDataCache cache;
    cache.update({a}, 2, nullptr);
    DisplacementData before;
    cache.copyTo(before);

    // Set before the update starts, yet one block is still built, because the flag is looked at
    // only after a build.
    CancelFlag cancel{1};
    cache.update({b, c}, 3, &cancel);
    DisplacementData afterCancel;
    cache.copyTo(afterCancel);
    EXPECT_EQ(afterCancel.changeLevel, 2u);
    EXPECT_EQ(afterCancel.heights.ref.get(), before.heights.ref.get());
    EXPECT_EQ(afterCancel.index.ref.get(), before.index.ref.get());
    EXPECT_EQ(afterCancel.index.level, 2u);
    // Only the first new block was built before the cancel was seen.
    EXPECT_NE(cache.find(b), nullptr);
    EXPECT_EQ(cache.find(c), nullptr);
    // Not named by the cancelled update, which returned before dropping unused entries.
    EXPECT_NE(cache.find(a), nullptr);

    // Nothing is built or dropped by the next update, yet b's block, built before the cancel,
    // must reach heights.
    cache.update({a, b}, 4, nullptr);
    DisplacementData next;
    cache.copyTo(next);
    EXPECT_EQ(next.changeLevel, 4u);
    EXPECT_EQ(next.heights.level, 4u);
    ASSERT_EQ(next.heights.ref->size(), 12u);
    EXPECT_EQ(*next.index.ref, (std::vector<uint32_t>{0, 6}));
    // Element 11 is 6 + 5, the last height of b's block. The next line makes sure that a's block
    // could not pass for it: byte 1 gives 388, byte 2 gives 645.
    EXPECT_EQ((*next.heights.ref)[11], blockOf(b)[5]);
    EXPECT_NE(blockOf(b)[5], blockOf(a)[5]);
}

TEST(DisplacementDataCache, CopiesTakenDuringUpdatesSeeLevelHeightsAndIndexFromOneUpdate)
{
    // Each table gives heights of its own length and index of its own size, so a copy that
    // mixed two updates would show a mismatch.
    std::vector<std::vector<DisplacementMaterialData>> tables;
    // The slots of one table share a pixel array and so one block: table 2 has 3 index entries and
    // 26 heights.
    for (int32_t level = 0; level < 4; ++level)
        tables.push_back(std::vector<DisplacementMaterialData>(size_t(level + 1), uniformBytes(7, level)));
    DisplacementDataCache cache;
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::thread reader([&] {
        while (!done.load())
        {
            DisplacementData copy;
            cache.copyTo(copy);
            // Updates are numbered from 1, so level 0 means that nothing is published yet.
            if (copy.changeLevel == 0)
                continue;
            const size_t table = size_t((copy.changeLevel - 1) % tables.size());
            const bool consistent = copy.index.level == copy.changeLevel && copy.index.ref->size() == table + 1
                                    && copy.heights.ref->size() == DisplacementDataCache::blockLength(int32_t(table));
            if (!consistent)
                ++mismatches;
        }
    });
    for (uint64_t level = 1; level <= 400; ++level)
        cache.update(tables[size_t((level - 1) % tables.size())], level, nullptr);
    // Has to come before join, or the reader would never leave its loop.
    done = true;
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
}
