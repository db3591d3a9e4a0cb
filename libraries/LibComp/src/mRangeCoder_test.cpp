/*
 * Checks the range coder by round trip and at its edges: saturated cells, an empty source and a
 * flush. Encoder and decoder meet only through the memory sink's bytes, so both sides must make
 * the same decisions in the same order, with cells that start equal.
 */
#include "LibComp/src/mRangeCoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(RangeCoder, EveryBitKindDecodesAsCoded)
{
    enum Op { kAdaptive, kDirect, kRare, kTwelveBit };
    struct Step
    {
        Op op;
        int bit;
        int shift;
        int p1;
    };
    // A fixed seed repeats the same steps on each run, so a failing bit index can be reproduced.
    std::mt19937 random(42);
    std::vector<Step> steps;
    for (int i = 0; i < 200000; ++i) {
        const Op op = static_cast<Op>(random() % 4);
        // skewed bits, so that adaptive cells move towards both ends
        const int bit = (random() % 100) < (i % 1000 < 500 ? 90 : 5) ? 1 : 0;
        // Shifts run from 3 to 5 and p1 from 1 to 4095, which keeps both outcomes of a twelve-bit
        // decision possible.
        steps.push_back({op, bit, 3 + int(random() % 3), 1 + int(random() % 4095)});
    }
    LibComp::mCodecMemorySink sink;
    {
        LibComp::mRangeEncoder encoder(sink);
        std::vector<LibComp::mCell> cells(8, 1024);
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            switch (s.op) {
            case kAdaptive: encoder.encodeBit(cells[i % 8], s.shift, s.bit); break;
            case kDirect: encoder.encodeDirectBit(s.bit); break;
            case kRare: encoder.encodeRareBit(s.bit); break;
            case kTwelveBit: encoder.encodeBit12(s.p1, s.bit); break;
            }
        }
        encoder.flush();
    }
    LibComp::mCodecMemorySource source(sink.bytes);
    LibComp::mRangeDecoder decoder(source);
    // Fresh cells at one half, as the encoder had; picking them by i % 8 on both sides makes each
    // pair adapt alike.
    std::vector<LibComp::mCell> cells(8, 1024);
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        int bit = -1;
        switch (s.op) {
        case kAdaptive: bit = decoder.decodeBit(cells[i % 8], s.shift); break;
        case kDirect: bit = decoder.decodeDirectBit(); break;
        case kRare: bit = decoder.decodeRareBit(); break;
        case kTwelveBit: bit = decoder.decodeBit12(s.p1); break;
        }
        ASSERT_EQ(bit, s.bit) << "bit " << i;
    }
    // the decoder consumed exactly the coded bytes
    EXPECT_EQ(decoder.bytesPastEnd(), 0u);
}

TEST(RangeCoder, CellsAdaptWithoutReachingTheEnds)
{
    LibComp::mCodecMemorySink sink;
    LibComp::mRangeEncoder encoder(sink);
    LibComp::mCell cell = 1024;
    encoder.encodeBit(cell, 4, 0);
    // 1024 + 64 = 1088, and the 1 that follows takes off 1088 >> 4 = 68, leaving 1020.
    EXPECT_EQ(cell, 1024 + (1024 >> 4));
    encoder.encodeBit(cell, 4, 1);
    EXPECT_EQ(cell, 1088 - (1088 >> 4));
    // The step (2048 - cell) >> 5 becomes zero once the gap is 31, so the cell stops at 2017; on
    // the way down it stops at 31.
    for (int i = 0; i < 5000; ++i)
        encoder.encodeBit(cell, 5, 0);
    EXPECT_LT(cell, 2048);
    for (int i = 0; i < 5000; ++i)
        encoder.encodeBit(cell, 5, 1);
    EXPECT_GT(cell, 0);
}

TEST(RangeCoder, EmptySourceDecodesFromZeroBytes)
{
    LibComp::mCodecMemorySource source(nullptr, 0);
    LibComp::mRangeDecoder decoder(source);
    LibComp::mCell cell = 1024;
    // A code of zero never exceeds the bound, so the decisions come out as 0.
    EXPECT_EQ(decoder.decodeBit(cell, 4), 0);
    EXPECT_EQ(decoder.decodeDirectBit(), 0);
    EXPECT_GT(decoder.bytesPastEnd(), 0u);
}

TEST(RangeCoder, FlushEmitsLowAndRestarts)
{
    LibComp::mCodecMemorySink sink;
    LibComp::mRangeEncoder encoder(sink);
    encoder.flush();
    EXPECT_EQ(sink.bytes, std::vector<uint8_t>(4, 0));
    // Until the stream ends, bytes reach the target only as whole 16 KiB buffers.
    for (int i = 0; i < 40000 * 8; ++i)
        encoder.encodeDirectBit(i & 1);
    // 320000 even-chance bits make about 40000 bytes: two full buffers are written and the rest
    // waits for flush().
    EXPECT_EQ(sink.bytes.size(), 4u + 2 * 16384u);
    encoder.flush();
    EXPECT_GT(sink.bytes.size(), 4u + 2 * 16384u);
}

} // namespace
