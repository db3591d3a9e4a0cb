/*
 * Keeps the process's render engine, which owns the devices, records which are active and holds
 * the one render target they work on. instance() builds it with the supported devices active up to
 * the limit; renderTarget() or wakeRenderTarget() later creates the target and a render thread for
 * each active device. stop() takes threads and target down but leaves the active flags, so the
 * next request builds them again. Where several locks are needed, the order is change manager,
 * global mutex, engineMutex, viewMutex.
 */
#include "render/RenderEngine.h"

#include "base/Log.h"
#include "base/NeverDestroyed.h"
#include "base/ProcessExit.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodetypes/RenderDeviceChoice.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "render/EngineClientCall.h"
#include "render/RenderDevice.h"
#include "render/RenderTarget.h"
#include "render/RenderTargetHold.h"
#include "render/RenderThread.h"
#include "render/RenderView.h"
#include "render/SpectralTables.h"

#include <algorithm>

namespace {
// At namespace scope, not built on first use: whenever the engine is made, the holder is destroyed
// at the process's end only after the stop at exit has run (base/ProcessExit.h).
std::unique_ptr<RenderEngine> engineHolder;

std::unique_ptr<RenderEngine>& engineInstance()
{
    return engineHolder;
}

// The engine as other threads see it without the global mutex: instance's fast path, the
// launches' priority and render threads asking for a view refresh. It stays set until every
// render thread of the engine has ended.
std::atomic<RenderEngine*> publishedEngine{nullptr};

// The render priority the current project's settings keep, so that an engine created anew (after
// a restart of the library and the project's load, say) starts with the user's choice;
// PRIORITY_HIGH without one.
std::uint32_t storedRenderPriority()
{
    ProjectManager* projects = ProjectManager::instance();
    // Each link of the chain may be missing, from the manager to the settings node; all such cases
    // end in the default.
    Node* settings = projects != nullptr && projects->project && projects->project->settingsGraph
                         ? projects->project->settingsGraph->projectSettingsNode()
                         : nullptr;
    const AttributeValue* stored = settings != nullptr ? settings->attributes().find(A_RENDER_PRIORITY) : nullptr;
    const int value = stored != nullptr ? stored->getInt() : int(RenderEngine::PRIORITY_HIGH);
    // Checked while still signed, so a stored -1 becomes PRIORITY_HIGH instead of a huge unsigned
    // number.
    return value >= 0 && value <= int(RenderEngine::PRIORITY_HIGH) ? std::uint32_t(value)
                                                                     : std::uint32_t(RenderEngine::PRIORITY_HIGH);
}

std::vector<std::int32_t> signedIndices(const std::vector<std::uint32_t>& indices)
{
    return std::vector<std::int32_t>(indices.begin(), indices.end());
}

bool listed(const std::vector<std::uint32_t>& indices, std::uint32_t index)
{
    return std::find(indices.begin(), indices.end(), index) != indices.end();
}

std::atomic<RenderViewMaker> registeredViewMaker{nullptr};
} // namespace

std::recursive_mutex& RenderEngine::globalMutex()
{
    static NeverDestroyed<std::recursive_mutex> mutex;
    return *mutex;
}

RenderEngine* RenderEngine::instance()
{
    if (RenderEngine* engine = publishedEngine.load())
        return engine;
    // A new engine reads the render priority from the project's settings node.
    const ChangeManager::LockHold changesHeld = ChangeManager::holdLock();
    // Taken after the change manager's lock, as in stopRendering() and destroyInstance(); the
    // reverse order could deadlock with them.
    std::lock_guard<std::recursive_mutex> guard(globalMutex());
    // Asked again under the lock: another thread may have built the engine since the load above.
    if (!engineInstance())
    {
        engineInstance() = std::make_unique<RenderEngine>();
        // Published after the constructor has returned, so the lock-free path never hands out an
        // engine that is half built.
        publishedEngine.store(engineInstance().get());
    }
    return engineInstance().get();
}

void RenderEngine::stopRendering()
{
    // A flush compiles, and a pick reads the scene graph, under the change manager's lock: the
    // target is not deleted under either.
    const ChangeManager::LockHold changesHeld = ChangeManager::holdLock();
    if (RenderTargetHold::heldByThisThread())
    {
        Log::error("The render engine cannot stop inside a call that works on its render target: the stop is refused");
        return;
    }
    const RenderTargetHold::Clearance clientsOut;
    std::lock_guard<std::recursive_mutex> guard(globalMutex());
    if (RenderEngine* engine = engineInstance().get())
    {
        std::lock_guard<std::recursive_mutex> engineGuard(engine->engineMutex);
        // The engine itself survives with its devices and active flags; only the threads and the
        // target go.
        engine->stop();
    }
}

void RenderEngine::destroyInstance()
{
    // Waits before any of the locks below is taken, so a client call that needs one of them can
    // still finish.
    const bool callsEnded = EngineClientCall::beginDestruction(EngineClientCall::waitBound);
    {
        const ChangeManager::LockHold changesHeld = ChangeManager::holdLock();
        std::lock_guard<std::recursive_mutex> guard(globalMutex());
        RenderEngine* engine = engineInstance().get();
        publishedEngine.store(nullptr);
        if (engine != nullptr && !callsEnded)
        {
            // The call most likely waits on this very thread: the engine is left in place rather
            // than freed under it.
            Log::error("A render engine call of a client did not end within %lld s: the engine is left in place",
                       static_cast<long long>(EngineClientCall::waitBound.count()));
            engineInstance().release();
        }
        else if (engine != nullptr)
        {
            {
                // The guard has a scope of its own because engineMutex is a member of the engine:
                // it must be unlocked before reset() destroys it.
                std::lock_guard<std::recursive_mutex> engineGuard(engine->engineMutex);
                engine->stop();
            }
            engineInstance().reset();
        }
    }
    EngineClientCall::endDestruction();
}

std::uint32_t RenderEngine::currentRenderPriority()
{
    // Takes no lock, so launches can ask at any time, even while another thread holds engineMutex.
    const RenderEngine* engine = publishedEngine.load();
    return engine != nullptr ? engine->renderPriority() : PRIORITY_HIGH;
}

// slots is sized from devices, so devices must be declared first in the class; afterwards one
// index serves both lists.
RenderEngine::RenderEngine() : devices(createRenderDevices()), slots(devices.size())
{
    // The driver's state and the tables every render thread reads exist from here on: a stop at
    // the process's exit must come before their destruction.
    spectralTables();
    processExit::rearm();
    priority.store(storedRenderPriority());
    // The query captures this, so it must be withdrawn before the engine goes; the destructor does
    // that first.
    setRenderDeviceQuery([this] {
        return RenderDeviceChoice{signedIndices(activeDeviceIndices()), signedIndices(priorityDeviceIndices())};
    });
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    for (std::uint32_t index = 0; index < deviceCount(); ++index)
    {
        devices[index]->usesPriority = true;
        // No target exists yet, so this only marks the slot and counts it. Unsupported devices are
        // passed over, and those beyond the limit stay inactive with a logged error.
        setDeviceActive(index, true);
    }
}

RenderEngine::~RenderEngine()
{
    setRenderDeviceQuery(nullptr);
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    // Does nothing more if destroyInstance() has already stopped the engine. Threads must be gone
    // before the devices that delete them.
    stop();
    deleteRenderDevices(devices);
}

void RenderEngine::setRenderPriority(std::uint32_t value)
{
    // A refused value leaves the previous priority in force.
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

bool RenderEngine::isSupportedDevice(std::uint32_t index) const
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    const RenderDevice* candidate = device(index);
    return candidate != nullptr && candidate->isSupported();
}

bool RenderEngine::isDeviceActive(std::uint32_t index) const
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    return index < slots.size() && slots[index].active;
}

void RenderEngine::setDeviceActive(std::uint32_t index, bool active)
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    // isSupportedDevice() is false for an index past the end, so it also guards the slots access
    // after it. A repeated request returns here, which keeps activeCount from counting a device
    // twice.
    if (!isSupportedDevice(index) || slots[index].active == active)
        return;
    if (active)
        activate(index);
    else
        deactivate(index);
}

void RenderEngine::activate(std::uint32_t index)
{
    // Checked before anything changes: a refused device has neither thread nor flag.
    if (activeCount + 1 > maxActiveDevices)
    {
        Log::error("Can't activate device %u, because the maximum limit of %u GPUs has been reached.", index,
                   maxActiveDevices);
        return;
    }
    DeviceSlot& slot = slots[index];
    // Without a target the slot is only marked, and createRenderTarget() supplies the thread
    // later. With one, the flag and the count wait until the thread exists, so a failure leaves
    // the device inactive.
    if (target)
    {
        slot.renderThread = devices[index]->createRenderThread(*target);
        if (slot.renderThread == nullptr)
            return;
    }
    slot.active = true;
    ++activeCount;
}

void RenderEngine::deactivate(std::uint32_t index)
{
    // Callers hold engineMutex and pass an active slot; an inactive one would lower activeCount
    // once too often.
    devices[index]->deleteRenderThread();
    slots[index].renderThread = nullptr;
    slots[index].active = false;
    --activeCount;
}

void RenderEngine::setActiveDevices(const std::vector<std::uint32_t>& indices)
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    // Every thread that is going to be deleted starts stopping before the first one is waited
    // for.
    for (std::uint32_t index = 0; index < deviceCount(); ++index)
        if (!listed(indices, index) && slots[index].renderThread != nullptr)
            slots[index].renderThread->signalThreadShouldExit();
    // Removals come before additions so that the places they free count towards the limit. Going
    // from devices 0 and 1 to 1 and 2, the count falls to 1 and returns to 2, never reaching 3.
    for (std::uint32_t index = 0; index < deviceCount(); ++index)
        if (!listed(indices, index) && slots[index].active)
            deactivate(index);
    // Walking the devices rather than the list makes duplicates harmless and ignores indices past
    // the end.
    for (std::uint32_t index = 0; index < deviceCount(); ++index)
        if (listed(indices, index) && !slots[index].active)
            setDeviceActive(index, true);
}

unsigned RenderEngine::activeDeviceCount(unsigned* failed) const
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    if (failed != nullptr)
    {
        *failed = 0;
        // Devices without a thread are not counted as failed, so the result is 0 while no target
        // exists.
        for (const DeviceSlot& slot : slots)
            if (slot.active && slot.renderThread != nullptr && slot.renderThread->renderStatus() != 0)
                ++*failed;
    }
    return activeCount;
}

RenderThread* RenderEngine::renderThread(std::uint32_t index) const
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    // Null also for an active device as long as there is no target.
    return index < slots.size() ? slots[index].renderThread : nullptr;
}

std::vector<std::uint32_t> RenderEngine::activeDeviceIndices() const
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    std::vector<std::uint32_t> indices;
    for (std::uint32_t index = 0; index < slots.size(); ++index)
        if (slots[index].active)
            indices.push_back(index);
    return indices;
}

std::vector<RenderDevice*> RenderEngine::activeDevices() const
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    std::vector<RenderDevice*> active;
    // activeDeviceIndices() locks engineMutex again, which works because the mutex is recursive.
    for (std::uint32_t index : activeDeviceIndices())
        active.push_back(devices[index].get());
    return active;
}

void RenderEngine::setDeviceUsesPriority(std::uint32_t index, bool flag)
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    // This local target is a device and hides the member of the same name, the render target.
    if (RenderDevice* target = device(index))
        target->usesPriority = flag;
}

bool RenderEngine::deviceUsesPriority(std::uint32_t index) const
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    const RenderDevice* target = device(index);
    return target != nullptr && target->usesPriority;
}

void RenderEngine::setPriorityDevices(const std::vector<std::uint32_t>& indices)
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    // Sets the flag on every device, active or not; an empty list clears it everywhere.
    for (std::uint32_t index = 0; index < deviceCount(); ++index)
        devices[index]->usesPriority = listed(indices, index);
}

std::vector<std::uint32_t> RenderEngine::priorityDeviceIndices() const
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    std::vector<std::uint32_t> indices;
    for (std::uint32_t index = 0; index < deviceCount(); ++index)
        if (devices[index]->usesPriority)
            indices.push_back(index);
    return indices;
}

RenderTarget* RenderEngine::renderTarget()
{
    return targetCreatedWhenMissing(false);
}

RenderTarget* RenderEngine::existingRenderTarget() const
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    // Null before the first request and after a stop; nothing is created here.
    return target.get();
}

void RenderEngine::wakeRenderTarget()
{
    targetCreatedWhenMissing(true);
}

RenderTarget* RenderEngine::targetCreatedWhenMissing(bool wake)
{
    {
        // This scope ends before the change manager's lock is requested: waiting for that lock
        // with engineMutex held would reverse the order stopRendering() uses. An existing target
        // is thus found without the change manager.
        std::lock_guard<std::recursive_mutex> guard(engineMutex);
        if (target)
        {
            if (wake)
                target->wakeRenderThreads();
            return target.get();
        }
    }
    const ChangeManager::LockHold changesHeld = ChangeManager::holdLock();
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    // Another thread may have created the target while engineMutex was free. Only a target that
    // was already there is woken.
    if (!target)
        createRenderTarget();
    else if (wake)
        target->wakeRenderThreads();
    return target.get();
}

bool RenderEngine::renderThreadRunning() const
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    for (std::uint32_t index = 0; index < slots.size(); ++index)
        if (slots[index].active && slots[index].renderThread != nullptr && slots[index].renderThread->isThreadRunning())
            return true;
    return false;
}

void RenderEngine::createRenderTarget()
{
    // Runs with engineMutex held and no target present. It must exist before the loop, which
    // passes it to each new render thread.
    target = std::make_unique<RenderTarget>(*this);
    for (std::uint32_t index = 0; index < slots.size(); ++index)
    {
        DeviceSlot& slot = slots[index];
        if (!slot.active)
            continue;
        slot.renderThread = devices[index]->createRenderThread(*target);
        if (slot.renderThread == nullptr)
            deactivate(index);
    }
    // Told last, when the threads are in place. If the view is made later, createRenderView()
    // makes this link instead.
    if (RenderView* shown = renderView())
        shown->setRenderTarget(target.get());
}

void RenderEngine::setRenderViewMaker(RenderViewMaker maker)
{
    registeredViewMaker.store(maker);
}

RenderView* RenderEngine::createRenderView()
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    if (view == nullptr)
    {
        const RenderViewMaker maker = registeredViewMaker.load();
        // Called without viewMutex, which is not recursive, so a maker may call renderView(). If
        // it returns null nothing is stored, and the next call tries again.
        RenderView* made = maker != nullptr ? maker() : nullptr;
        if (made == nullptr)
            return nullptr;
        {
            // The pointer changes only with both mutexes held, so either one is enough for reading
            // it.
            const std::lock_guard<std::mutex> viewGuard(viewMutex);
            view = made;
        }
        if (target)
            made->setRenderTarget(target.get());
    }
    return view;
}

RenderView* RenderEngine::renderView() const
{
    const std::lock_guard<std::mutex> viewGuard(viewMutex);
    return view;
}

void RenderEngine::releaseRenderView(RenderView* released)
{
    std::lock_guard<std::recursive_mutex> guard(engineMutex);
    const std::lock_guard<std::mutex> viewGuard(viewMutex);
    // The engine only forgets the pointer and does not delete the view. A pointer other than the
    // current one changes nothing.
    if (released == view)
        view = nullptr;
    else
        Log::warning("Trying to release render view that wasn't created in engine.");
}

void RenderEngine::updateRenderView()
{
    // Avoids engineMutex: render threads ask for refreshes, and a thread waiting for that mutex
    // could not end while stop() holds it and waits for the thread. Holding viewMutex through the
    // call keeps releaseRenderView() from returning during a refresh.
    const std::lock_guard<std::mutex> viewGuard(viewMutex);
    if (view != nullptr)
        view->refreshStatistics();
}

void RenderEngine::stop()
{
    // The view lets go of the target before anything of it is taken down.
    if (RenderView* shown = renderView())
        shown->setRenderTarget(nullptr);
    // All threads are signalled before the first is waited for, so they wind down side by side
    // instead of one after another.
    for (DeviceSlot& slot : slots)
        if (slot.renderThread != nullptr)
            slot.renderThread->signalThreadShouldExit();
    for (std::uint32_t index = 0; index < slots.size(); ++index)
    {
        if (slots[index].renderThread == nullptr)
            continue;
        devices[index]->deleteRenderThread();
        // Only the thread pointer is cleared; active and activeCount stay, and
        // createRenderTarget() uses them to restart the same devices.
        slots[index].renderThread = nullptr;
    }
    // Last, because the render threads were created with a reference to the target.
    target.reset();
}
