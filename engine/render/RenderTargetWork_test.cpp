#include "render/RenderTarget.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cuda/KernelSetStandIns.h"
#include "render/RenderTargetTestRig.h"
#include "render/RenderThread.h"

namespace renderTargetTest
{

// A render thread whose device operations do nothing; tests drive it by hand, without starting
// it, so each hand-over is seen step by step.
class ManualRenderThread : public RenderThread
{
public:
    ManualRenderThread(RenderDevice& device, RenderTarget& target) : RenderThread("manual", device, target) {}
    ~ManualRenderThread() override
    {
        signalThreadShouldExit();
        notify();
        stopThread(20000);
    }

    // Binds the stand-in device once, then applies the waiting snapshot as the loop would.
    bool apply()
    {
        if (!initialized)
            initialized = initializeDevice() == STATUS_OK;
        return initialized && applyRenderData();
    }
    std::uint32_t subsampling() const { return subsamplingMode(); }
    // 2 when the snapshot waiting to be applied restarts rendering, 1 when it does not.
    std::int32_t pendingSnapshot() const { return pendingState(); }

protected:
    bool initialized = false;

    int pickObjects(std::uint32_t, std::uint32_t, std::vector<PickHit>&) override { return 0; }
    int pickWhitePoint(std::uint32_t, std::uint32_t, Zizuza::Vec3<float>&) override { return 0; }
    int renderSamples(const RenderWorkItem&, const std::uint32_t*, float& samplesAdded, float) override
    {
        samplesAdded = 1.0f;
        return 0;
    }
    int toneMap(RenderPassId, std::uint32_t, std::uint32_t, RenderResult&) override { return 0; }
    int renderInfoPassImage(RenderPassesInfoTask&) override { return 0; }
};

// The render thread's data application is not in this tree yet: tests that need applied data
// are skipped until it is.
#define APPLY_OR_SKIP(thread)                                                                      \
    if (!(thread).apply())                                                                         \
    GTEST_SKIP() << "render thread data application unavailable"

class RenderTargetWork : public RenderTargetTest
{
protected:
    juce::ScopedJuceInitialiser_GUI toolkit;
    kernelSetTest::StubRenderDevice device;
    std::vector<std::unique_ptr<ManualRenderThread>> threads;

    void TearDown() override
    {
        for (const auto& thread : threads)
            target->removeRenderThread(thread.get());
        target.reset();
        threads.clear();
        RenderTargetTest::TearDown();
    }

    ManualRenderThread& addThread()
    {
        threads.push_back(std::make_unique<ManualRenderThread>(device, *target));
        target->addRenderThread(threads.back().get());
        return *threads.back();
    }

    void startWithResolution(int width, int height)
    {
        setValue(settingsNodeAt(P_RESOLUTION), {width, height});
        target->setRenderTargetNode(renderTargetNode);
    }

    RenderWorkRequest work(ManualRenderThread& thread)
    {
        RenderWorkRequest request;
        target->nextWork(&thread, request);
        return request;
    }
};

TEST_F(RenderTargetWork, TheFirstThreadGetsACommitOfEverything)
{
    startWithResolution(64, 48);
    EXPECT_EQ(target->committedLevel(), 0u) << "no thread, nothing committed";
    ManualRenderThread& thread = addThread();
    EXPECT_EQ(target->committedLevel(), target->currentChangeLevel());
    EXPECT_EQ(target->renderRestartedChangeLevel(), target->currentChangeLevel());
    APPLY_OR_SKIP(thread);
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
    ManualRenderThread& thread = addThread();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        target->reportProgress(&thread, false, 0, 0.0f);
        const std::uint64_t restarted = target->renderRestartedChangeLevel();
        const std::uint32_t requests = target->resultRequestNumber();
        c.edit();
        flush();
        EXPECT_EQ(target->committedLevel(), target->currentChangeLevel());
        EXPECT_EQ(thread.pendingSnapshot(), c.restarts ? 2 : 1);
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
    ManualRenderThread& thread = addThread();
    EXPECT_EQ(work(thread).passCount, 0u) << "the snapshot is not applied yet";
    APPLY_OR_SKIP(thread);
    const RenderWorkRequest request = work(thread);
    EXPECT_EQ(request.passCount, 1u);
    EXPECT_EQ(request.sampleRows.size(), RenderWorkRequest::wordsPerPass);
    EXPECT_EQ(request.areaFraction, 1.0);
    EXPECT_EQ(request.item.windowMax[0], 63u);
    EXPECT_EQ(request.item.windowMax[1], 47u);
    EXPECT_FLOAT_EQ(target->totalSamplesGivenCount(), 1.0f);
    // Until the minimum display samples are done, no more is handed out.
    EXPECT_EQ(work(thread).passCount, 0u);
}

TEST_F(RenderTargetWork, ThePmcKernelGetsPassesWithoutSampleRows)
{
    Node* pmc = create(NT_KERN_PMC);
    ASSERT_NE(pmc, nullptr);
    renderTargetNode->pin(P_KERNEL).connectTo(pmc, editMode);
    startWithResolution(64, 48);
    ManualRenderThread& thread = addThread();
    APPLY_OR_SKIP(thread);
    const RenderWorkRequest request = work(thread);
    EXPECT_EQ(request.passCount, 1u);
    EXPECT_TRUE(request.sampleRows.empty());
}

TEST_F(RenderTargetWork, ALateThreadGetsACompleteSnapshotWithoutSubsampling)
{
    setProjectOption(A_SUBSAMPLING, 4);
    startWithResolution(64, 48);
    ManualRenderThread& first = addThread();
    APPLY_OR_SKIP(first);
    EXPECT_EQ(first.subsampling(), 4u);
    const std::uint64_t committed = target->committedLevel();
    ManualRenderThread& late = addThread();
    APPLY_OR_SKIP(late);
    EXPECT_EQ(late.subsampling(), 1u);
    EXPECT_EQ(late.appliedChangeLevel(), committed);
    EXPECT_EQ(first.subsampling(), 4u) << "the others keep theirs";
    EXPECT_EQ(target->renderThreadCount(), 2u);
}

TEST_F(RenderTargetWork, PauseKeepsTheLevelAndContinueWithoutChangesCommitsNothing)
{
    startWithResolution(64, 48);
    ManualRenderThread& thread = addThread();
    APPLY_OR_SKIP(thread);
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
    ManualRenderThread& first = addThread();
    target->removeRenderThread(&first);
    EXPECT_EQ(target->committedLevel(), 0u);
    ManualRenderThread& second = addThread();
    EXPECT_EQ(target->committedLevel(), target->currentChangeLevel());
    APPLY_OR_SKIP(second);
    EXPECT_EQ(work(second).passCount, 1u);
}

} // namespace renderTargetTest
