#pragma once
// The material and texture preview jobs of the process. Clients file jobs (the node preview
// component asynchronously, the exported blocking preview through BlockingPreview); every
// device's render thread takes one job at a time, renders it between its scene batches and hands
// the image back through the job's callback. Every operation holds one recursive lock, and the
// callbacks run under it: a client that cancels its job is never called afterwards.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "render/PreviewJob.h"
#include "render/PreviewJobQueue.h"

class ShaderSystem;

class PreviewJobManager : public PreviewJobQueue
{
public:
    using Waker = std::function<void()>;

    // The application's manager: the render threads serve it, and new jobs wake the render
    // engine (creating its render target and device threads when there are none yet).
    PreviewJobManager();
    // A manager the render threads do not know of, waking through the given function.
    explicit PreviewJobManager(Waker wakeRenderThreads);
    ~PreviewJobManager();
    PreviewJobManager(const PreviewJobManager&) = delete;
    PreviewJobManager& operator=(const PreviewJobManager&) = delete;

    // Files a job with a snapshot of the shader system's compiled arrays; the new job's id.
    // The size packs width and height (packPreviewSize).
    std::uint32_t addJob(ShaderSystem& shaders, std::uint16_t shaderNodeIndex, std::uint32_t maxSamples,
                         std::uint64_t size, std::int32_t previewType, float objectSize,
                         PreviewRenderCallback* callback);
    // Only a job that no render thread took yet; whether it was updated.
    bool updateJob(std::uint32_t id, ShaderSystem& shaders, std::uint16_t shaderNodeIndex, std::uint32_t maxSamples,
                   std::uint64_t size, float objectSize, std::int32_t previewType);
    // Pending or active; false when there is no such job.
    bool setMaxSamples(std::uint32_t id, std::uint32_t maxSamples);
    // Pending or active; an unknown id does nothing.
    void cancelJob(std::uint32_t id);

    void takeNextJob(PreviewJob& copy, std::uint32_t& id) override;
    bool attachRender(std::uint32_t id, PreviewRender* render) override;
    void queryJob(std::uint32_t id, bool& exists, std::uint32_t& maxSamples) override;
    bool deliverResult(std::uint32_t id, const RenderResult& image) override;

    // How many preview jobs are waiting or running.
    size_t pendingJobCount() const;

    // The application's manager while it runs: it registers the one it made at start and
    // removes it at stop. Not owned; null otherwise.
    static PreviewJobManager* instance();
    static void setInstance(PreviewJobManager* manager);

private:
    static void fillJob(PreviewJob& job, ShaderSystem& shaders, std::uint16_t shaderNodeIndex,
                        std::uint32_t maxSamples, std::uint64_t size, float objectSize, std::int32_t previewType);

    mutable std::recursive_mutex lock;
    std::map<std::uint32_t, PreviewJob> pendingJobs;
    std::map<std::uint32_t, PreviewJob> activeJobs;
    std::uint32_t nextId = 1;
    Waker wake;
    bool installed = false;
};
