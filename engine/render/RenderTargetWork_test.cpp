#include "render/RenderTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/TestPatience.h"
#include "render/RenderTargetTestRig.h"
#include "render/RenderThread.h"
#include "render/RenderThreadTestSupport.h"
#include "base/TestPatience.h"

namespace renderTargetTest
{

using renderThreadTest::ScriptedRenderThread;

// Binds the recording device and applies the waiting snapshot, as the thread's loop would.
bool apply(ScriptedRenderThread& thread)
{
    return thread.initializeDevice() == RenderThread::STATUS_OK && thread.applyRenderData();
}

class RenderTargetWork : public RenderTargetTest
{
protected:
    juce::ScopedJuceInitialiser_GUI toolkit;
    renderThreadTest::RecordingRenderDevice device;
    std::vector<std::unique_ptr<ScriptedRenderThread>> threads;

    void TearDown() override
    {
        for (const auto& thread : threads)
            target->removeRenderThread(thread.get());
        target.reset();
        threads.clear();
        RenderTargetTest::TearDown();
    }

    ScriptedRenderThread& addThread()
    {
        threads.push_back(std::make_unique<ScriptedRenderThread>(device, *target));
        target->addRenderThread(threads.back().get());
        return *threads.back();
    }

    void startWithResolution(int width, int height)
    {
        setValue(settingsNodeAt(P_RESOLUTION), {width, height});
        target->setRenderTargetNode(renderTargetNode);
    }

    // A thread rendering a 64 x 48 film at a quarter of its resolution.
    ScriptedRenderThread& startSubsampled()
    {
        setProjectOption(A_SUBSAMPLING, 4);
        startWithResolution(64, 48);
        ScriptedRenderThread& thread = addThread();
        EXPECT_TRUE(apply(thread));
        EXPECT_EQ(thread.view().subsamplingMode, 4u);
        return thread;
    }

    RenderWorkRequest work(ScriptedRenderThread& thread)
    {
        RenderWorkRequest request;
        target->nextWork(&thread, request);
        return request;
    }

    // The loop's steps after applying: render, answer the request, report.
    void renderAndAnswer(ScriptedRenderThread& thread)
    {
        thread.renderWork();
        thread.answerResultRequest();
        target->reportProgress(&thread, true, std::int32_t(thread.answeredRequestNumber()), thread.totalSamples());
    }

    // One thread that rendered the minimum display samples, blended into the first image.
    ScriptedRenderThread& startWithAnImage()
    {
        startWithResolution(64, 48);
        ScriptedRenderThread& first = addThread();
        EXPECT_TRUE(apply(first));
        renderAndAnswer(first);
        EXPECT_TRUE(testPatience::waitUntil([&] { return target->renderImageChangeLevel() == target->committedLevel(); }))
            << "the first image";
        return first;
    }
};

TEST_F(RenderTargetWork, TheFirstThreadGetsACommitOfEverything)
{
    startWithResolution(64, 48);
    EXPECT_EQ(target->committedLevel(), 0u) << "no thread, nothing committed";
    ScriptedRenderThread& thread = addThread();
    EXPECT_EQ(target->committedLevel(), target->currentChangeLevel());
    EXPECT_EQ(target->renderRestartedChangeLevel(), target->currentChangeLevel());
    ASSERT_TRUE(apply(thread));
    EXPECT_EQ(thread.appliedChangeLevel(), target->committedLevel());
}

// A failing report ends the wait for results, so each edit below is committed at once.
TEST_F(RenderTargetWork, CommitsRestartForSceneEditsAndAskForResultsOtherwise)
{
    struct Case
    {
        std::string name;
        std::function<void()> edit;
        bool restarts;
    };
    const Case cases[] = {
        {"imager exposure", [&] { settingsNodeAt(P_IMAGER)->pin(P_EXPOSURE).writeFloat(2.5f, editMode); }, false},
        {"camera position",
         [&] { settingsNodeAt(P_CAMERA)->pin(P_POSITION).writeFloat3({1.0f, 2.0f, 3.0f}, editMode); }, true},
        {"restart", [&] { target->restart(); }, true},
        {"clay mode", [&] { setProjectOption(A_CLAY_MODE, 1); }, true},
    };
    startWithResolution(64, 48);
    ScriptedRenderThread& thread = addThread();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        target->reportProgress(&thread, false, 0, 0.0f);
        const std::uint64_t restarted = target->renderRestartedChangeLevel();
        const std::uint32_t requests = target->resultRequestNumber();
        c.edit();
        flush();
        EXPECT_EQ(target->committedLevel(), target->currentChangeLevel());
        EXPECT_EQ(thread.pendingState(), c.restarts ? 2 : 1);
        EXPECT_EQ(target->renderRestartedChangeLevel(), c.restarts ? target->currentChangeLevel() : restarted);
        // Only a snapshot that keeps the samples asks for results at once.
        EXPECT_EQ(target->resultRequestNumber(), c.restarts ? requests : requests + 1);
    }
}

TEST_F(RenderTargetWork, EditsWhileResultsAreAwaitedWaitForTheNextCommit)
{
    startWithResolution(64, 48);
    addThread();
    const std::uint64_t committed = target->committedLevel();
    settingsNodeAt(P_IMAGER)->pin(P_EXPOSURE).writeFloat(2.5f, editMode);
    flush();
    EXPECT_EQ(target->currentChangeLevel(), committed + 1);
    EXPECT_EQ(target->committedLevel(), committed);
}

TEST_F(RenderTargetWork, ThreadsGetPassesOnlyForTheCommittedLevel)
{
    startWithResolution(64, 48);
    ScriptedRenderThread& thread = addThread();
    EXPECT_EQ(work(thread).passCount, 0u) << "the snapshot is not applied yet";
    ASSERT_TRUE(apply(thread));
    const RenderWorkRequest request = work(thread);
    EXPECT_EQ(request.passCount, 1u);
    EXPECT_EQ(request.sampleRows.size(), RenderWorkRequest::wordsPerPass);
    EXPECT_EQ(request.areaFraction, 1.0);
    EXPECT_EQ(request.item.windowMax[0], 63u);
    EXPECT_EQ(request.item.windowMax[1], 47u);
    EXPECT_FLOAT_EQ(target->totalSamplesGivenCount(), 1.0f);
    EXPECT_EQ(target->resultRequestNumber(), 1u) << "the minimum display samples are handed out";
    // Until the minimum display samples are done, no more is handed out.
    EXPECT_EQ(work(thread).passCount, 0u);
    target->reportProgress(&thread, true, 1, 1.0f);
    EXPECT_FLOAT_EQ(target->totalSamplesDoneCount(), 1.0f);
    EXPECT_FLOAT_EQ(target->totalSamplesGivenCount(), 1.0f);
}

TEST_F(RenderTargetWork, ThePmcKernelGetsPassesWithoutSampleRows)
{
    Node* pmc = create(NT_KERN_PMC);
    ASSERT_NE(pmc, nullptr);
    renderTargetNode->pin(P_KERNEL).connectTo(pmc, editMode);
    startWithResolution(64, 48);
    ScriptedRenderThread& thread = addThread();
    ASSERT_TRUE(apply(thread));
    const RenderWorkRequest request = work(thread);
    EXPECT_EQ(request.passCount, 1u);
    EXPECT_TRUE(request.sampleRows.empty());
}

TEST_F(RenderTargetWork, ALateThreadGetsACompleteSnapshotWithoutSubsampling)
{
    ScriptedRenderThread& first = startSubsampled();
    const std::uint64_t committed = target->committedLevel();
    ScriptedRenderThread& late = addThread();
    ASSERT_TRUE(apply(late));
    EXPECT_EQ(late.view().subsamplingMode, 1u);
    EXPECT_EQ(late.appliedChangeLevel(), committed);
    EXPECT_EQ(first.view().subsamplingMode, 4u) << "the others keep theirs";
    EXPECT_EQ(target->renderThreadCount(), 2u);
}

// A thread that comes while the render runs, and applies what it got only after an edit made while
// paused, applies the edit's level: it answers the result requests the target then waits for, and
// the render goes on once continued (with the level it came at, it would answer none of them).
TEST_F(RenderTargetWork, AThreadThatAppliesOnlyAfterAPausedEditAppliesTheEditsLevel)
{
    startWithResolution(64, 48);
    ScriptedRenderThread& first = addThread();
    ASSERT_TRUE(apply(first));
    ScriptedRenderThread& late = addThread();
    const std::uint64_t cameLevel = target->committedLevel();
    target->pause();
    // No result of the first thread is awaited: the edit is committed at once.
    target->reportProgress(&first, false, 0, 0.0f);
    settingsNodeAt(P_IMAGER)->pin(P_EXPOSURE).writeFloat(2.5f, editMode);
    flush();
    ASSERT_GT(target->committedLevel(), cameLevel);
    ASSERT_TRUE(apply(late));
    EXPECT_EQ(late.appliedChangeLevel(), target->committedLevel());
    EXPECT_TRUE(late.hasCompleteData());
    EXPECT_EQ(first.pendingState(), 1) << "the thread that renders gets only the paused edit";
}

// Edits that wait for the results of a commit are not the newcomer's: it starts from what the
// others render, at the committed level, answers the result request with them, and the blend
// that follows lets the edits through.
TEST_F(RenderTargetWork, ALateThreadWhileAnEditWaitsForResultsRendersTheCommittedLevel)
{
    ScriptedRenderThread& first = startWithAnImage();
    settingsNodeAt(P_IMAGER)->pin(P_EXPOSURE).writeFloat(2.5f, editMode);
    flush();
    const std::uint64_t committed = target->committedLevel();
    ASSERT_EQ(committed, target->currentChangeLevel()) << "an edit that keeps the samples, committed at once";
    settingsNodeAt(P_CAMERA)->pin(P_POSITION).writeFloat3({1.0f, 2.0f, 3.0f}, editMode);
    flush();
    ASSERT_EQ(target->committedLevel(), committed) << "the camera waits for the results";

    ScriptedRenderThread& late = addThread();
    ASSERT_TRUE(apply(late));
    EXPECT_EQ(late.appliedChangeLevel(), committed);
    ASSERT_TRUE(first.applyRenderData());
    renderAndAnswer(first);
    renderAndAnswer(late);
    EXPECT_TRUE(testPatience::waitUntil([&] { return target->committedLevel() == target->currentChangeLevel(); }))
        << "the camera edit is still not committed";
}

// A paused commit updates what each thread has; one whose complete snapshot still waits to be
// applied gets the paused parts too, or it would stay a level behind the result requests.
TEST_F(RenderTargetWork, APausedCommitReachesAThreadThatHasNotAppliedItsSnapshotYet)
{
    ScriptedRenderThread& first = startWithAnImage();
    ScriptedRenderThread& late = addThread();
    target->pause();
    settingsNodeAt(P_IMAGER)->pin(P_EXPOSURE).writeFloat(2.5f, editMode);
    flush();
    ASSERT_EQ(target->committedLevel(), target->currentChangeLevel()) << "committed while paused";
    ASSERT_TRUE(apply(late));
    EXPECT_EQ(late.appliedChangeLevel(), target->committedLevel());
    EXPECT_EQ(late.appliedData().setting(SettingsPart::Imager).level, target->committedLevel()) << "the paused edit";
    ASSERT_TRUE(first.applyRenderData());
    renderAndAnswer(first);
    renderAndAnswer(late);
    EXPECT_TRUE(testPatience::waitUntil([&] { return target->renderImageChangeLevel() == target->committedLevel(); }))
        << "no image of the paused commit";
    target->continueRendering();
}

TEST_F(RenderTargetWork, PauseKeepsTheLevelAndContinueWithoutChangesCommitsNothing)
{
    startWithResolution(64, 48);
    ScriptedRenderThread& thread = addThread();
    ASSERT_TRUE(apply(thread));
    const std::uint64_t level = target->currentChangeLevel();
    const std::uint32_t requests = target->resultRequestNumber();
    target->pause();
    EXPECT_TRUE(target->isPaused());
    EXPECT_EQ(target->resultRequestNumber(), requests + 1) << "the last state is asked for once more";
    EXPECT_EQ(work(thread).passCount, 1u) << "the minimum display samples are still awaited";
    target->continueRendering();
    EXPECT_FALSE(target->isPaused());
    EXPECT_EQ(target->currentChangeLevel(), level);
    EXPECT_EQ(target->pollInterval(), 50);
}

TEST_F(RenderTargetWork, ALeavingLastThreadMakesTheNextOneStartAfresh)
{
    startWithResolution(64, 48);
    ScriptedRenderThread& first = addThread();
    target->removeRenderThread(&first);
    EXPECT_EQ(target->committedLevel(), 0u);
    ScriptedRenderThread& second = addThread();
    EXPECT_EQ(target->committedLevel(), target->currentChangeLevel());
    ASSERT_TRUE(apply(second));
    EXPECT_EQ(work(second).passCount, 1u);
}

TEST_F(RenderTargetWork, LeavingSubsamplingRestartsAtFullResolution)
{
    ScriptedRenderThread& thread = startSubsampled();
    ASSERT_EQ(work(thread).passCount, 1u);
    target->reportProgress(&thread, true, 1, 1.0f);
    target->leaveSubsampling();
    EXPECT_EQ(thread.pendingState(), 2) << "the full resolution starts over";
    EXPECT_FLOAT_EQ(target->totalSamplesGivenCount(), 0.0f);
    EXPECT_FLOAT_EQ(target->totalSamplesDoneCount(), 0.0f);
    ASSERT_TRUE(thread.applyRenderData());
    EXPECT_EQ(thread.view().subsamplingMode, 1u);
    EXPECT_EQ(thread.appliedChangeLevel(), target->committedLevel());
}

// With a callback the compile runs on the compiler's thread, which commits when it is done and
// then calls back with the level it committed.
TEST_F(RenderTargetWork, AnAsynchronousCompileCommitsAndCallsBack)
{
    struct Calls
    {
        std::atomic<int> count{0};
        std::atomic<std::uint64_t> level{0};
    } calls;
    target->setAsyncUpdateCallback(
        [](std::uint64_t level, void* user) {
            auto* seen = static_cast<Calls*>(user);
            seen->level = level;
            ++seen->count;
        },
        &calls);
    ScriptedRenderThread& thread = addThread();
    startWithResolution(64, 48);
    const juce::uint32 giveUp = juce::Time::getMillisecondCounter() + 20000;
    while (calls.count.load() == 0 && juce::Time::getMillisecondCounter() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    ASSERT_EQ(calls.count.load(), 1);
    EXPECT_EQ(calls.level.load(), target->currentChangeLevel());
    EXPECT_EQ(target->committedLevel(), target->currentChangeLevel());
    EXPECT_EQ(thread.pendingState(), 2);
}

// A device that renders up to four passes per launch and notes what each pass was given.
class PassRunThread : public ScriptedRenderThread
{
public:
    using ScriptedRenderThread::ScriptedRenderThread;

    struct Pass
    {
        std::vector<std::uint32_t> rows;
        float rootValue = 0;
        float weightedSamples = 0;
        int launch = 0;
    };
    std::vector<Pass> passes;
    int launches = 0;

protected:
    std::uint32_t samplePassesPerLaunch() override { return 4; }
    int renderSamples(const RenderWorkItem&, const std::uint32_t* rows, float& samplesAdded, float value) override
    {
        note(rows, value, totalSamples());
        ++launches;
        samplesAdded = 1.0f;
        return STATUS_OK;
    }
    int renderSamplePasses(const RenderWorkItem&, const SamplePassRun& run, float& samplesAdded) override
    {
        for (std::uint32_t pass = 0; pass < run.count(); ++pass)
            note(run.sampleRows == nullptr ? nullptr : run.sampleRows + RenderWorkRequest::wordsPerPass * pass,
                 run.rootValues[pass], run.weightedSamples[pass]);
        ++launches;
        samplesAdded = float(run.count());
        return STATUS_OK;
    }

private:
    void note(const std::uint32_t* rows, float value, float weighted)
    {
        Pass pass;
        if (rows != nullptr)
            pass.rows.assign(rows, rows + RenderWorkRequest::wordsPerPass);
        pass.rootValue = value;
        pass.weightedSamples = weighted;
        pass.launch = launches;
        passes.push_back(pass);
        // A pass takes time: the thread measures it to size its runs.
        const std::int64_t start = juce::Time::getHighResolutionTicks();
        while (juce::Time::getHighResolutionTicks() == start)
        {
        }
    }
};

// A device of four passes per launch that tells the test of each launch.
class HdrAskingThread : public ScriptedRenderThread
{
public:
    using ScriptedRenderThread::ScriptedRenderThread;
    using RenderThread::renderWork;
    ~HdrAskingThread() override
    {
        if (asker.joinable())
            asker.join();
    }

    std::function<void(int)> onLaunch;
    std::thread asker;
    int launches = 0;
    int answeredAt = -1;

protected:
    std::uint32_t samplePassesPerLaunch() override { return 4; }
    int renderSamplePasses(const RenderWorkItem&, const SamplePassRun& run, float& samplesAdded) override
    {
        ++launches;
        if (onLaunch)
            onLaunch(launches);
        samplesAdded = float(run.count());
        return STATUS_OK;
    }
};

TEST_F(RenderTargetWork, PassRunsGiveEveryPassWhatOnePassAtATimeGivesItWhileNothingWaitsForTheImage)
{
    constexpr int samples = 23;
    Node* kernel = renderTargetNode->pin(P_KERNEL).createNode(NT_KERN_PATHTRACING, 0, "", false, true, {0, 0});
    ASSERT_NE(kernel, nullptr);
    kernel->pin(P_MAX_SAMPLES).writeInt(samples, editMode);
    startWithResolution(64, 48);
    threads.push_back(std::make_unique<PassRunThread>(device, *target));
    auto& thread = static_cast<PassRunThread&>(*threads.back());
    target->addRenderThread(&thread);
    ASSERT_TRUE(apply(thread));

    // The loop's steps after rendering: answer the request, report.
    auto renderStep = [&] {
        const bool rendered = thread.renderWork();
        thread.answerResultRequest();
        target->reportProgress(&thread, true, std::int32_t(thread.answeredRequestNumber()), thread.totalSamples());
        return rendered;
    };
    // The commit asks for results: the first hand-out is one pass.
    ASSERT_TRUE(renderStep());
    EXPECT_EQ(thread.passes.size(), 1u);
    // Once the first image is shown, passes go up to the maximum.
    target->blendResults();
    while (thread.passes.size() < 9 && renderStep())
    {
    }
    // A result request waiting: one pass, then the answer.
    const std::size_t before = thread.passes.size();
    target->requestResults();
    ASSERT_TRUE(renderStep());
    EXPECT_EQ(thread.passes.size(), before + 1);
    for (int round = 0; round < samples && renderStep(); ++round)
    {
    }
    EXPECT_FALSE(thread.renderWork()) << "every sample handed out";

    ASSERT_EQ(thread.passes.size(), std::size_t(samples));
    EXPECT_EQ(thread.totalSamples(), float(samples));
    EXPECT_EQ(target->totalSamplesGivenCount(), float(samples));
    std::map<int, int> passesPerLaunch;
    std::set<std::vector<std::uint32_t>> rows;
    for (int pass = 0; pass < samples; ++pass)
    {
        const PassRunThread::Pass& noted = thread.passes[std::size_t(pass)];
        EXPECT_EQ(noted.weightedSamples, float(pass)) << pass;
        EXPECT_EQ(noted.rootValue, float(std::pow(float(pass) + 1.0f, 0.25f))) << pass;
        EXPECT_EQ(noted.rows.size(), std::size_t(RenderWorkRequest::wordsPerPass)) << pass;
        rows.insert(noted.rows);
        ++passesPerLaunch[noted.launch];
    }
    EXPECT_EQ(rows.size(), std::size_t(samples)) << "every pass its own rows";
    int most = 0;
    for (const auto& [launch, count] : passesPerLaunch)
        most = std::max(most, count);
    EXPECT_GT(most, 1) << "passes share launches";
    EXPECT_LE(most, 4);

}

// A region of one pixel hands out thousands of passes at a time, which take seconds: an image
// asked for meanwhile is answered between the runs, not once the hand-out is done.
TEST_F(RenderTargetWork, AnImageAskedForDuringALongHandOutIsAnsweredBetweenItsRuns)
{
    Node* kernel = renderTargetNode->pin(P_KERNEL).createNode(NT_KERN_PATHTRACING, 0, "", false, true, {0, 0});
    ASSERT_NE(kernel, nullptr);
    kernel->pin(P_MAX_SAMPLES).writeInt(100000, editMode);
    startWithResolution(64, 48);
    threads.push_back(std::make_unique<HdrAskingThread>(device, *target));
    auto& thread = static_cast<HdrAskingThread&>(*threads.back());
    target->addRenderThread(&thread);
    ASSERT_TRUE(apply(thread));
    target->setRequestTimeout(std::chrono::milliseconds(testPatience::milliseconds));
    const auto renderStep = [&] {
        thread.launches = 0;
        const bool rendered = thread.renderWork();
        thread.answerResultRequest();
        target->reportProgress(&thread, true, std::int32_t(thread.answeredRequestNumber()), thread.totalSamples());
        target->blendResults();
        return rendered;
    };
    // The first image of the whole film, then the corner pixel alone, until its first image is
    // shown and the hand-outs grow.
    ASSERT_TRUE(renderStep());
    target->setRenderRegion(true, {63, 47}, {63, 47});
    flush();
    ASSERT_TRUE(apply(thread));
    for (int round = 0; round < 20 && thread.launches <= 10; ++round)
        ASSERT_TRUE(renderStep());
    ASSERT_GT(thread.launches, 10) << "the hand-outs of the pixel are long";
    thread.launches = 0;

    RenderResult image;
    std::atomic<bool> answered{false};
    thread.onLaunch = [&](int launch) {
        if (launch == 2)
        {
            thread.asker = std::thread([&] {
                target->loadHdrResult(RENDER_PASS_BEAUTY, 0, image);
                answered = true;
            });
            EXPECT_TRUE(testPatience::waitUntil([&] { return target->pendingRequestAnswers() > 0; }));
        }
        else if (launch > 2 && thread.answeredAt < 0 && target->pendingRequestAnswers() == 0)
            thread.answeredAt = launch;
    };
    ASSERT_TRUE(thread.renderWork());
    thread.onLaunch = nullptr;
    ASSERT_TRUE(thread.asker.joinable());
    thread.asker.join();
    EXPECT_TRUE(answered.load());
    EXPECT_EQ(thread.answeredAt, 3) << "answered after the run it came in, of " << thread.launches;
    EXPECT_GT(thread.launches, thread.answeredAt) << "before the hand-out ended";
}

} // namespace renderTargetTest
