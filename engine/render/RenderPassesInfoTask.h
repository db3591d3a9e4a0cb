#pragma once
// One batch of samples of one info pass, handed to a render thread and back. The scheduler and
// the render thread share it; the device renders into its result and writes its status.

#include "base/Log.h"
#include "image/RenderPassCatalogue.h"
#include "image/RenderResult.h"
#include "nodes/RefCounter.h"

#include <atomic>
#include <cstdint>

class RenderPassesInfoTask : public RefCounter
{
public:
    enum Status : std::int32_t
    {
        NOT_FINISHED = 0,
        FINISHED = 1,
        FAILED = 2,
        STOPPED = 3, // cancelled or interrupted
    };

    // Info passes only; any other pass is reported as misuse and the task is made all the same.
    RenderPassesInfoTask(RenderPassId pass, std::uint32_t sampleCount, std::uint64_t level)
        : passId(pass), result(new RenderResult()), samples(sampleCount), changeLevel(level)
    {
        if (pass < RENDER_PASS_INFO_OFFSET)
            reportError("task mechanism shouldn't be used for pass \"%s\"", renderPassName(pass));
    }

    RenderPassId passId;
    RefPtr<RenderResult> result;
    std::uint32_t samples = 0;
    std::uint64_t changeLevel = 0;
    // Written by the scheduler, read by the rendering device between samples without a lock.
    std::atomic<bool> cancelled{false};
    std::int32_t status = NOT_FINISHED;
    std::uint64_t startTime = 0;
    std::uint64_t renderClock = 0;
    std::uint64_t tonemapClock = 0;
};
