// The PMC host buffers on a stand-in device: sizes by thread layout and path depth, seeded
// chain states, rebuilding only on a layout change, and the gathering of chosen seeds.

#include "cuda/PmcHostBuffers.h"

#include "contract/PmcChainLayout.h"
#include "cuda/KernelSetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace pmcHostBuffersTest
{

class PmcHostBuffersTest : public kernelSetTest::KernelSetFixture
{
protected:
    std::vector<std::uint32_t> deviceStates(const PmcHostBuffers& buffers)
    {
        std::vector<std::uint32_t> words(buffers.chainStates().size / 4);
        EXPECT_TRUE(bound->device.copyMemory(words.data(), buffers.chainStates(), false));
        return words;
    }
};

} // namespace pmcHostBuffersTest

using namespace pmcHostBuffersTest;

TEST_F(PmcHostBuffersTest, SizesFollowTheThreadLayoutAndTheDepth)
{
    const struct
    {
        std::uint32_t chains, group, depth, divisor;
        std::uint32_t recordLength, states, groups;
        std::uint64_t scratchBytes;
    } cases[] = {
        // Depths 0 to 8 give 30, 36, 42, 48, 54, 60, 70, 80, 90 floats; deeper paths count as 8.
        {1, 128, 0, 1, 30, 256, 128, 4},
        {1, 128, 1, 1, 36, 256, 128, 4},
        {1, 128, 2, 1, 42, 256, 128, 4},
        {1, 128, 3, 1, 48, 256, 128, 4},
        {1, 128, 4, 1, 54, 256, 128, 4},
        {1, 128, 5, 1, 60, 256, 128, 4},
        {1, 128, 6, 1, 70, 256, 128, 4},
        {1, 128, 7, 1, 80, 256, 128, 4},
        {1, 128, 8, 1, 90, 256, 128, 4},
        {1, 128, 12, 1, 90, 256, 128, 4},
        // 300 threads: two scan blocks of states and one level of block sums.
        {3, 100, 2, 7, 42, 512, 43, 4 * 256 + 4},
        // A divisor of 0 seeds as a divisor of 1.
        {2, 128, 3, 0, 48, 256, 256, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.chains << " x " << c.group << " depth " << c.depth);
        PmcHostBuffers buffers(bound->device, owner);
        ASSERT_TRUE(buffers.setup(c.chains, c.group, c.depth, c.divisor));
        const std::uint64_t threads = std::uint64_t{c.chains} * c.group;
        EXPECT_EQ(buffers.threadCount(), threads);
        EXPECT_EQ(buffers.pathRecordLength(), c.recordLength);
        EXPECT_EQ(buffers.pathDepth(), std::min(c.depth, 8u));
        EXPECT_EQ(buffers.pathRecords().size, threads * c.recordLength * 4);
        EXPECT_EQ(buffers.chainStates().size, std::uint64_t{c.states} * 288);
        EXPECT_EQ(buffers.seedingGroups(), c.groups);
        EXPECT_EQ(buffers.scratch().size, c.scratchBytes);
        EXPECT_EQ(buffers.candidates().size, std::uint64_t{c.groups} * 4);
        EXPECT_EQ(buffers.chosenStates().size, std::uint64_t{c.groups} * 288);
        const std::uint64_t roundedGroups = (c.groups + c.group - 1) / c.group * c.group;
        EXPECT_EQ(buffers.chosenValues().size, roundedGroups * 10 * 4);
        EXPECT_EQ(buffers.hostPathRecords().size(), threads * c.recordLength);
        EXPECT_EQ(buffers.deviceBytes(), buffers.pathRecords().size + buffers.chainStates().size +
                                             buffers.scratch().size + buffers.candidates().size +
                                             buffers.chosenStates().size + buffers.chosenValues().size);
    }
}

TEST_F(PmcHostBuffersTest, NoThreadsIsAFailureThatLeavesNothing)
{
    const struct
    {
        std::uint32_t chains, group;
    } cases[] = {{0, 128}, {4, 0}, {0, 0}};
    for (const auto& c : cases)
    {
        PmcHostBuffers buffers(bound->device, owner);
        EXPECT_FALSE(buffers.setup(c.chains, c.group, 4, 10));
        EXPECT_EQ(buffers.deviceBytes(), 0u);
        EXPECT_EQ(buffers.threadCount(), 0u);
    }
}

TEST_F(PmcHostBuffersTest, EveryChainStateStartsWithRandomWordsAndZerosBehind)
{
    PmcHostBuffers buffers(bound->device, owner);
    ASSERT_TRUE(buffers.setup(3, 100, 2, 7));
    const std::vector<std::uint32_t> words = deviceStates(buffers);
    ASSERT_EQ(words.size(), 512u * 72);
    std::vector<std::uint32_t> firstWords;
    for (std::size_t state = 0; state < 512; ++state)
    {
        const std::uint32_t* w = words.data() + state * 72;
        EXPECT_NE(w[0] | w[1] | w[2] | w[3], 0u) << "state " << state;
        for (int word = 4; word < 72; ++word)
            ASSERT_EQ(w[word], 0u) << "state " << state << " word " << word;
        firstWords.push_back(w[0]);
    }
    std::sort(firstWords.begin(), firstWords.end());
    EXPECT_EQ(std::unique(firstWords.begin(), firstWords.end()), firstWords.end()) << "each chain its own stream";
}

TEST_F(PmcHostBuffersTest, TheSameLayoutAllocatesOnceAndANewDivisorOnlyTheSeedingBuffers)
{
    PmcHostBuffers buffers(bound->device, owner);
    ASSERT_TRUE(buffers.setup(2, 128, 4, 3));
    const std::uint64_t states = buffers.chainStates().ptr;
    buffers.iteration = 7;
    buffers.accumulatedWeight = 2.5;
    const std::size_t allocations = cudaStandIn::calls("cuMemAlloc").size();
    ASSERT_TRUE(buffers.setup(2, 128, 4, 3));
    EXPECT_EQ(cudaStandIn::calls("cuMemAlloc").size(), allocations);
    EXPECT_EQ(buffers.iteration, 0u);
    EXPECT_EQ(buffers.accumulatedWeight, 0.0);

    ASSERT_TRUE(buffers.setup(2, 128, 4, 5));
    EXPECT_EQ(buffers.chainStates().ptr, states) << "the chains keep their buffers";
    EXPECT_EQ(buffers.seedingGroups(), 52u);
    EXPECT_EQ(cudaStandIn::calls("cuMemAlloc").size(), allocations + 4);

    ASSERT_TRUE(buffers.setup(2, 128, 5, 5));
    EXPECT_EQ(buffers.pathRecordLength(), 60u) << "a new depth rebuilds the records";
}

TEST_F(PmcHostBuffersTest, GatherPlacesChosenSeedsAndReseedRenewsOnlyTheRandomWords)
{
    PmcHostBuffers buffers(bound->device, owner);
    ASSERT_TRUE(buffers.setup(2, 4, 0, 2)); // 8 threads in groups of 4, 30 floats each
    // Three chosen seeds, grouped by 2 threads with 20 floats per group: value v of seed k at
    // (k / 2) * 20 + v * 2 + k % 2.
    std::vector<float> values(40);
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t v = 0; v < 10; ++v)
            values[(k / 2) * 20 + v * 2 + k % 2] = float(100 * k + v);
    std::vector<std::uint8_t> states(3 * 288);
    for (std::size_t i = 0; i < states.size(); ++i)
        states[i] = std::uint8_t(i / 288 + 1);
    buffers.gather(values.data(), states.data(), 3, 3, 2, 20);

    const std::vector<float>& records = buffers.hostPathRecords();
    for (std::uint32_t k = 0; k < 3; ++k)
    {
        const std::uint32_t thread = 3 + k;
        for (std::uint32_t v = 0; v < 10; ++v)
            EXPECT_EQ(records[pmcLayout::groupedIndex(thread, v, 30, 4)], float(100 * k + v))
                << "thread " << thread << " value " << v;
        EXPECT_EQ(records[pmcLayout::groupedIndex(thread, 10, 30, 4)], 0.0f);
        EXPECT_EQ(buffers.hostChainStates()[thread * 288 + 100], k + 1);
    }
    EXPECT_EQ(records[pmcLayout::groupedIndex(2, 0, 30, 4)], 0.0f) << "threads outside the range keep theirs";

    const std::vector<std::uint8_t> before = buffers.hostChainStates();
    buffers.reseed(8);
    const std::vector<std::uint8_t>& after = buffers.hostChainStates();
    for (std::size_t thread = 0; thread < 8; ++thread)
    {
        EXPECT_NE(std::memcmp(&before[thread * 288], &after[thread * 288], 16), 0) << "thread " << thread;
        EXPECT_EQ(std::memcmp(&before[thread * 288 + 16], &after[thread * 288 + 16], 272), 0) << "thread " << thread;
    }

    buffers.freeHostArrays();
    EXPECT_TRUE(buffers.hostPathRecords().empty());
    EXPECT_TRUE(buffers.scratch().empty());
    EXPECT_EQ(buffers.seedingGroups(), 0u);
    EXPECT_FALSE(buffers.chainStates().empty()) << "the chains stay";
}
