/*
 * Drives a render target directly, by timer ticks, progress reports and failure notices, and
 * checks the poll intervals and what registered consumers hear. Most consumer tests count calls in
 * CountingConsumer objects local to the test. The fixture's target outlives those locals unless it
 * is reset, so each such test either destroys the target or removes its consumers before it ends.
 */
#include "render/RenderRequestTestSupport.h"

#include <gmock/gmock.h>

namespace renderRequestTest
{
using ::testing::ElementsAreArray;

class TargetConsumers : public TargetRequests
{
};

// A message manager made before the target and gone after it. The target's compiler thread asks
// for the message lock whenever a message manager exists; one that went while the thread asked
// took the message queue's socket away under the thread's write (a broken pipe ended the process).
struct MessageManagerBeforeTheTarget
{
    juce::ScopedJuceInitialiser_GUI gui;
};

// The base order matters: bases are constructed from left to right and destroyed in reverse, which
// puts the message manager's lifetime around that of the target.
class TargetPollTimer : public MessageManagerBeforeTheTarget, public TargetRequests
{
};

// The intervals after 50 ms as a render's polls space out: each 9/8 of the one before (integer
// division) until 9 x d would pass 39999, then 5000 ms for good.
const std::vector<std::int32_t> pollIntervalsAfterFifty = {
    56,   63,   70,   78,   87,   97,   109,  122,  137,  154,  173,  194,  218,  245,
    275,  309,  347,  390,  438,  492,  553,  622,  699,  786,  884,  994,  1118, 1257,
    1414, 1590, 1788, 2011, 2262, 2544, 2862, 3219, 3621, 4073, 4582, 5000, 5000, 5000};

TEST(RenderTargetPolling, IntervalsGrowByNineEighthsToFiveSeconds)
{
    std::vector<std::int32_t> intervals;
    // The starting 50 is not recorded, so the first value compared is 56.
    for (std::int32_t interval = 50; intervals.size() < pollIntervalsAfterFifty.size();)
    {
        interval = RenderTarget::nextPollInterval(interval);
        intervals.push_back(interval);
    }
    EXPECT_THAT(intervals, ElementsAreArray(pollIntervalsAfterFifty));
}

TEST(RenderTargetPolling, IntervalStaysBetweenFiftyAndFiveThousand)
{
    // Covers values below the minimum, which give 50, both sides of the switch to the last
    // interval (4444 still gives 4999, 4999 gives 5000), and 1 << 30, where nine times the value
    // no longer fits in 32 bits.
    for (std::int32_t interval : {-7, 0, 1, 49, 50, 4444, 4999, 5000, 5001, 1 << 30})
    {
        const std::int32_t next = RenderTarget::nextPollInterval(interval);
        EXPECT_GE(next, 50) << interval;
        EXPECT_LE(next, 5000) << interval;
    }
}

TEST_F(TargetPollTimer, StepsThroughTheIntervalsWithoutRenderTargetNode)
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    // The interval before the first tick, from which the expected list is computed.
    ASSERT_EQ(target->pollInterval(), 50);
    std::vector<std::int32_t> intervals;
    for (std::size_t tick = 0; tick < pollIntervalsAfterFifty.size(); ++tick)
    {
        // Ticks are made by hand, so the test does not wait out the real intervals, which add up
        // to many seconds.
        target->timerCallback();
        intervals.push_back(target->pollInterval());
    }
    target->stopTimer();
    EXPECT_THAT(intervals, ElementsAreArray(pollIntervalsAfterFifty));
    EXPECT_EQ(target->resultRequestNumber(), 0u) << "nothing renders: no result request";
}

TEST_F(TargetConsumers, ConsumerRegisteredTwiceHearsEachCallOnce)
{
    CountingConsumer twice, once;
    target->addRenderingConsumer(&twice);
    target->addRenderingConsumer(&once);
    target->addRenderingConsumer(&twice);
    // Called from the test's own thread and not from a render thread, so the failure is recorded
    // in the single failureReported flag.
    target->notifyRenderFailure();
    EXPECT_EQ(twice.failures, 1);
    EXPECT_EQ(once.failures, 1);

    // Destroying the target must detach each consumer once, including the one that was registered
    // twice.
    target.reset();
    EXPECT_EQ(twice.detached, 1);
    EXPECT_EQ(once.detached, 1);
}

TEST_F(TargetConsumers, RemovedConsumerHearsNothing)
{
    CountingConsumer kept, removed;
    target->addRenderingConsumer(&removed);
    target->addRenderingConsumer(&kept);
    target->removeRenderingConsumer(&removed);
    target->notifyRenderFailure();
    target.reset();
    EXPECT_EQ(removed.failures, 0);
    // A removed consumer is not told of the target's end either.
    EXPECT_EQ(removed.detached, 0);
    EXPECT_EQ(kept.failures, 1);
    EXPECT_EQ(kept.detached, 1);
}

// A consumer that leaves while it is told: the others are still told, it is not told again.
struct LeavingConsumer : CountingConsumer
{
    RenderTarget* target = nullptr;
    RenderingConsumer* alsoRemove = nullptr;
    void onRenderFailure() override
    {
        // Counts first, so the call is seen by the test even though the consumer then leaves.
        CountingConsumer::onRenderFailure();
        // Runs inside notifyConsumers on the same thread and relies on consumerMutex being
        // recursive.
        target->removeRenderingConsumer(this);
        if (alsoRemove != nullptr)
            target->removeRenderingConsumer(alsoRemove);
    }
};

TEST_F(TargetConsumers, ConsumerRemovedDuringACallIsNotCalledAfterwards)
{
    LeavingConsumer leaving;
    CountingConsumer removedByOther, staying;
    leaving.target = target.get();
    leaving.alsoRemove = &removedByOther;
    target->addRenderingConsumer(&leaving);
    // Registered after the leaving consumer, so it is removed before its turn comes. It is still
    // in the copy being walked, and only the check against the live list keeps it from being
    // called.
    target->addRenderingConsumer(&removedByOther);
    target->addRenderingConsumer(&staying);
    target->notifyRenderFailure();
    EXPECT_EQ(leaving.failures, 1);
    EXPECT_EQ(removedByOther.failures, 0);
    EXPECT_EQ(staying.failures, 1);
    target.reset();
    EXPECT_EQ(staying.detached, 1);
}

TEST_F(TargetConsumers, FailureIsHeardOncePerFailure)
{
    CountingConsumer consumer;
    target->addRenderingConsumer(&consumer);
    IdleRenderThread& thread = addThread();

    for (int report = 0; report < 3; ++report)
        target->reportProgress(&thread, false, 0, 0.0f);
    EXPECT_EQ(consumer.failures, 1) << "three failing reports of one failure";

    // The good report ends the failure. Of the two bad ones after it only the first is news, which
    // takes the count from 1 to 2.
    target->reportProgress(&thread, true, 0, 0.0f);
    target->reportProgress(&thread, false, 0, 0.0f);
    target->reportProgress(&thread, false, 0, 0.0f);
    EXPECT_EQ(consumer.failures, 2) << "a failure after a good report is a new one";
    target->removeRenderingConsumer(&consumer);
}

TEST_F(TargetConsumers, AConsumerThatComesWhileAFailureStandsHearsItOnce)
{
    IdleRenderThread& thread = addThread();
    CountingConsumer early;
    target->addRenderingConsumer(&early);
    target->reportProgress(&thread, false, 0, 0.0f);

    // The failure was told before this consumer came; the thread's later reports are not news.
    CountingConsumer late;
    // Registration itself tells the standing failure, which is the one call this consumer gets.
    // The early one was told when the failure happened.
    target->addRenderingConsumer(&late);
    target->reportProgress(&thread, false, 0, 0.0f);
    EXPECT_EQ(early.failures, 1);
    EXPECT_EQ(late.failures, 1);

    target->reportProgress(&thread, true, 0, 0.0f);
    CountingConsumer afterRecovery;
    target->addRenderingConsumer(&afterRecovery);
    EXPECT_EQ(afterRecovery.failures, 0) << "the thread renders again: nothing stands";
    // The consumers are locals and the target lives on in the fixture, so none may stay
    // registered.
    for (RenderingConsumer* consumer : std::initializer_list<RenderingConsumer*>{&early, &late, &afterRecovery})
        target->removeRenderingConsumer(consumer);
}

TEST_F(TargetConsumers, FailureOfOneThreadIsHeardOnceWhileAnotherReportsWell)
{
    CountingConsumer consumer;
    target->addRenderingConsumer(&consumer);
    // notifyRenderFailure looks at the thread it runs on, not at the one named in the report. The
    // reports therefore go through runScript instead of being made directly as in the tests above.
    ScriptedRenderThread failing(device, *target), rendering(device, *target);
    target->addRenderThread(&failing);
    target->addRenderThread(&rendering);
    const auto reports = [this](RenderThread& thread, bool ok, int count) {
        return [this, &thread, ok, count] {
            for (int report = 0; report < count; ++report)
                target->reportProgress(&thread, ok, 0, 0.0f);
        };
    };
    failing.runScript(reports(failing, false, 3));
    rendering.runScript(reports(rendering, true, 1));
    // The other thread's good report in between must not end this failure, so the count stays at 1
    // after five bad reports.
    failing.runScript(reports(failing, false, 2));
    EXPECT_EQ(consumer.failures, 1);

    // A thread that leaves ends its failure: failing again after it came back is news.
    target->removeRenderThread(&failing);
    target->addRenderThread(&failing);
    failing.runScript(reports(failing, false, 1));
    EXPECT_EQ(consumer.failures, 2);
    // Both threads are locals too and must leave the target before they are destroyed.
    target->removeRenderThread(&failing);
    target->removeRenderThread(&rendering);
    target->removeRenderingConsumer(&consumer);
}

TEST_F(TargetConsumers, RenderImageChangeLevelIsZeroWithoutImages)
{
    EXPECT_EQ(target->renderImageChangeLevel(), 0u);
    // An empty group can still be locked and read, and the lock is given back on the same thread.
    RenderResultGroup& results = target->lockRenderResults();
    EXPECT_TRUE(results.empty());
    target->unlockRenderResults();
}

} // namespace renderRequestTest
