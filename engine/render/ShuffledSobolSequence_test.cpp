#include "render/ShuffledSobolSequence.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "nodes/NodesTestSupport.h"

namespace shuffledSobolTest
{

using Row = std::vector<uint32_t>;

Row take(ShuffledSobolSequence& sequence)
{
    const uint32_t* words = sequence.current();
    Row row(words, words + SobolSequence::dimensions);
    sequence.advance();
    return row;
}

Row sobolPoint(uint32_t index)
{
    SobolSequence sobol;
    sobol.init();
    sobol.seek(index);
    return Row(sobol.current().begin(), sobol.current().end());
}

TEST(ShuffledSobolSequence, IntervalOneHandsOutTheSobolPointsInOrder)
{
    ShuffledSobolSequence sequence(false);
    EXPECT_EQ(sequence.interval(), 1u);
    for (uint32_t i = 0; i < 20; ++i)
        EXPECT_EQ(take(sequence), sobolPoint(i)) << i;
}

TEST(ShuffledSobolSequence, EachBatchHandsOutItsPointsOnceInShuffledOrder)
{
    ShuffledSobolSequence sequence(false);
    sequence.setInterval(4);
    bool someBatchShuffled = false;
    for (uint32_t batch = 0; batch < 64; ++batch)
    {
        std::vector<Row> handedOut;
        for (int i = 0; i < 4; ++i)
            handedOut.push_back(take(sequence));
        std::set<Row> expected, got(handedOut.begin(), handedOut.end());
        for (uint32_t i = 0; i < 4; ++i)
            expected.insert(sobolPoint(batch * 4 + i));
        ASSERT_EQ(got, expected) << "batch " << batch;
        ASSERT_EQ(got.size(), 4u);
        if (batch == 0)
            for (uint32_t i = 0; i < 4; ++i)
                EXPECT_EQ(handedOut[i], sobolPoint(i)) << "the first batch keeps the identity order";
        else
            for (uint32_t i = 0; i < 4; ++i)
                someBatchShuffled = someBatchShuffled || handedOut[i] != sobolPoint(batch * 4 + i);
    }
    EXPECT_TRUE(someBatchShuffled);
}

TEST(ShuffledSobolSequence, ShrinkingTheIntervalKeepsTheCurrentBatch)
{
    ShuffledSobolSequence sequence(false);
    sequence.setInterval(4);
    const Row first = take(sequence);
    EXPECT_EQ(first, sobolPoint(0));
    sequence.setInterval(2);
    EXPECT_EQ(take(sequence), sobolPoint(1));
    EXPECT_EQ(take(sequence), sobolPoint(2));
    EXPECT_EQ(take(sequence), sobolPoint(3));
    // The next batch has the new size: points 4 and 5 in the identity order the shrink set up.
    EXPECT_EQ(take(sequence), sobolPoint(4));
    EXPECT_EQ(take(sequence), sobolPoint(5));
}

TEST(ShuffledSobolSequence, ZeroIntervalIsRefused)
{
    NodesTestLog log;
    ShuffledSobolSequence sequence(false);
    sequence.setInterval(3);
    sequence.setInterval(0);
    EXPECT_EQ(sequence.interval(), 3u);
    EXPECT_TRUE(NodesTestLog::contains("Invalid shuffle interval."));
}

TEST(ShuffledSobolSequence, MaskedResetsDrawNewMasks)
{
    ShuffledSobolSequence sequence(true);
    const Row firstMasks = sequence.masks();
    ASSERT_EQ(firstMasks.size(), size_t(SobolSequence::dimensions));
    // The all-zero first point comes out as the masks themselves.
    EXPECT_EQ(take(sequence), firstMasks);
    const Row second = take(sequence);
    for (size_t d = 0; d < second.size(); ++d)
        EXPECT_EQ(second[d] ^ firstMasks[d], sobolPoint(1)[d]);

    sequence.reset(true);
    const Row secondMasks = sequence.masks();
    EXPECT_NE(secondMasks, firstMasks);
    EXPECT_EQ(take(sequence), secondMasks);

    sequence.reset(false);
    EXPECT_TRUE(sequence.masks().empty());
    EXPECT_EQ(take(sequence), sobolPoint(0));
}

} // namespace shuffledSobolTest
