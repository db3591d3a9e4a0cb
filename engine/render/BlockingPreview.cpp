#include "render/BlockingPreview.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstring>

#include "base/Log.h"
#include "image/RenderResult.h"
#include "nodes/ChangeManager.h"
#include "render/PreviewJob.h"
#include "render/PreviewJobManager.h"
#include "render/RenderEngine.h"
#include "render/RenderThread.h"
#include "shaders/ShaderSystem.h"

namespace blockingPreviewDetail {

constexpr int waitStepMs = 1000;

// Lives on the requesting thread's stack; called on a render thread under the manager's lock.
class Blocker : public PreviewRenderCallback
{
public:
    Blocker(std::uint8_t* buffer, std::uint32_t width, std::uint32_t height)
        : output(buffer), width(width), height(height)
    {
    }

    void previewRendered(std::uint32_t, const RenderResult& image) override
    {
        succeeded = image.pixels() != nullptr && !image.isHdr() && image.width() >= width &&
                    image.height() >= height;
        if (succeeded)
        {
            const std::size_t rowBytes = std::size_t(width) * 4;
            for (std::uint32_t row = 0; row < height; ++row)
                std::memcpy(output + rowBytes * row, image.pixels() + std::size_t(image.pitch()) * row, rowBytes);
        }
        done = true;
        event.signal();
    }

    std::atomic<bool> done{false};
    std::atomic<bool> succeeded{false};
    juce::WaitableEvent event;

private:
    std::uint8_t* output;
    std::uint32_t width;
    std::uint32_t height;
};

// Whether some device's render thread is there to take the job; threads of devices that failed
// to start have ended.
bool renderThreadRunning()
{
    RenderEngine* engine = RenderEngine::instance();
    return engine != nullptr && engine->renderThreadRunning();
}

// The node's shaders compiled into a new job. The node graph is read under the change manager's
// lock, which every edit of the exported interface holds: the caller may be another thread than
// the one that edits. The job keeps its own copy of the shader data.
std::uint32_t fileJob(PreviewJobManager& manager, NodeItem* node, std::uint32_t maxSamples, std::uint64_t size,
                      std::int32_t previewType, float objectSize, PreviewRenderCallback& callback)
{
    const ChangeManager::LockHold changesHeld = ChangeManager::holdLock();
    ShaderSystem shaders;
    const std::uint16_t index = shaders.compilePreview(node, 1);
    return manager.addJob(shaders, index, maxSamples, size, previewType, objectSize, &callback);
}

} // namespace blockingPreviewDetail

bool renderPreviewBlocking(PreviewJobManager& manager, NodeItem* node, std::uint32_t maxSamples, std::uint64_t size,
                           std::int32_t previewType, std::uint8_t* output, float objectSize)
{
    using namespace blockingPreviewDetail;
    if (output == nullptr)
    {
        reportError("No output buffer specified for material preview.");
        return false;
    }
    // The render target and its threads come to life on the first wake-up.
    if (RenderEngine* engine = RenderEngine::instance())
        engine->wakeRenderTarget();
    if (!renderThreadRunning())
    {
        reportError("No render device available for material preview.");
        return false;
    }
    Blocker blocker(output, previewSizeWidth(size), previewSizeHeight(size));
    const std::uint32_t id = fileJob(manager, node, maxSamples, size, previewType, objectSize, blocker);
    while (!blocker.done)
    {
        blocker.event.wait(waitStepMs);
        if (blocker.done || renderThreadRunning())
            continue;
        // The devices went away with the job: nobody will ever answer.
        manager.cancelJob(id);
        if (!blocker.done)
        {
            reportError("Material preview stopped: no render device is left.");
            return false;
        }
    }
    return blocker.succeeded;
}
