#include "render/RenderEngine.h"

#include "app/Log.h"
#include "cuda/RenderDevice.h"

namespace {
std::unique_ptr<RenderEngine>& engineInstance()
{
    static std::unique_ptr<RenderEngine> engine;
    return engine;
}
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
        engineInstance() = std::make_unique<RenderEngine>();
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
    engineInstance().reset();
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
