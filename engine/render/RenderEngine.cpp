#include "render/RenderEngine.h"

#include <memory>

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
