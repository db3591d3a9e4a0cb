#pragma once
// The render engine singleton: created on first use by the rendering code, stopped and deleted
// by the application stop. Its lifetime and the render priority live here so far; the devices
// and the render target join it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class RenderDevice;

class RenderEngine
{
public:
    // Created on the first call.
    static RenderEngine* instance();
    // Stops rendering when the engine exists; never creates it.
    static void stopRendering();
    // Deletes the engine when it exists.
    static void destroyInstance();

    RenderEngine();
    ~RenderEngine();
    RenderEngine(const RenderEngine&) = delete;
    RenderEngine& operator=(const RenderEngine&) = delete;

    // How much of a display GPU the launches of priority devices may take.
    enum RenderPriority : std::uint32_t
    {
        PRIORITY_LOW = 0,
        PRIORITY_MEDIUM = 1,
        PRIORITY_HIGH = 2,
    };

    // Read by every launch on the render threads; no lock.
    std::uint32_t renderPriority() const { return priority.load(std::memory_order_relaxed); }
    // Values above PRIORITY_HIGH are refused and leave the priority as it was.
    void setRenderPriority(std::uint32_t value);
    // The priority for a launch: the engine's, or PRIORITY_HIGH when there is no engine. Never
    // creates the engine and takes no lock, so a render thread may call it at any time.
    static std::uint32_t currentRenderPriority();

    std::uint32_t deviceCount() const { return static_cast<std::uint32_t>(devices.size()); }
    // Null for an index out of range.
    RenderDevice* device(std::uint32_t index) const;
    // Out of range: nothing, or false.
    void setDeviceUsesPriority(std::uint32_t index, bool flag);
    bool deviceUsesPriority(std::uint32_t index) const;

private:
    static std::recursive_mutex& globalMutex();
    void stop() {}

    std::vector<std::unique_ptr<RenderDevice>> devices;
    std::atomic<std::uint32_t> priority{PRIORITY_HIGH};
    mutable std::recursive_mutex engineMutex;
};
