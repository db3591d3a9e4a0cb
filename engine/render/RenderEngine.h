#pragma once
// The render engine singleton: created on first use by the rendering code, stopped and deleted
// by the application stop. Only its lifetime lives here so far; the devices and the render
// target join it.

#include <mutex>

class RenderEngine
{
public:
    // Null until something created the engine.
    static RenderEngine* instance();
    // Stops rendering when the engine exists; never creates it.
    static void stopRendering();
    // Deletes the engine when it exists.
    static void destroyInstance();

    RenderEngine() = default;
    RenderEngine(const RenderEngine&) = delete;
    RenderEngine& operator=(const RenderEngine&) = delete;

private:
    static std::recursive_mutex& globalMutex();
    void stop() {}
};
