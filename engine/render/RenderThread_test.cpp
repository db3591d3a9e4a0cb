#include "render/RenderThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/TestPatience.h"
#include "render/RenderTargetTestRig.h"
#include "render/RenderThreadTestSupport.h"

namespace renderThreadResultsTest
{
using namespace renderThreadTest;

// The passes of a result request, in the order they are tonemapped.
const std::vector<RenderPassId> threePasses = {RENDER_PASS_BEAUTY, RenderPassId(1), RenderPassId(2)};

class RenderThreadResultsTest : public ::testing::Test
{
protected:
    RenderThreadResultsTest() : thread(device, target.target) {}

    void applyThreePassSnapshot(std::uint64_t level)
    {
        RenderTargetData snapshot = completeSnapshot(level);
        snapshot.setting(SettingsPart::RenderPassWipe) = part(wipePasses({threePasses[0], threePasses[1], threePasses[2]}), level);
        snapshot.asyncTonemapPasses = orderedPasses({threePasses[0], threePasses[1], threePasses[2]});
        thread.setRenderData(snapshot);
        ASSERT_TRUE(thread.applyRenderData());
        ASSERT_EQ(thread.renderStatus(), 0);
    }

    std::vector<RenderPassId> resultPasses()
    {
        std::vector<RenderPassId> passes;
        RenderResultGroup& results = thread.lockResults();
        for (std::size_t i = 0; i < results.count(); ++i)
            passes.push_back(results.at(i)->renderPassId);
        thread.unlockResults();
        return passes;
    }

    TestTarget target;
    RecordingRenderDevice device;
    ScriptedRenderThread thread;
};

TEST_F(RenderThreadResultsTest, RequestOfAnotherLevelStaysUnansweredUntilThatLevelIsApplied)
{
    applyThreePassSnapshot(1);
    thread.requestResults(1, 2);
    thread.answerResultRequest();
    EXPECT_EQ(thread.answeredRequestNumber(), 0u);
    EXPECT_TRUE(resultPasses().empty());

    thread.requestResults(2, 1);
    thread.answerResultRequest();
    EXPECT_EQ(thread.answeredRequestNumber(), 2u);
    EXPECT_EQ(resultPasses(), threePasses);
    RenderResultGroup& results = thread.lockResults();
    EXPECT_EQ(results.at(0)->changeLevel, 1u);
    EXPECT_EQ(results.at(0)->regionSamples, 0.0f) << "the whole film";
    thread.unlockResults();

    // Answered once: the same request again tonemaps nothing.
    const int tonemaps = thread.toneMapCalls.load();
    thread.answerResultRequest();
    EXPECT_EQ(thread.toneMapCalls.load(), tonemaps);
}

TEST_F(RenderThreadResultsTest, TonemapFailureKeepsTheEarlierPassesAndAnswersTheRequest)
{
    applyThreePassSnapshot(1);
    thread.failingToneMap = 1;
    thread.requestResults(1, 1);
    thread.answerResultRequest();
    EXPECT_EQ(resultPasses(), std::vector<RenderPassId>{RENDER_PASS_BEAUTY});
    EXPECT_EQ(thread.renderStatus(), 4);
    EXPECT_EQ(thread.answeredRequestNumber(), 1u);
}

TEST_F(RenderThreadResultsTest, ThreadWithoutDataAnswersAnyLevelWithoutImages)
{
    thread.requestResults(3, 77);
    thread.answerResultRequest();
    EXPECT_EQ(thread.answeredRequestNumber(), 3u);
    EXPECT_TRUE(resultPasses().empty());
    EXPECT_EQ(thread.toneMapCalls.load(), 0);
}
} // namespace renderThreadResultsTest

namespace renderThreadLoopTest
{
using namespace renderThreadTest;

// Polls until the condition holds; false once the tests' patience is spent.
template <typename Condition>
bool eventually(Condition condition)
{
    return testPatience::waitUntil(condition);
}

TEST(RenderThreadLoop, AppliesAHandedOverSnapshotAndAnswersTheRequestOfItsLevel)
{
    TestTarget target;
    RecordingRenderDevice device;
    ScriptedRenderThread thread(device, target.target);
    thread.startThread();
    thread.setRenderData(completeSnapshot(1));
    thread.requestResults(1, 1);
    ASSERT_TRUE(eventually([&] { return thread.answeredRequestNumber() == 1; }));
    RenderResultGroup& results = thread.lockResults();
    ASSERT_EQ(results.count(), 1u);
    EXPECT_EQ(results.at(0)->changeLevel, 1u);
    thread.unlockResults();
    EXPECT_EQ(thread.renderStatus(), 0);
    EXPECT_EQ(thread.appliedChangeLevel(), 1u);
}

TEST(RenderThreadLoop, ThreadWhoseDeviceCannotBindEndsWithoutTouchingTheDeviceAgain)
{
    TestTarget target;
    RecordingRenderDevice device;
    device.failOn("bind");
    ScriptedRenderThread thread(device, target.target);
    thread.startThread();
    ASSERT_TRUE(thread.waitForThreadToExit(testPatience::milliseconds));
    EXPECT_EQ(thread.renderStatus(), 7);
    EXPECT_EQ(device.calls(), std::vector<std::string>{"bind"});
    EXPECT_EQ(target.target.renderThreadCount(), 0u);
}

TEST(RenderThreadLoop, StoppingEndsTheIdleWaitAndUnbindsTheDevice)
{
    TestTarget target;
    RecordingRenderDevice device;
    {
        ScriptedRenderThread thread(device, target.target);
        thread.startThread();
        ASSERT_TRUE(eventually([&] { return !device.calls().empty(); }));
        thread.signalThreadShouldExit();
        thread.notify();
        ASSERT_TRUE(thread.waitForThreadToExit(testPatience::milliseconds));
    }
    EXPECT_EQ(device.calls().back(), "unbind");
}
} // namespace renderThreadLoopTest

namespace renderThreadOnTargetTest
{
using renderThreadLoopTest::eventually;
using renderThreadTest::RecordingRenderDevice;
using renderThreadTest::ScriptedRenderThread;

class RenderThreadOnTarget : public renderTargetTest::RenderTargetTest
{
protected:
    juce::ScopedJuceInitialiser_GUI toolkit;
    RecordingRenderDevice device;
    std::unique_ptr<ScriptedRenderThread> thread;

    void TearDown() override
    {
        // The thread leaves the target before the target goes.
        thread.reset();
        RenderTargetTest::TearDown();
    }
};

TEST_F(RenderThreadOnTarget, RegistersRendersTheCommittedSnapshotAndLeaves)
{
    setValue(settingsNodeAt(P_RESOLUTION), {64, 48});
    target->setRenderTargetNode(renderTargetNode);
    thread = std::make_unique<ScriptedRenderThread>(device, *target);
    thread->startThread();
    ASSERT_TRUE(eventually([&] { return target->totalSamplesDoneCount() >= 1.0f; }));
    EXPECT_EQ(target->renderThreadCount(), 1u);
    EXPECT_EQ(thread->appliedChangeLevel(), target->committedLevel());
    EXPECT_EQ(thread->renderStatus(), 0);
    const std::vector<std::string> calls = device.calls();
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.rfind("film 64x48 ", 0) == 0; }));

    thread.reset();
    EXPECT_EQ(target->renderThreadCount(), 0u);
    EXPECT_EQ(device.calls().back(), "unbind");
}

// A step that throws (memory the render could not get) fails the device's render with its line;
// the thread stays on the target and keeps answering, where it used to end without a word while
// the target waited for it for good. A restart's snapshot makes it render again.
TEST_F(RenderThreadOnTarget, AStepThatThrowsFailsTheDevicesRenderAndTheThreadStays)
{
    NodesTestLog log;
    setValue(settingsNodeAt(P_RESOLUTION), {64, 48});
    target->setRenderTargetNode(renderTargetNode);
    thread = std::make_unique<ScriptedRenderThread>(device, *target);
    thread->throwingRenders = 1;
    thread->startThread();
    ASSERT_TRUE(eventually([&] { return target->renderFailureStands(); }));
    EXPECT_NE(thread->renderStatus(), 0);
    EXPECT_TRUE(thread->isThreadRunning());
    EXPECT_EQ(target->renderThreadCount(), 1u);
    EXPECT_TRUE(NodesTestLog::contains("test render thread: out of memory while rendering"));

    target->restart();
    ASSERT_TRUE(eventually([&] { return thread->renderStatus() == 0 && target->totalSamplesDoneCount() >= 1.0f; }));
    const std::vector<std::string>& lines = NodesTestLog::lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("out of memory while rendering") != std::string::npos; }),
              1)
        << "one line for one failure";
}
} // namespace renderThreadOnTargetTest
