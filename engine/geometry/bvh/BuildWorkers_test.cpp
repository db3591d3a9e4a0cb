#include "geometry/bvh/BuildWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/TestPatience.h"

namespace buildWorkersTest
{
// Every index of the job, counted once each.
std::vector<int> runCounted(BuildWorkers& workers, size_t count)
{
    std::vector<std::atomic<int>> runs(count);
    testPatience::finishesInTime([&] { workers.run(count, [&](size_t i) { ++runs[i]; }); });
    std::vector<int> counts;
    for (const std::atomic<int>& each : runs)
        counts.push_back(each.load());
    return counts;
}
} // namespace buildWorkersTest

using namespace buildWorkersTest;

// Threads the system refuses are left out of every job: the ones that started (or the calling
// thread, when none did) run every task once.
TEST(BuildWorkers, WorkersThatCannotStartAreLeftOutOfTheJob)
{
    struct Case
    {
        int refused;
        int started;
    };
    for (const Case c : {Case{0, 4}, Case{3, 1}, Case{4, 0}})
    {
        SCOPED_TRACE(c.refused);
        BuildWorkers::failThreadStartsForTesting(c.refused);
        std::vector<std::string> names;
        BuildWorkers workers("Test thread ", 4, names);
        BuildWorkers::failThreadStartsForTesting(0);
        EXPECT_EQ(workers.size(), c.started);
        EXPECT_EQ(runCounted(workers, 1000), std::vector<int>(1000, 1));
        EXPECT_EQ(runCounted(workers, 7), std::vector<int>(7, 1)) << "a second job runs as the first";
    }
}

// A task that throws ends the job with its exception on the calling thread once the workers have
// left it; the tasks not yet begun are left out, and the next job runs whole.
TEST(BuildWorkers, ATaskThatThrowsEndsTheJobWithItsException)
{
    std::vector<std::string> names;
    BuildWorkers workers("Test thread ", 4, names);
    ASSERT_EQ(workers.size(), 4);
    std::atomic<size_t> begun{0};
    bool thrown = false;
    testPatience::finishesInTime([&] {
        try
        {
            workers.run(100000, [&](size_t i) {
                ++begun;
                if (i == 0)
                    throw std::bad_alloc();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        }
        catch (const std::bad_alloc&)
        {
            thrown = true;
        }
    });
    EXPECT_TRUE(thrown);
    // Run whole, the job would take 25 s on four threads.
    EXPECT_LT(begun.load(), size_t(50000)) << "the tasks after the failure are not run";
    EXPECT_EQ(runCounted(workers, 500), std::vector<int>(500, 1));

    // A watcher that throws on the calling thread ends the job the same way, after the workers.
    std::atomic<bool> release{false};
    std::atomic<int> started{0}, finished{0};
    bool watcherThrew = false;
    testPatience::finishesInTime([&] {
        try
        {
            workers.run(
                4,
                [&](size_t) {
                    ++started;
                    while (!release.load())
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    ++finished;
                },
                [&] {
                    release = true;
                    throw std::runtime_error("watch");
                });
        }
        catch (const std::runtime_error&)
        {
            watcherThrew = true;
        }
    });
    EXPECT_TRUE(watcherThrew);
    EXPECT_GT(started.load(), 0);
    EXPECT_EQ(finished.load(), started.load()) << "the job ended only after its running tasks";
}
