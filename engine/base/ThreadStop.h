#pragma once
// Stopping threads without ever killing them. The toolkit's stopThread(timeout) kills a thread
// that has not ended in time, and so does a ThreadPool's destructor after 500 ms; the kill
// unwinds the thread through the toolkit's catch-all, which aborts the whole process. A thread
// that was merely not scheduled in time (every core busy) is no reason to end the process, so
// these stops wait until the thread has ended, reporting each period it keeps them waiting.

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace threadStop
{
// How long a stop waits before it reports a thread that has not ended, and again after each
// further such period.
constexpr int defaultReportPeriodMs = 5000;

// Hears each report period that passes with the thread still running, with the milliseconds
// waited so far. Without one, a line naming the thread is logged.
using OverrunReport = std::function<void(int waitedMs)>;
} // namespace threadStop

// Asks the thread to exit, wakes it and waits until it has ended.
void stopThreadWithoutKill(juce::Thread& thread, int reportPeriodMs = threadStop::defaultReportPeriodMs,
                           const threadStop::OverrunReport& report = {});

// Waits for the pool's running jobs (asked to stop) and drops its queued ones, then has each of
// its threads end itself and waits for that, so the pool's destructor finds no thread to kill.
// Jobs added to the pool afterwards never run. Not to be called from one of the pool's threads.
// Each report period a job or thread keeps it waiting is logged.
void endPoolThreads(juce::ThreadPool& pool, int reportPeriodMs = threadStop::defaultReportPeriodMs);

// Deletes a pool after ending its threads.
struct PoolThreadsEnder
{
    void operator()(juce::ThreadPool* pool) const;
};

// A toolkit pool whose deletion waits for its threads instead of killing them.
using JoiningThreadPool = std::unique_ptr<juce::ThreadPool, PoolThreadsEnder>;

JoiningThreadPool makeJoiningThreadPool(int threadCount);
// For a pool several owners share: the last one to let go ends its threads.
std::shared_ptr<juce::ThreadPool> makeSharedJoiningThreadPool(int threadCount);
