#include "render/RenderEngine.h"

#include "app/Log.h"
#include "cuda/RenderDevice.h"

namespace {
std::unique_ptr<RenderEngine>& engineInstance()
{
    static std::unique_ptr<RenderEngine> engine;
    return engine;
}

// The engine as the render threads see it: read without the global mutex, which the engine's
// creation and deletion hold.
std::atomic<RenderEngine*> publishedEngine{nullptr};
} // namespace

std::recursive_mutex& RenderEngine::globalMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

RenderEngine* RenderEngine::instance()
{
    std::lock_guard<std::recursive_mutex> guard(globalMutex());
    if (!engineInstance())
    {
        engineInstance() = std::make_unique<RenderEngine>();
        publishedEngine.store(engineInstance().get());
    }
    return engineInstance().get();
}

void RenderEngine::stopRendering()
{
    std::lock_guard<std::recursive_mutex> guard(globalMutex());
    if (RenderEngine* engine = engineInstance().get())
        engine->stop();
}

void RenderEngine::destroyInstance()
{
    std::lock_guard<std::recursive_mutex> guard(globalMutex());
    publishedEngine.store(nullptr);
    engineInstance().reset();
}

std::uint32_t RenderEngine::currentRenderPriority()
{
    const RenderEngine* engine = publishedEngine.load();
    return engine != nullptr ? engine->renderPriority() : PRIORITY_HIGH;
}

RenderEngine::RenderEngine() = default;

RenderEngine::~RenderEngine()
{
    stop();
    deleteRenderDevices(devices);
}

void RenderEngine::setRenderPriority(std::uint32_t value)
{
    if (value > PRIORITY_HIGH)
    {
        reportError("Invalid render priority specified!");
        return;
    }
    priority.store(value, std::memory_order_relaxed);
}

RenderDevice* RenderEngine::device(std::uint32_t index) const
{
    return index < devices.size() ? devices[index].get() : nullptr;
}

void RenderEngine::setDeviceUsesPriority(std::uint32_t index, bool flag)
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    if (RenderDevice* target = device(index))
        target->usesPriority = flag;
}

bool RenderEngine::deviceUsesPriority(std::uint32_t index) const
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    const RenderDevice* target = device(index);
    return target != nullptr && target->usesPriority;
}
