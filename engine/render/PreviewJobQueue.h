#pragma once
// The render threads' side of the preview job manager: they take jobs, follow their maximum
// samples and hand back results. The application's manager lives above the render engine; it
// installs itself here, so the render threads find it without knowing it.

#include <cstdint>

#include "render/PreviewJob.h"

class PreviewRender;
class RenderResult;

class PreviewJobQueue
{
public:
    // Moves the oldest pending job to the active ones and copies it; id 0 when none is pending.
    virtual void takeNextJob(PreviewJob& copy, std::uint32_t& id) = 0;
    // False when the job is no longer active (it was cancelled).
    virtual bool attachRender(std::uint32_t id, PreviewRender* render) = 0;
    // Only active jobs exist here; maxSamples is written only for one that does.
    virtual void queryJob(std::uint32_t id, bool& exists, std::uint32_t& maxSamples) = 0;
    // False when the job wants more samples than the image has: it goes on rendering. True when
    // the callback was called (and the job is gone) or the job was gone already.
    virtual bool deliverResult(std::uint32_t id, const RenderResult& image) = 0;

    // The queue render threads serve; null when none is installed.
    static PreviewJobQueue* installed();
    static void install(PreviewJobQueue* queue);
    // Uninstalls the queue only if it is the installed one.
    static void uninstall(PreviewJobQueue* queue);

protected:
    ~PreviewJobQueue() = default;
};
