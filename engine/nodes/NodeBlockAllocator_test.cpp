#include "nodes/NodeBlockAllocator.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace nodeBlockAllocatorTest
{
namespace
{
// A size of its own, so that no other container shares the pool.
struct alignas(16) Sample
{
    char bytes[40];
};
using SamplePool = nodeBlockPoolDetail::SizePool<sizeof(Sample), alignof(Sample)>;

// Nodes taken over several blocks are distinct, aligned, apart by at least their size; given
// back they are taken again before any new block is cut.
TEST(NodeBlockPool, NodesAreDistinctAlignedAndReused)
{
    SamplePool& pool = SamplePool::instance();
    std::vector<void*> taken;
    for (int i = 0; i < 5000; ++i)
        taken.push_back(pool.take());
    std::vector<uintptr_t> places;
    for (void* node : taken)
    {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % alignof(Sample), 0u);
        places.push_back(reinterpret_cast<uintptr_t>(node));
    }
    std::sort(places.begin(), places.end());
    for (size_t i = 1; i < places.size(); ++i)
        ASSERT_GE(places[i] - places[i - 1], sizeof(Sample));
    // Every byte of every node is the caller's.
    for (void* node : taken)
        std::fill_n(static_cast<char*>(node), sizeof(Sample), char(0x5a));

    const std::set<void*> given(taken.begin(), taken.end());
    for (void* node : taken)
        pool.give(node);
    for (size_t i = 0; i < taken.size(); ++i)
    {
        void* again = pool.take();
        EXPECT_EQ(given.count(again), 1u) << "a freed node is reused first";
        taken[i] = again;
    }
    for (void* node : taken)
        pool.give(node);
}

// Containers on several threads at once take and give nodes of one pool without losing or
// sharing any (the address and thread sanitizers report a node two containers hold).
TEST(NodeBlockPool, ContainersOnSeveralThreadsShareThePool)
{
    using Map = std::map<int, Sample, std::less<int>, NodeBlockAllocator<std::pair<const int, Sample>>>;
    std::vector<std::thread> threads;
    // One element a thread, each a word of its own (a vector of bool would share them).
    std::vector<int> intact(4, 0);
    for (size_t t = 0; t < intact.size(); ++t)
        threads.emplace_back([t, &intact] {
            bool ok = true;
            for (int round = 0; round < 20; ++round)
            {
                Map map;
                for (int i = 0; i < 500; ++i)
                    std::fill_n(map[i].bytes, sizeof(Sample::bytes), char(t + 1));
                for (int i = 0; i < 500; i += 2)
                    map.erase(i);
                for (const auto& [key, value] : map)
                    ok = ok && std::all_of(value.bytes, value.bytes + sizeof(Sample::bytes), [t](char c) { return c == char(t + 1); });
            }
            intact[t] = ok ? 1 : 0;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < intact.size(); ++t)
        EXPECT_EQ(intact[t], 1) << t;
}
} // namespace
} // namespace nodeBlockAllocatorTest
