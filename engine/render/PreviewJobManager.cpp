#include "render/PreviewJobManager.h"

#include <atomic>

#include "image/RenderResult.h"
#include "render/PreviewSettings.h"
#include "render/RenderEngine.h"
#include "shaders/ShaderSystem.h"

namespace previewJobManagerDetail
{
std::atomic<PreviewJobManager*> registered{nullptr};
} // namespace previewJobManagerDetail

PreviewJobManager* PreviewJobManager::instance()
{
    return previewJobManagerDetail::registered.load();
}

void PreviewJobManager::setInstance(PreviewJobManager* manager)
{
    previewJobManagerDetail::registered.store(manager);
}

PreviewJobManager::PreviewJobManager()
    : wake([] { RenderEngine::instance()->wakeRenderTarget(); }), installed(true)
{
    PreviewSettings::prepareDefaults();
    PreviewJobQueue::install(this);
}

PreviewJobManager::PreviewJobManager(Waker wakeRenderThreads) : wake(std::move(wakeRenderThreads))
{
}

PreviewJobManager::~PreviewJobManager()
{
    if (installed)
        PreviewJobQueue::uninstall(this);
}

void PreviewJobManager::fillJob(PreviewJob& job, ShaderSystem& shaders, std::uint16_t shaderNodeIndex,
                                std::uint32_t maxSamples, std::uint64_t size, float objectSize,
                                std::int32_t previewType)
{
    shaders.getShaderData(job.shaders);
    job.previewFlag = shaders.previewFlag();
    job.shaderNodeIndex = shaderNodeIndex;
    job.maxSamples = maxSamples;
    job.width = previewSizeWidth(size);
    job.height = previewSizeHeight(size);
    job.objectSize = objectSize;
    job.previewType = previewType;
}

std::uint32_t PreviewJobManager::addJob(ShaderSystem& shaders, std::uint16_t shaderNodeIndex,
                                        std::uint32_t maxSamples, std::uint64_t size, std::int32_t previewType,
                                        float objectSize, PreviewRenderCallback* callback)
{
    std::uint32_t id = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        id = nextId++;
        // After 2^32 jobs the counter would name no job with 0: it skips it.
        if (nextId == 0)
            nextId = 1;
        PreviewJob& job = pendingJobs[id];
        fillJob(job, shaders, shaderNodeIndex, maxSamples, size, objectSize, previewType);
        job.callback = callback;
    }
    // Outside the lock: waking may create the render target, which takes the change manager's
    // lock, and a filer may hold that lock around this call.
    if (wake)
        wake();
    return id;
}

bool PreviewJobManager::updateJob(std::uint32_t id, ShaderSystem& shaders, std::uint16_t shaderNodeIndex,
                                  std::uint32_t maxSamples, std::uint64_t size, float objectSize,
                                  std::int32_t previewType)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const auto found = pendingJobs.find(id);
    if (found == pendingJobs.end())
        return false;
    fillJob(found->second, shaders, shaderNodeIndex, maxSamples, size, objectSize, previewType);
    return true;
}

bool PreviewJobManager::setMaxSamples(std::uint32_t id, std::uint32_t maxSamples)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (auto* jobs : {&pendingJobs, &activeJobs})
    {
        const auto found = jobs->find(id);
        if (found != jobs->end())
        {
            found->second.maxSamples = maxSamples;
            return true;
        }
    }
    return false;
}

void PreviewJobManager::cancelJob(std::uint32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    pendingJobs.erase(id);
    activeJobs.erase(id);
}

void PreviewJobManager::takeNextJob(PreviewJob& copy, std::uint32_t& id)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    id = 0;
    if (pendingJobs.empty())
        return;
    auto oldest = pendingJobs.begin();
    id = oldest->first;
    PreviewJob& active = activeJobs[id];
    active = std::move(oldest->second);
    pendingJobs.erase(oldest);
    copy = active;
}

bool PreviewJobManager::attachRender(std::uint32_t id, PreviewRender* render)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const auto found = activeJobs.find(id);
    if (found == activeJobs.end())
        return false;
    found->second.render = render;
    return true;
}

void PreviewJobManager::queryJob(std::uint32_t id, bool& exists, std::uint32_t& maxSamples)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const auto found = activeJobs.find(id);
    exists = found != activeJobs.end();
    if (exists)
        maxSamples = found->second.maxSamples;
}

bool PreviewJobManager::deliverResult(std::uint32_t id, const RenderResult& image)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const auto found = activeJobs.find(id);
    if (found == activeJobs.end())
        return true;
    if (image.pixels() != nullptr && image.samples < float(found->second.maxSamples))
        return false;
    // The lock is recursive, so the callback may cancel its own job: erase by id afterwards,
    // never through the iterator.
    if (PreviewRenderCallback* callback = found->second.callback)
        callback->previewRendered(id, image);
    activeJobs.erase(id);
    return true;
}

size_t PreviewJobManager::pendingJobCount() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return pendingJobs.size() + activeJobs.size();
}
