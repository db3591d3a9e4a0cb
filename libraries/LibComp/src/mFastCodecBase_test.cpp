#include "LibComp/src/mCodecPrices.h"
#include "LibComp/src/mFastCodecBase.h"
#include "LibComp/src/mFastCodecWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct BucketCase
{
    int32_t budget;
    bool rolz;
    int32_t tableSize;
    uint32_t bufferLength;
    int entries;
    int maxBucket;
    int bucketBits;
    std::vector<int> firstBits;
    std::vector<uint32_t> firstBases;
    int lastBits;
    uint32_t lastBase;
};

const BucketCase kBucketCases[] = {
    // ROLZ, 1 MiB: table_size 512; bits 1, then 2 for 16 entries, 3, 4, and 5 for the last two.
    {1 << 20, true, 512, ((1 << 20) - 512 * 1024 + 16384) & ~15u, 51, 52, 6, {1, 2, 2, 2}, {1, 3, 7, 11}, 5, 483},
    // LZ77, 1 MiB: the ring is budget + look-ahead; bits grow every sixth entry.
    {1 << 20, false, 0, 1064960, 94, 95, 7, {1, 2, 2, 2, 2, 2, 2, 3, 3}, {1, 3, 7, 11, 15, 19, 23, 27, 35}, -1, 0},
    // ROLZ, 8 KiB: table_size 4; bucket 1 holds 2 and 3, bucket 2 holds 4 alone (no extra bits).
    {8192, true, 4, (8192 - 4096 + 16384) & ~15u, 2, 3, 2, {1, 0}, {1, 3}, 0, 3},
    // ROLZ at the smallest budget: table_size 1 leaves only bucket 0, coded with one bit.
    {2048, true, 1, (2048 - 1024 + 16384) & ~15u, 0, 1, 1, {}, {}, -1, 0},
    // The ROLZ table is capped at 262144 positions.
    {1 << 30, true, 262144, (1u << 30) - 262144u * 1024 + 16384, -1, -1, -1, {}, {}, -1, 0},
};

TEST(FastCodecBase, DerivedSizesAndOffsetBuckets)
{
    for (const BucketCase& c : kBucketCases) {
        SCOPED_TRACE(testing::Message() << c.budget << (c.rolz ? " rolz" : " lz77"));
        LibComp::mFastCodecBase base(c.budget, c.rolz, false);
        EXPECT_EQ(base.tableSize(), c.tableSize);
        EXPECT_EQ(base.bufferLength(), c.bufferLength);
        if (c.entries < 0)
            continue;
        const auto& buckets = base.offsetBuckets();
        ASSERT_EQ(static_cast<int>(buckets.size()), c.entries);
        EXPECT_EQ(base.maxOffsetBucket(), c.maxBucket);
        EXPECT_EQ(base.offsetBucketBits(), c.bucketBits);
        for (size_t i = 0; i < c.firstBits.size(); ++i) {
            EXPECT_EQ(buckets[i].bits, c.firstBits[i]) << "entry " << i;
            EXPECT_EQ(buckets[i].base, c.firstBases[i]) << "entry " << i;
        }
        if (c.lastBits >= 0) {
            EXPECT_EQ(buckets.back().bits, c.lastBits);
            EXPECT_EQ(buckets.back().base, c.lastBase);
        }
        // Every source number up to the limit has exactly one bucket: the ranges join up.
        for (size_t i = 1; i < buckets.size(); ++i)
            EXPECT_EQ(buckets[i].base, buckets[i - 1].base + (1u << buckets[i - 1].bits));
        if (!buckets.empty()) {
            const uint32_t limit = c.rolz ? uint32_t(c.tableSize) : c.bufferLength;
            EXPECT_GE(buckets.back().base + (uint64_t(1) << buckets.back().bits), limit);
        }
    }
}

TEST(FastCodecBase, SmallTablesEndWithABucketWithoutExtraBits)
{
    for (int32_t tableSize : {2, 4, 8, 12, 16, 20, 24}) {
        LibComp::mFastCodecBase base(tableSize << 11, true, false);
        ASSERT_EQ(base.tableSize(), tableSize);
        const auto& buckets = base.offsetBuckets();
        EXPECT_EQ(buckets.back().bits, 0) << "table_size " << tableSize;
    }
}

TEST(FastCodecBase, BitPricesInFractionsOfABit)
{
    const auto& zero = LibComp::mFastCodecWriter::bitPrice0();
    const auto& one = LibComp::mFastCodecWriter::bitPrice1();
    EXPECT_EQ(zero[1024], 2048);
    EXPECT_EQ(zero[1], 22528);
    EXPECT_EQ(zero[2047], 6);
    EXPECT_EQ(one[2047], 22528);
    EXPECT_EQ(one[1], 6);
    EXPECT_EQ(zero[0], zero[1]);
    EXPECT_EQ(one[0], one[1]);
    for (int j = 2; j < 2048; ++j)
        EXPECT_LE(zero[j], zero[j - 1]) << j;
    EXPECT_EQ(LibComp::log2PriceTable()[2], 2048);
    EXPECT_EQ(LibComp::log2PriceTable()[256], 16384);
    EXPECT_EQ(LibComp::expTable()[0], 4095);
    EXPECT_EQ(LibComp::expTable()[2048], 2048);
    EXPECT_EQ(LibComp::logAddTable()[0], 2048); // ln 2 * 2954.64
    EXPECT_EQ(LibComp::logAddTable()[5603], 2);
}

} // namespace
