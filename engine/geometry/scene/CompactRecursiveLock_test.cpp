#include "geometry/scene/CompactRecursiveLock.h"

#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace compactRecursiveLockTest
{
// Threads add to plain counters under locks taken twice over (as a mesh's emitter table build
// takes its lock again): a lock that let two owners in loses additions, and one that lost a
// wake-up never ends. Neighbouring locks share their sleepers' condition variables, so the
// threads also wake for each other's locks and must sleep on.
TEST(CompactRecursiveLock, LetsOneOwnerInAtATimeAndTakesItsOwnerAgain)
{
    constexpr int threads = 4, rounds = 20000, lockCount = 3;
    CompactRecursiveLock locks[lockCount];
    long counters[lockCount] = {};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r)
            {
                const int which = (r + t) % lockCount;
                const std::lock_guard<CompactRecursiveLock> outer(locks[which]);
                const long seen = counters[which];
                {
                    const std::lock_guard<CompactRecursiveLock> inner(locks[which]);
                    if (r % 64 == 0)
                        std::this_thread::yield();
                    counters[which] = seen + 1;
                }
                // Still held after the inner release.
                counters[which] += 1;
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    long total = 0;
    for (long counter : counters)
        total += counter;
    EXPECT_EQ(total, 2L * threads * rounds);
}
} // namespace compactRecursiveLockTest
