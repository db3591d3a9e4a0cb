/*
 * Runs a job that marks itself failed, to show that runInCurrentThread reports only that run()
 * came back, and from which thread run() was called.
 */
#include "base/ThreadWithStatus.h"

#include <gtest/gtest.h>

namespace threadWithStatusTestDetail {

class FailingJob : public ThreadWithStatus
{
public:
    FailingJob() : ThreadWithStatus("Failing Job") {}
    void run() override
    {
        runThread = juce::Thread::getCurrentThreadId();
        setStatus("working", -1);
        succeeded = false;
        clearStatus();
    }
    juce::Thread::ThreadID runThread = nullptr;
    // Starts true, so reading false afterwards proves that run() got as far as its result.
    bool succeeded = true;
};

} // namespace threadWithStatusTestDetail

TEST(ThreadWithStatus, RunsInTheCallingThreadAndReportsReturnNotSuccess)
{
    threadWithStatusTestDetail::FailingJob job;
    EXPECT_EQ(job.getThreadName(), "Failing Job");
    EXPECT_TRUE(job.runInCurrentThread());
    EXPECT_FALSE(job.succeeded);
    EXPECT_EQ(job.runThread, juce::Thread::getCurrentThreadId());
    // run() was entered as an ordinary call, so the toolkit thread never started.
    EXPECT_FALSE(job.isThreadRunning());

    CancelableTask& task = job;
    EXPECT_TRUE(task.isCancelable());
    task.cancel(); // the base's cancel has no effect
}
