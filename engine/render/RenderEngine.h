#pragma once
// The render engine singleton: owns the render devices, decides which of them render, holds the
// render priority, the one render target and the render threads that exist while it does.
// Created on first use by the rendering code, stopped and deleted by the application stop.
//
// Lock order, outermost first: the change manager's lock (a new engine reads the project's
// settings, a new render target registers with the manager, and a stop must not delete the target
// under a flush), the wait for the clients' holds on the target (stops only), the global mutex,
// the engine's mutex, then the render target's (render/RenderTarget.h).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "render/RenderView.h"

class RenderDevice;
class RenderTarget;
class RenderThread;

class RenderEngine
{
public:
    // Created on the first call; later calls take no lock.
    static RenderEngine* instance();
    // Stops rendering when the engine exists; never creates it. Takes the change manager's lock
    // first (a flush or a pick works on the target under it) and waits for the clients' holds on
    // the target (render/RenderTargetHold.h); refused, after an error line, on a thread that holds
    // the target itself.
    static void stopRendering();
    // Deletes the engine when it exists.
    static void destroyInstance();

    // Enumerates the devices and activates the first supported ones, up to the limit.
    RenderEngine();
    ~RenderEngine();
    RenderEngine(const RenderEngine&) = delete;
    RenderEngine& operator=(const RenderEngine&) = delete;

    // How many devices may render at once.
    static constexpr std::uint32_t maxActiveDevices = 12;

    // How much of a display GPU the launches of priority devices may take.
    enum RenderPriority : std::uint32_t
    {
        PRIORITY_LOW = 0,
        PRIORITY_MEDIUM = 1,
        PRIORITY_HIGH = 2,
    };

    // Read by the render threads once a batch, which pass it down with its launches; no lock.
    std::uint32_t renderPriority() const { return priority.load(std::memory_order_relaxed); }
    // Values above PRIORITY_HIGH are refused and leave the priority as it was.
    void setRenderPriority(std::uint32_t value);
    // The priority for a launch: the engine's, or PRIORITY_HIGH when there is no engine. Never
    // creates the engine and takes no lock, so a render thread may call it at any time.
    static std::uint32_t currentRenderPriority();

    // The device list never changes after construction: read without the lock.
    std::uint32_t deviceCount() const { return static_cast<std::uint32_t>(devices.size()); }
    // Null for an index out of range.
    RenderDevice* device(std::uint32_t index) const;
    // False for an index out of range.
    bool isSupportedDevice(std::uint32_t index) const;
    bool isDeviceActive(std::uint32_t index) const;
    // Unsupported devices and indices out of range are ignored. Activation beyond the limit is
    // refused with an error line; with a render target the device gets its render thread.
    void setDeviceActive(std::uint32_t index, bool active);
    // Makes exactly the listed devices active; indices that name no device are ignored.
    void setActiveDevices(const std::vector<std::uint32_t>& indices);
    // The number of active devices; failed receives how many of them have a render thread that
    // reports a failure.
    unsigned activeDeviceCount(unsigned* failed = nullptr) const;
    std::vector<std::uint32_t> activeDeviceIndices() const;
    std::vector<RenderDevice*> activeDevices() const;
    // The device's render thread, null when it has none or the index is out of range.
    RenderThread* renderThread(std::uint32_t index) const;

    // Out of range: nothing, or false.
    void setDeviceUsesPriority(std::uint32_t index, bool flag);
    bool deviceUsesPriority(std::uint32_t index) const;
    // Exactly the listed devices follow the render priority.
    void setPriorityDevices(const std::vector<std::uint32_t>& indices);
    std::vector<std::uint32_t> priorityDeviceIndices() const;

    // The render target, created with one render thread per active device when none exists. A new
    // target registers with the change manager: its creation takes the change manager's lock
    // before the engine's mutex, so never call this with the engine's mutex held.
    RenderTarget* renderTarget();
    // The render target, or null; never creates one.
    RenderTarget* existingRenderTarget() const;
    // Wakes the render threads of the render target, or creates it when none exists.
    void wakeRenderTarget();
    // Whether some active device has a render thread that runs.
    bool renderThreadRunning() const;

    // How the engine makes its render view: the windows register the maker at start and remove
    // it (null) at stop. Without a maker createRenderView answers null.
    static void setRenderViewMaker(RenderViewMaker maker);
    // The engine's one render view, made on the first call and connected to the render target
    // when one exists. The engine never deletes it: its owner does, and releases it first.
    RenderView* createRenderView();
    RenderView* renderView() const;
    // Forgets the view when it is the engine's own; any other pointer only gives a warning.
    void releaseRenderView(RenderView* released);
    // Called by a render thread whose device failed to initialise, possibly while the engine
    // holds its mutex to delete that very thread: it never waits for the engine's mutex, only
    // for the small lock that keeps the view from going while it is refreshed.
    void updateRenderView();

private:
    struct DeviceSlot
    {
        bool active = false;
        RenderThread* renderThread = nullptr; // owned by the device
    };

    static std::recursive_mutex& globalMutex();
    // Signals every render thread to exit, deletes them and the render target; the active
    // flags stay, so the next render target gets threads for the same devices.
    void stop();
    // The render target, created under the change manager's lock when none exists.
    RenderTarget* targetCreatedWhenMissing(bool wake);
    void activate(std::uint32_t index);
    void deactivate(std::uint32_t index);
    void createRenderTarget();

    std::vector<std::unique_ptr<RenderDevice>> devices;
    std::vector<DeviceSlot> slots;
    std::uint32_t activeCount = 0;
    std::unique_ptr<RenderTarget> target;
    std::atomic<std::uint32_t> priority{PRIORITY_HIGH};
    mutable std::recursive_mutex engineMutex;
    // Taken after the engine's mutex, or alone; guards the view pointer.
    mutable std::mutex viewMutex;
    RenderView* view = nullptr;
};
