#include "base/ThreadStop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/TestPatience.h"

namespace threadStopTest
{
// Past the toolkit's 500 ms, after which its own stops kill a pool thread.
constexpr int reportPeriodMs = 600;

// The log lines written while a test runs, for threads that wait for one of them.
struct LogWatch
{
    static LogWatch& instance()
    {
        static LogWatch watch;
        return watch;
    }

    static void collect(const char* line)
    {
        LogWatch& watch = instance();
        {
            std::lock_guard<std::mutex> hold(watch.lock);
            watch.lines.emplace_back(line != nullptr ? line : "");
        }
        watch.arrived.notify_all();
    }

    bool has(const std::string& text)
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    void waitFor(const std::string& text)
    {
        std::unique_lock<std::mutex> hold(lock);
        arrived.wait(hold, [&] { return has(text); });
    }

    bool seen(const std::string& text)
    {
        std::lock_guard<std::mutex> hold(lock);
        return has(text);
    }

    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> lines;
};

class ThreadStopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogWatch::instance().lines.clear();
        ASSERT_TRUE(Log::addCallback(LogWatch::collect));
    }
    void TearDown() override { Log::removeCallback(LogWatch::collect); }
};

// Once run, its pool thread does not come back for its next job until the pool's stop has
// reported it missing: a thread that a loaded machine does not schedule in time.
class SlowToComeBackJob : public juce::ThreadPoolJob
{
public:
    explicit SlowToComeBackJob(std::atomic<bool>& ran) : juce::ThreadPoolJob("slow to come back"), ran(ran) {}
    ~SlowToComeBackJob() override { LogWatch::instance().waitFor("pool thread has not come to its end"); }

    JobStatus runJob() override
    {
        ran = true;
        return jobHasFinished;
    }

private:
    std::atomic<bool>& ran;
};

TEST_F(ThreadStopTest, APoolWhoseThreadIsSlowToComeBackWaitsForItInsteadOfKillingIt)
{
    std::atomic<bool> ran{false};
    auto pool = std::make_unique<juce::ThreadPool>(1);
    pool->addJob(new SlowToComeBackJob(ran), true);
    ASSERT_TRUE(testPatience::waitUntil([&] { return ran.load(); }));

    endPoolThreads(*pool, reportPeriodMs);
    EXPECT_TRUE(LogWatch::instance().seen("A pool thread has not come to its end after 600 ms; still waiting for it"));
    // A thread still running here would be killed by the pool's destructor, ending the process.
    pool.reset();
}

// Ends only once its stop has reported it late.
class SlowToEndThread : public juce::Thread
{
public:
    SlowToEndThread() : juce::Thread("slow to end") {}

    void run() override
    {
        while (!released.load())
            wait(-1);
    }

    void release()
    {
        released = true;
        notify();
    }

private:
    std::atomic<bool> released{false};
};

TEST(ThreadStop, AThreadSlowToEndIsReportedAndWaitedForInsteadOfKilled)
{
    SlowToEndThread thread;
    thread.startThread();
    std::vector<int> waits;
    stopThreadWithoutKill(thread, reportPeriodMs, [&](int waitedMs) {
        waits.push_back(waitedMs);
        thread.release();
    });
    EXPECT_FALSE(thread.isThreadRunning());
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits.front(), reportPeriodMs);
}
} // namespace threadStopTest
