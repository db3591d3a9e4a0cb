/*
 * Ends threads and thread pools by asking and then waiting as long as it takes, with a report
 * after each period, and never by force. For a pool, the running jobs are stopped first, then each
 * pool thread gets one job that tells it to exit, and the pool is deleted only after those threads
 * have ended.
 */
#include "base/ThreadStop.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "base/Log.h"

namespace threadStopDetail
{
void waitUntilEnded(const juce::Thread& thread, int reportPeriodMs, const threadStop::OverrunReport& report)
{
    // At least 1 ms, since JUCE takes a negative timeout as waiting forever and 0 would make the
    // loop spin.
    const int period = std::max(1, reportPeriodMs);
    for (int waited = period; !thread.waitForThreadToExit(period); waited += period)
    {
        if (report)
            report(waited);
        else
            Log::info("Thread \"%s\" has not ended after %d ms; still waiting for it",
                         thread.getThreadName().toRawUTF8(), waited);
    }
}

// Holds every arriving thread until the expected number has arrived.
class Gate
{
public:
    explicit Gate(int expected) : expected(expected) {}

    void arriveAndWait()
    {
        std::unique_lock<std::mutex> hold(lock);
        // The last arrival wakes the others. The count is never reset, so a gate serves one
        // gathering only.
        if (++arrived >= expected)
            allArrived.notify_all();
        else
            allArrived.wait(hold, [this] { return arrived >= expected; });
    }

private:
    std::mutex lock;
    std::condition_variable allArrived;
    int expected;
    int arrived = 0;
};

// Makes the pool thread that runs it end after it: a pool thread checks for its exit after
// every job. Each thread waits in the gate until every thread has taken one of these jobs, so
// no thread takes two.
class EndThreadJob : public juce::ThreadPoolJob
{
public:
    explicit EndThreadJob(Gate& threadsGate) : juce::ThreadPoolJob("end pool thread"), gate(threadsGate) {}

    JobStatus runJob() override
    {
        juce::Thread* current = juce::Thread::getCurrentThread();
        current->signalThreadShouldExit();
        // Stored before the job can finish, so endPoolThreads finds a valid pointer once its wait
        // for the job is over.
        thread.store(current);
        gate.arriveAndWait();
        return jobHasFinished;
    }

    std::atomic<juce::Thread*> thread{nullptr};

private:
    Gate& gate;
};
} // namespace threadStopDetail

using namespace threadStopDetail;

void stopThreadWithoutKill(juce::Thread& thread, int reportPeriodMs, const threadStop::OverrunReport& report)
{
    thread.signalThreadShouldExit();
    // Wakes a thread sleeping in wait(); the exit flag must be set first, or the thread could
    // look, find nothing and sleep again.
    thread.notify();
    waitUntilEnded(thread, reportPeriodMs, report);
}

void endPoolThreads(juce::ThreadPool& pool, int reportPeriodMs)
{
    const int period = std::max(1, reportPeriodMs);
    // Pool threads must be free of other work before the end jobs are queued, or the gate would
    // not fill. For the same reason no one may add jobs meanwhile, and a job of this pool must not
    // call this function, as it would wait for itself.
    for (int waited = period; !pool.removeAllJobs(true, period); waited += period)
        Log::info("Pool jobs are still running %d ms after their stop; still waiting for them", waited);

    const int threadCount = pool.getNumThreads();
    Gate gate(threadCount);
    std::vector<std::unique_ptr<EndThreadJob>> endJobs;
    for (int i = 0; i < threadCount; ++i)
    {
        endJobs.push_back(std::make_unique<EndThreadJob>(gate));
        // The pool must not delete the job (false), because endJobs owns it and its thread pointer
        // is read after it has finished.
        pool.addJob(endJobs.back().get(), false);
    }
    for (const std::unique_ptr<EndThreadJob>& job : endJobs)
    {
        for (int waited = period; !pool.waitForJobToFinish(job.get(), period); waited += period)
            Log::info("A pool thread has not come to its end after %d ms; still waiting for it", waited);
        // A finished job does not mean an ended thread: the thread still has to leave its loop.
        waitUntilEnded(*job->thread.load(), period, {});
    }
}

void PoolThreadsEnder::operator()(juce::ThreadPool* pool) const
{
    if (pool == nullptr)
        return;
    endPoolThreads(*pool);
    delete pool;
}

JoiningThreadPool makeJoiningThreadPool(int threadCount)
{
    return JoiningThreadPool(new juce::ThreadPool(std::max(1, threadCount)));
}

std::shared_ptr<juce::ThreadPool> makeSharedJoiningThreadPool(int threadCount)
{
    return std::shared_ptr<juce::ThreadPool>(makeJoiningThreadPool(threadCount));
}
