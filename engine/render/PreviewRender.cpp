/*
 * Drives one render thread's previews between the job queue and the device. A taken job is loaded
 * into the settings; a slice then sets up the film if no batch has run yet, asks the queue for the
 * current maximum, renders batches, tone maps and delivers. When a job ends by delivery,
 * cancellation or failure, the next one starts under the same deadline. The finished flag and the
 * batch count carry the state between these steps and from slice to slice.
 */
#include "render/PreviewRender.h"

#include <juce_core/juce_core.h>

#include "render/PreviewDevice.h"
#include "render/PreviewJobQueue.h"

std::unique_ptr<PreviewRender> PreviewRender::create(PreviewJobQueue& queue)
{
    PreviewJob job;
    std::uint32_t id = 0;
    queue.takeNextJob(job, id);
    if (id == 0)
        return nullptr;
    auto render = std::make_unique<PreviewRender>(queue);
    render->load(job, id);
    // The job can be cancelled between being taken and being attached; the render is then dropped
    // before any device work.
    if (!queue.attachRender(id, render.get()))
        return nullptr;
    return render;
}

PreviewRender::PreviewRender(PreviewJobQueue& jobs)
    : queue(jobs), image(new RenderResult()), clock([] { return juce::Time::getMillisecondCounter(); })
{
}

// The sign of the difference decides: a slice begun at 0xFFFFFF00 has its deadline at 744, and the
// difference is -1000 at the start and 0 at the deadline. A plain comparison would find the
// deadline passed at once.
bool PreviewRender::passed(std::uint32_t deadline) const
{
    // Wrap-safe: the millisecond counter wraps after 49 days.
    return std::int32_t(clock() - deadline) >= 0;
}

bool PreviewRender::needsWork() const
{
    if (finished)
        return false;
    // The batch count is tested first because load leaves the previous job's samplesRendered in
    // place until setUp clears it.
    return batchesLaunched == 0 || samplesRendered < previewSettings.maxSamples;
}

void PreviewRender::load(const PreviewJob& job, std::uint32_t id)
{
    previewSettings.setResolution({job.width, job.height});
    previewSettings.setSamplesAndObjectSize(job.maxSamples, job.objectSize);
    previewSettings.shaders = job.shaders;
    PreviewKernelFields& preview = previewSettings.kernel.preview;
    preview.shaderNodeIndex = job.shaderNodeIndex;
    preview.previewFlag = job.previewFlag;
    preview.previewObjectType = job.previewType;
    currentJob = id;
    batchesLaunched = 0;
    finished = false;
}

void PreviewRender::fail()
{
    const RefPtr<RenderResult> empty(new RenderResult());
    queue.deliverResult(currentJob, *empty);
    finished = true;
}

void PreviewRender::renderSlice(PreviewDevice& device)
{
    if (device.activatePreviewContext() != 0)
    {
        // The device cannot switch over: the scene context stays as it is.
        fail();
        return;
    }
    const std::uint32_t deadline = clock() + sliceMilliseconds;
    for (;;)
    {
        if (batchesLaunched == 0 && !finished)
            setUp(device);
        bool exists = false;
        std::uint32_t maxSamples = previewSettings.maxSamples;
        // Asked anew on each pass, before the batches, so a maximum that was raised or lowered
        // since the last pass decides how many are rendered.
        queue.queryJob(currentJob, exists, maxSamples);
        if (exists)
            previewSettings.maxSamples = maxSamples;
        else
            // Cancelled: abandoned without a word.
            finished = true;
        if (!finished && !samplesComplete())
            renderBatches(device, deadline);
        deliver(device);
        if (finished)
            takeNextJob();
        // After a delivery refused for a raised maximum, samplesComplete still compares with the
        // old one and ends the slice; the next slice reads the new maximum.
        if (finished || samplesComplete() || passed(deadline))
            break;
    }
    device.activateSceneContext();
}

void PreviewRender::setUp(PreviewDevice& device)
{
    int status = device.setPreview(&previewSettings.resolution);
    if (status == 0)
    {
        samplesRendered = 0;
        status = device.setPreviewShaderData(&previewSettings.shaders);
    }
    if (status != 0)
        fail();
}

void PreviewRender::renderBatches(PreviewDevice& device, std::uint32_t deadline)
{
    while (!finished && !samplesComplete() && !passed(deadline))
    {
        // Counted before the call, so the device sees batch numbers from 1 upwards.
        ++batchesLaunched;
        if (device.renderPreviewSamples(previewSettings.kernel, batchesLaunched, samplesRendered) != 0)
            fail();
    }
}

void PreviewRender::deliver(PreviewDevice& device)
{
    if (finished || !samplesComplete())
        return;
    if (device.toneMapPreview(*previewSettings.imager, previewSettings.kernel, *image, float(samplesRendered)) != 0)
        fail();
    else if (queue.deliverResult(currentJob, *image))
        finished = true;
    // Otherwise the job's maximum went up meanwhile: it renders on in the next slice.
}

void PreviewRender::takeNextJob()
{
    PreviewJob next;
    std::uint32_t id = 0;
    queue.takeNextJob(next, id);
    // Without a job to load, finished stays true, which tells renderSlice that nothing is left.
    if (id != 0 && queue.attachRender(id, this))
        load(next, id);
}
