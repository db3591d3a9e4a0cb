#include "render/SobolSequence.h"

#include <gtest/gtest.h>

#include <boost/random/sobol.hpp>

#include "nodes/NodesTestSupport.h"

namespace sobolSequenceTest
{

// Boost.Random's Sobol engine is an independent implementation of the same sequence; it skips
// the all-zero first point, which ours hands out first. Its 64-bit coordinates carry ours in
// their top 32 bits.
TEST(SobolSequence, FirstTwoDimensionsMatchBoostSobol)
{
    SobolSequence sequence;
    sequence.init();
    boost::random::sobol reference(2);
    EXPECT_EQ(sequence.current()[0], 0u);
    EXPECT_EQ(sequence.current()[1], 0u);
    for (int i = 1; i <= 65536; ++i)
    {
        sequence.next();
        const auto x = uint32_t(reference() >> 32);
        const auto y = uint32_t(reference() >> 32);
        ASSERT_EQ(sequence.current()[0], x) << "point " << i;
        ASSERT_EQ(sequence.current()[1], y) << "point " << i;
    }
}

TEST(SobolSequence, FirstPointsInGrayCodeOrder)
{
    SobolSequence sequence;
    sequence.init();
    const uint32_t dimension0[] = {0, 0x80000000u, 0xC0000000u, 0x40000000u};
    const uint32_t dimension1[] = {0, 0x80000000u, 0x40000000u, 0xC0000000u};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(sequence.current()[0], dimension0[i]) << i;
        EXPECT_EQ(sequence.current()[1], dimension1[i]) << i;
        sequence.next();
    }
    EXPECT_EQ(sequence.direction(1, 0), 0x80000000u);
    EXPECT_EQ(sequence.direction(1, 1), 0xC0000000u);
    EXPECT_EQ(sequence.direction(1, 2), 0xA0000000u);
}

// Every dimension's first 2^k points put exactly one point into each of the 2^k intervals of
// its top k bits (the (0, 1)-sequence property of each coordinate), which breaks when a
// direction number loses its leading bit.
TEST(SobolSequence, EveryDimensionStratifiesItsFirstPoints)
{
    SobolSequence sequence;
    sequence.init();
    constexpr int k = 10;
    std::vector<std::vector<int>> hits(SobolSequence::dimensions, std::vector<int>(1 << k, 0));
    for (int i = 0; i < (1 << k); ++i)
    {
        for (int d = 0; d < SobolSequence::dimensions; ++d)
            ++hits[size_t(d)][sequence.current()[size_t(d)] >> (32 - k)];
        sequence.next();
    }
    for (int d = 0; d < SobolSequence::dimensions; ++d)
        for (int cell = 0; cell < (1 << k); ++cell)
            ASSERT_EQ(hits[size_t(d)][size_t(cell)], 1) << "dimension " << d << " cell " << cell;
}

TEST(SobolSequence, SeekLandsOnThePointThatNextReaches)
{
    SobolSequence walked, sought;
    walked.init();
    sought.init();
    for (uint32_t i = 0; i < 300; ++i)
        walked.next();
    sought.seek(300);
    EXPECT_EQ(sought.current(), walked.current());
    EXPECT_EQ(sought.counter(), 300u);
}

TEST(SobolSequence, StartsOverAfterTwoToTheThirtyTwoPoints)
{
    NodesTestLog log;
    SobolSequence sequence;
    sequence.init();
    sequence.seek(UINT32_MAX);
    // The last point has every Gray-code bit but the top one set: not zero.
    EXPECT_NE(sequence.current()[0], 0u);
    sequence.next();
    EXPECT_EQ(sequence.counter(), 0u);
    for (uint32_t coordinate : sequence.current())
        EXPECT_EQ(coordinate, 0u);
    sequence.seek(UINT32_MAX);
    sequence.next();
    EXPECT_EQ(NodesTestLog::count(), 1u);
    sequence.next();
    EXPECT_EQ(sequence.current()[0], 0x80000000u);
}

} // namespace sobolSequenceTest
