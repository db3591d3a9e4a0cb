/*
 * Runs PreviewRender against a fake device and a fake queue, and checks the order of the device
 * calls and what is delivered. The device's batches advance the clock that times the slices, so a
 * slice of 1000 ms ends after ten batches of 100 ms and nothing depends on real time. A successful
 * batch adds 32 samples. Jobs are added before the session starts, since starting takes the oldest
 * one; tests then steer the render by changing the queue's active jobs between slices or from the
 * tone mapping hook.
 */
#include "render/PreviewRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "nodes/NodeTypes.h"
#include "render/PreviewDevice.h"
#include "render/PreviewJobQueue.h"

namespace previewRenderTest
{

// A device that records the operations in order and fails the one the test names.
class RecordingDevice : public PreviewDevice
{
public:
    // A null resolution is recorded under another name and adds no size, but it fails together
    // with the normal call.
    int setPreview(const ResolutionSettingsData* resolution) override
    {
        calls.push_back(resolution ? "setPreview" : "freePreview");
        if (resolution)
            sizes.push_back({resolution->width, resolution->height});
        return answer("setPreview", 1);
    }
    int setPreviewShaderData(const ShaderData* shaders) override
    {
        calls.push_back(shaders ? "shaders" : "releaseShaders");
        return answer("shaders", 7);
    }
    int activatePreviewContext() override
    {
        calls.push_back("begin");
        return answer("begin", 7);
    }
    int activateSceneContext() override
    {
        calls.push_back("end");
        return 0;
    }
    int renderPreviewSamples(const KernelSettingsData& kernel, std::uint32_t batch, std::uint32_t& samples) override
    {
        calls.push_back("batch");
        // Time passes and the batch is recorded even if it fails; only the samples stay as they
        // were.
        now += millisecondsPerBatch;
        batchNumbers.push_back(batch);
        lastKernel = kernel.payload();
        if (answer("batch", 4) != 0)
            return 4;
        samples += 32;
        return 0;
    }
    int toneMapPreview(const ImagerSettingsData&, const KernelSettingsData&, RenderResult& image,
                       float samples) override
    {
        calls.push_back("tonemap");
        // Runs before the image is filled and before the render delivers it, so a test can change
        // the job at exactly that point.
        if (onToneMap)
            onToneMap();
        if (answer("tonemap", 4) != 0)
            return 4;
        image.resize(LDR_RGBA, false, {4, 4});
        image.samples = samples;
        return 0;
    }

    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }

    // A batch takes this long on the render's clock.
    PreviewRender::Clock clock() { return [this] { return now; }; }
    std::uint32_t now = 5000;
    std::uint32_t millisecondsPerBatch = 100;

    std::string failing;
    std::function<void()> onToneMap;
    std::vector<std::string> calls;
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::uint32_t> batchNumbers;
    KernelSettingsFields lastKernel;

private:
    // The render only tests for a status other than zero, so the particular failure code does not
    // matter.
    int answer(const std::string& call, int failure) const { return call == failing ? failure : 0; }
};

// The job bookkeeping of the application's manager, as the render sees it, with what it was
// handed back.
class ScriptedQueue : public PreviewJobQueue
{
public:
    // Ids start at 1 because takeNextJob reports 0 for no job. They only grow, so the first entry
    // of the ordered map is the oldest job.
    std::uint32_t add(std::uint32_t maxSamples, std::uint32_t width = 8, std::uint32_t height = 6)
    {
        PreviewJob job;
        job.maxSamples = maxSamples;
        job.width = width;
        job.height = height;
        job.objectSize = 0.25f;
        job.previewType = PREVIEW_PLANE;
        job.shaderNodeIndex = 17;
        job.previewFlag = 1;
        pending[nextId] = job;
        return nextId++;
    }

    void takeNextJob(PreviewJob& copy, std::uint32_t& id) override
    {
        id = 0;
        if (pending.empty())
            return;
        id = pending.begin()->first;
        // Both copies are made before the erase destroys the pending entry. Later changes to the
        // active entry reach the render only through queryJob.
        copy = active[id] = pending.begin()->second;
        pending.erase(pending.begin());
    }
    bool attachRender(std::uint32_t id, PreviewRender*) override { return active.count(id) != 0; }
    void queryJob(std::uint32_t id, bool& exists, std::uint32_t& maxSamples) override
    {
        exists = active.count(id) != 0;
        if (exists)
            maxSamples = active[id].maxSamples;
    }
    bool deliverResult(std::uint32_t id, const RenderResult& image) override
    {
        if (active.count(id) == 0)
            return true;
        // Only an image with pixels can be refused: 32 samples of 64 send the render on, 64 of 64
        // are delivered. An image without pixels ends the job at any maximum.
        if (image.pixels() != nullptr && image.samples < float(active[id].maxSamples))
            return false;
        delivered.push_back({id, image.pixels() != nullptr ? image.samples : -1.0f});
        active.erase(id);
        return true;
    }

    std::map<std::uint32_t, PreviewJob> pending;
    std::map<std::uint32_t, PreviewJob> active;
    // Job id and the image's samples; -1 for an image without pixels.
    std::vector<std::pair<std::uint32_t, float>> delivered;
    std::uint32_t nextId = 1;
};

// A queue, a device and the render of the queue's oldest job, timed by the device's clock.
struct PreviewSession
{
    bool start()
    {
        render = PreviewRender::create(queue);
        // The first slice is the first to read the clock, so setting it after create is early
        // enough.
        if (render)
            render->setClock(device.clock());
        return render != nullptr;
    }

    // The render refers to the queue and its clock reads the device, so it is declared last and
    // destroyed first.
    ScriptedQueue queue;
    RecordingDevice device;
    std::unique_ptr<PreviewRender> render;
};

// The render is built directly, without a job, so these are the constructor's settings before load
// has changed any.
TEST(PreviewRender, DefaultsAreALinearImagerAndTheMaterialPreviewKernelAt50x50)
{
    ScriptedQueue queue;
    const PreviewRender render(queue);
    const PreviewSettings& settings = render.settings();
    EXPECT_EQ(settings.maxSamples, 32u);
    EXPECT_EQ(settings.resolution.width, 50);
    EXPECT_EQ(settings.resolution.height, 50);
    EXPECT_EQ(settings.kernel.nodeType, NT_KERN_MATPREVIEW);
    EXPECT_FLOAT_EQ(settings.kernel.preview.previewSize, 1.0f);
    ASSERT_TRUE(settings.imager);
    EXPECT_FLOAT_EQ(settings.imager->gamma, 2.2f);
    EXPECT_FLOAT_EQ(settings.imager->exposure, 1.0f);
    EXPECT_FLOAT_EQ(settings.imager->vignetting, 0.0f);
    EXPECT_TRUE(settings.shaders.isEmpty());
}

// A maximum of 1 still costs a whole batch, and the image reports the 32 samples it has, not the 1
// asked for.
TEST(PreviewRender, MaximumSamplesOneRendersOneBatchOf32AndDeliversOnce)
{
    PreviewSession session;
    const std::uint32_t id = session.queue.add(1, 8, 6);
    ASSERT_TRUE(session.start());
    session.render->renderSlice(session.device);

    EXPECT_TRUE(session.render->isFinished());
    EXPECT_FALSE(session.render->needsWork());
    // The scene context comes back only after tone mapping, which still needs the preview's film.
    const std::vector<std::string> expected = {"begin", "setPreview", "shaders", "batch", "tonemap", "end"};
    EXPECT_EQ(session.device.calls, expected);
    ASSERT_EQ(session.device.sizes.size(), 1u);
    EXPECT_EQ(session.device.sizes[0], std::make_pair(8, 6));
    // The job's values reach the kernel record the preview kernels read.
    const KernelSettingsFields& kernel = session.device.lastKernel;
    EXPECT_EQ(kernel.preview.previewObjectType, PREVIEW_PLANE);
    EXPECT_FLOAT_EQ(kernel.preview.previewSize, 0.25f);
    EXPECT_EQ(kernel.preview.shaderNodeIndex, 17);
    EXPECT_EQ(kernel.preview.previewFlag, 1);
    ASSERT_EQ(session.queue.delivered.size(), 1u);
    EXPECT_EQ(session.queue.delivered[0], std::make_pair(id, 32.0f));
}

// After two batches there are 64 samples, still fewer than 70, so a third one brings them to 96.
TEST(PreviewRender, SamplesRoundUpToWholeBatches)
{
    PreviewSession session;
    session.queue.add(70);
    ASSERT_TRUE(session.start());
    session.render->renderSlice(session.device);
    EXPECT_EQ(session.device.batchNumbers, (std::vector<std::uint32_t>{1, 2, 3}));
    ASSERT_EQ(session.queue.delivered.size(), 1u);
    EXPECT_FLOAT_EQ(session.queue.delivered[0].second, 96.0f);
}

// The first slice renders 32 samples for a maximum of 1; the hook then raises it to 64 and the
// delivery is refused. The second slice queries 64, adds one batch to the same film and delivers,
// which makes two batches but one set-up.
TEST(PreviewRender, RaisingTheMaximumBeforeDeliveryDefersItToTheNewMaximum)
{
    PreviewSession session;
    const std::uint32_t id = session.queue.add(1);
    ASSERT_TRUE(session.start());
    std::map<std::uint32_t, PreviewJob>& active = session.queue.active;
    // Raised once the image was tone mapped, before the delivery.
    session.device.onToneMap = [&] {
        // The count comes first because active[id] would insert an entry for a job that is gone.
        // Comparing with 1 lets the hook raise the maximum only once.
        if (active.count(id) != 0 && active[id].maxSamples == 1)
            active[id].maxSamples = 64;
    };
    session.render->renderSlice(session.device);
    EXPECT_TRUE(session.queue.delivered.empty());
    EXPECT_FALSE(session.render->isFinished());

    session.render->renderSlice(session.device);
    ASSERT_EQ(session.queue.delivered.size(), 1u);
    EXPECT_EQ(session.queue.delivered[0], std::make_pair(id, 64.0f));
    EXPECT_EQ(session.device.count("batch"), 2);
    EXPECT_EQ(session.device.count("setPreview"), 1) << "the film is set up once per job";
}

// The first slice runs from 5000 to its deadline at 6000, ten batches or 320 samples. With the
// maximum lowered to 1, the second slice finds the samples complete, skips rendering and goes
// straight to tone mapping and delivery.
TEST(PreviewRender, LoweringTheMaximumBelowTheSamplesDeliversWhatIsThere)
{
    PreviewSession session;
    const std::uint32_t id = session.queue.add(64);
    ASSERT_TRUE(session.start());
    // Raised before the first query: the slice ends at its deadline, after ten batches.
    session.queue.active[id].maxSamples = 1000000;
    session.render->renderSlice(session.device);
    ASSERT_TRUE(session.queue.delivered.empty());
    EXPECT_EQ(session.render->samples(), 320u);

    session.queue.active[id].maxSamples = 1;
    session.render->renderSlice(session.device);
    ASSERT_EQ(session.queue.delivered.size(), 1u);
    EXPECT_EQ(session.queue.delivered[0], std::make_pair(id, 320.0f)) << "no batch after the lowering";
    EXPECT_TRUE(session.render->isFinished());
}

TEST(PreviewRender, ACancelledJobIsAbandonedAndTheNextOneRendersInTheSameSlice)
{
    PreviewSession session;
    const std::uint32_t first = session.queue.add(1000000);
    const std::uint32_t second = session.queue.add(1);
    ASSERT_TRUE(session.start());
    // The first slice ends at its deadline with the first job unfinished.
    session.render->renderSlice(session.device);
    ASSERT_TRUE(session.queue.delivered.empty());
    EXPECT_EQ(session.device.count("batch"), 10);

    // To the render, a missing active entry is a cancellation. The second slice learns of it from
    // queryJob, drops the first job and loads the second, long before its own deadline at 7000.
    session.queue.active.erase(first);
    session.render->renderSlice(session.device);
    // The single entry belongs to the second job, so nothing was handed back for the cancelled
    // one.
    ASSERT_EQ(session.queue.delivered.size(), 1u);
    EXPECT_EQ(session.queue.delivered[0].first, second);
    EXPECT_TRUE(session.render->isFinished());
}

// Whichever step fails, the job ends with exactly one delivery, recorded as -1 for the missing
// pixels. Only a failed begin has no matching end, because the device never left the scene
// context.
TEST(PreviewRender, ADeviceFailureDeliversAnEmptyImage)
{
    struct Case
    {
        const char* failing;
        bool leavesPreviewContext;
    };
    const Case cases[] = {
        {"begin", false}, {"setPreview", true}, {"shaders", true}, {"batch", true}, {"tonemap", true},
    };
    for (const Case& c : cases)
    {
        PreviewSession session;
        const std::uint32_t id = session.queue.add(1);
        ASSERT_TRUE(session.start());
        // Named only after the start, which makes no device call, so the failure appears inside
        // the slice.
        session.device.failing = c.failing;
        session.render->renderSlice(session.device);
        EXPECT_TRUE(session.render->isFinished()) << c.failing;
        ASSERT_EQ(session.queue.delivered.size(), 1u) << c.failing;
        EXPECT_EQ(session.queue.delivered[0], std::make_pair(id, -1.0f)) << c.failing;
        EXPECT_EQ(session.device.count("end"), c.leavesPreviewContext ? 1 : 0) << c.failing;
    }
}

// An empty queue gives id 0, which create turns into null before it builds a render.
TEST(PreviewRender, NoPendingJobGivesNoRender)
{
    PreviewSession session;
    EXPECT_FALSE(session.start());
}

} // namespace previewRenderTest
