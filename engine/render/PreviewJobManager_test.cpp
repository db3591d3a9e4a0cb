/*
 * Checks the preview job manager's bookkeeping without a render thread: the tests play that
 * thread's part, taking jobs with takeNextJob and handing images to deliverResult. The fixture
 * gives each test a fresh manager whose wake-up function merely counts, so ids start at 1 again. A
 * job goes from pending to active when it is taken and leaves on delivery or cancellation. The
 * tests check which calls reach it in either state, and a recording callback shows what came back.
 */
#include "render/PreviewJobManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/RenderResult.h"
#include "render/PreviewJobQueue.h"
#include "shaders/ShaderSystem.h"

namespace previewJobManagerTest
{

// Records every call; optionally cancels its own job from inside the call (under the lock).
class RecordingCallback : public PreviewRenderCallback
{
public:
    // An image without pixels is recorded as -1, which no real sample count equals, so a failure
    // is told apart from a rendered image.
    void previewRendered(std::uint32_t jobId, const RenderResult& image) override
    {
        calls.push_back({jobId, image.pixels() != nullptr ? image.samples : -1.0f});
        if (manager != nullptr)
            manager->cancelJob(jobId);
    }

    std::vector<std::pair<std::uint32_t, float>> calls;
    PreviewJobManager* manager = nullptr;
};

class PreviewJobManagerTest : public ::testing::Test
{
protected:
    // The taking test expects these fixed values back in its copy of the job; only the maximum and
    // the callback vary.
    std::uint32_t add(std::uint32_t maxSamples, PreviewRenderCallback* callback = nullptr)
    {
        return manager.addJob(shaders, 3, maxSamples, packPreviewSize(40, 30), PREVIEW_SPHERE, 0.5f, callback);
    }

    static RefPtr<RenderResult> imageWithSamples(float samples)
    {
        RefPtr<RenderResult> image(new RenderResult());
        image->resize(LDR_RGBA, false, {2, 2});
        image->samples = samples;
        return image;
    }

    // Declared before the manager, whose wake-up function writes to it: members are destroyed in
    // reverse order, so the counter outlives the manager.
    int wakeUps = 0;
    ShaderSystem shaders;
    PreviewJobManager manager{[this] { ++wakeUps; }};
};

} // namespace previewJobManagerTest

using previewJobManagerTest::PreviewJobManagerTest;
using previewJobManagerTest::RecordingCallback;

TEST_F(PreviewJobManagerTest, JobsGetIncreasingIdsAndAreTakenOldestFirst)
{
    const std::uint32_t first = add(8);
    const std::uint32_t second = add(16);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    EXPECT_EQ(wakeUps, 2);
    EXPECT_EQ(manager.pendingJobCount(), 2u);

    PreviewJob job;
    // No job here has this id, so the first check shows that takeNextJob really wrote it.
    std::uint32_t id = 99;
    manager.takeNextJob(job, id);
    EXPECT_EQ(id, first);
    EXPECT_EQ(job.maxSamples, 8u);
    EXPECT_EQ(job.width, 40u);
    EXPECT_EQ(job.height, 30u);
    EXPECT_EQ(job.shaderNodeIndex, 3);
    EXPECT_EQ(job.previewType, PREVIEW_SPHERE);
    EXPECT_FLOAT_EQ(job.objectSize, 0.5f);
    // The snapshot shares the shader system's program.
    ShaderData current;
    shaders.getShaderData(current);
    EXPECT_EQ(job.shaders.shaderNodes.ref.get(), current.shaderNodes.ref.get());

    manager.takeNextJob(job, id);
    EXPECT_EQ(id, second);
    manager.takeNextJob(job, id);
    EXPECT_EQ(id, 0u) << "none pending";
    EXPECT_EQ(manager.pendingJobCount(), 2u) << "both are active";
}

TEST_F(PreviewJobManagerTest, UpdatesReachOnlyPendingJobsWhileTheMaximumReachesBoth)
{
    const std::uint32_t active = add(8);
    const std::uint32_t pending = add(8);
    PreviewJob job;
    std::uint32_t id = 0;
    manager.takeNextJob(job, id);
    ASSERT_EQ(id, active);

    // An active job's node, size and type have already been copied to its render, so updateJob
    // refuses it. The pending job accepts them and hands them over when it is taken below.
    EXPECT_FALSE(manager.updateJob(active, shaders, 5, 64, packPreviewSize(10, 10), 1.0f, PREVIEW_PLANE));
    EXPECT_TRUE(manager.updateJob(pending, shaders, 5, 64, packPreviewSize(10, 12), 1.0f, PREVIEW_PLANE));
    EXPECT_TRUE(manager.setMaxSamples(active, 100));
    EXPECT_FALSE(manager.setMaxSamples(77, 100));

    bool exists = false;
    std::uint32_t maxSamples = 0;
    manager.queryJob(active, exists, maxSamples);
    EXPECT_TRUE(exists);
    EXPECT_EQ(maxSamples, 100u);
    // A marker that must survive the query, because the job is still pending and its maximum must
    // not be written.
    maxSamples = 12345;
    manager.queryJob(pending, exists, maxSamples);
    EXPECT_FALSE(exists) << "only active jobs are queried";
    EXPECT_EQ(maxSamples, 12345u);

    manager.takeNextJob(job, id);
    EXPECT_EQ(id, pending);
    EXPECT_EQ(job.shaderNodeIndex, 5);
    EXPECT_EQ(job.height, 12u);
    EXPECT_EQ(job.previewType, PREVIEW_PLANE);
}

// 32 samples satisfy a maximum of 1 and one of exactly 32, but not 64, where the job stays active
// and renders on. The image without pixels is delivered even at 0 of 64, since that is how a
// render reports a failure.
TEST_F(PreviewJobManagerTest, DeliveryWaitsForTheMaximumUnlessTheImageIsEmpty)
{
    struct Case
    {
        bool pixels;
        float samples;
        std::uint32_t maxSamples;
        bool delivered;
    };
    const Case cases[] = {
        {true, 32, 1, true}, {true, 32, 32, true}, {true, 32, 64, false}, {false, 0, 64, true},
    };
    for (const Case& c : cases)
    {
        RecordingCallback callback;
        const std::uint32_t id = add(c.maxSamples, &callback);
        PreviewJob job;
        std::uint32_t taken = 0;
        manager.takeNextJob(job, taken);
        ASSERT_EQ(taken, id);
        const RefPtr<RenderResult> image = c.pixels ? imageWithSamples(c.samples) : RefPtr<RenderResult>(new RenderResult());
        EXPECT_EQ(manager.deliverResult(id, *image), c.delivered) << c.samples << " of " << c.maxSamples;
        EXPECT_EQ(callback.calls.size(), c.delivered ? 1u : 0u);
        bool exists = false;
        std::uint32_t maxSamples = 0;
        manager.queryJob(id, exists, maxSamples);
        EXPECT_EQ(exists, !c.delivered);
        // A refused job still refers to this round's callback, which is about to be destroyed, so
        // it has to go first.
        manager.cancelJob(id);
    }
}

TEST_F(PreviewJobManagerTest, ACancelledJobIsNeverCalledBack)
{
    RecordingCallback pendingCallback, activeCallback;
    const std::uint32_t active = add(1, &activeCallback);
    const std::uint32_t pending = add(1, &pendingCallback);
    PreviewJob job;
    std::uint32_t id = 0;
    manager.takeNextJob(job, id);
    ASSERT_EQ(id, active);

    manager.cancelJob(active);
    manager.cancelJob(pending);
    // An id that was never given out is ignored.
    manager.cancelJob(12345);
    EXPECT_EQ(manager.pendingJobCount(), 0u);
    EXPECT_FALSE(manager.attachRender(active, nullptr));
    EXPECT_TRUE(manager.deliverResult(active, *imageWithSamples(32))) << "a job that is gone counts as done";
    manager.takeNextJob(job, id);
    EXPECT_EQ(id, 0u);
    EXPECT_TRUE(activeCallback.calls.empty());
    EXPECT_TRUE(pendingCallback.calls.empty());
}

// The callback runs with the manager's lock held, so cancelJob enters the manager again on the
// same thread. It must neither deadlock nor cause a second call, and the delivery still returns
// true although the job vanished during the callback.
TEST_F(PreviewJobManagerTest, ACallbackMayCancelItsOwnJob)
{
    RecordingCallback callback;
    callback.manager = &manager;
    const std::uint32_t id = add(1, &callback);
    PreviewJob job;
    std::uint32_t taken = 0;
    manager.takeNextJob(job, taken);
    EXPECT_TRUE(manager.deliverResult(id, *imageWithSamples(32)));
    ASSERT_EQ(callback.calls.size(), 1u);
    EXPECT_EQ(callback.calls[0], std::make_pair(id, 32.0f));
    EXPECT_EQ(manager.pendingJobCount(), 0u);
}

// The fixture's manager, built with a wake-up function, does not install itself. The
// default-constructed one does, and takes itself out again when it is destroyed.
TEST_F(PreviewJobManagerTest, OnlyTheApplicationsManagerServesTheRenderThreads)
{
    EXPECT_NE(PreviewJobQueue::installed(), &manager);
    const PreviewJobQueue* before = PreviewJobQueue::installed();
    {
        PreviewJobManager application;
        EXPECT_EQ(PreviewJobQueue::installed(), &application);
    }
    EXPECT_EQ(PreviewJobQueue::installed(), nullptr);
    // Puts back the queue found at the start, so later tests in this process are not affected. The
    // cast only removes the const that the local pointer added.
    PreviewJobQueue::install(const_cast<PreviewJobQueue*>(before));
}
