#pragma once
// The preview work of one render thread: one job at a time, rendered in slices of about a
// second between the thread's other work, tone mapped once all its samples are in and handed
// back through the job queue. A failure hands back an image without pixels.

#include <cstdint>
#include <functional>
#include <memory>

#include "image/RenderResult.h"
#include "nodes/RefCounter.h"
#include "render/PreviewJob.h"
#include "render/PreviewSettings.h"

class PreviewDevice;
class PreviewJobQueue;

class PreviewRender
{
public:
    static constexpr std::uint32_t sliceMilliseconds = 1000;

    // A render of the oldest pending job; null when none is pending or it vanished meanwhile.
    static std::unique_ptr<PreviewRender> create(PreviewJobQueue& queue);

    explicit PreviewRender(PreviewJobQueue& queue);
    PreviewRender(const PreviewRender&) = delete;
    PreviewRender& operator=(const PreviewRender&) = delete;

    // Renders until the job is done, the slice's time is up or no job is left; a finished job
    // makes way for the next pending one within the same slice.
    void renderSlice(PreviewDevice& device);
    bool isFinished() const { return finished; }
    bool needsWork() const;

    // The millisecond counter the slices are timed by; tests give one of their own.
    using Clock = std::function<std::uint32_t()>;
    void setClock(Clock milliseconds) { clock = std::move(milliseconds); }

    std::uint32_t jobId() const { return currentJob; }
    std::uint32_t samples() const { return samplesRendered; }
    std::uint32_t batches() const { return batchesLaunched; }
    const PreviewSettings& settings() const { return previewSettings; }

private:
    void load(const PreviewJob& job, std::uint32_t id);
    // Hands the current job an image without pixels and ends it.
    void fail();
    bool samplesComplete() const { return batchesLaunched != 0 && samplesRendered >= previewSettings.maxSamples; }
    void setUp(PreviewDevice& device);
    void renderBatches(PreviewDevice& device, std::uint32_t deadline);
    void deliver(PreviewDevice& device);
    void takeNextJob();
    bool passed(std::uint32_t deadline) const;

    PreviewJobQueue& queue;
    PreviewSettings previewSettings;
    std::uint32_t samplesRendered = 0;
    std::uint32_t batchesLaunched = 0;
    bool finished = false;
    RefPtr<RenderResult> image;
    std::uint32_t currentJob = 0;
    Clock clock;
};
