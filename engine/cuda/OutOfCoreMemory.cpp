/*
 * Registers host buffers with the CUDA driver so that devices can reach them, and shares one
 * registration among all devices that use the same bytes. Acquiring looks the buffer up by its
 * data address and registers it only on first use, within the RAM limit and inside a private
 * context; releasing removes a device and unregisters the memory once no user is left. One
 * registry, guarded by its lock, holds the entries, the byte total and that context.
 */
#include "cuda/OutOfCoreMemory.h"

#include "base/Log.h"
#include "base/NeverDestroyed.h"
#include "cuda/standin/CudaDriver.h"

#include <map>
#include <mutex>
#include <set>

namespace {

constexpr unsigned privateContextFlags = CU_CTX_MAP_HOST;
// Portable makes the pinning count in every context, not just the private one; the device map is
// what allows a device pointer to be asked for later.
constexpr unsigned registerFlags = CU_MEMHOSTREGISTER_PORTABLE | CU_MEMHOSTREGISTER_DEVICEMAP;

struct Entry
{
    OutOfCoreHandle buffer;
    std::multiset<std::uint32_t> users;
};

// used is the sum of the sizes of all entries, and entryCount moves in step with the map. While
// there are entries, privateContext is not null.
struct Registry
{
    std::recursive_mutex lock;
    std::map<const unsigned char*, Entry> entries;
    std::uint64_t used = 0;
    std::uint64_t entryCount = 0;
    CUcontext privateContext = nullptr;
};

Registry& registry()
{
    // Render threads map their handles until the library's stop at process exit has joined them.
    static NeverDestroyed<Registry> instance;
    return *instance;
}

// Handles to the same bytes share a key, and an empty handle gets null, which no entry has.
const unsigned char* keyOf(const OutOfCoreHandle& handle)
{
    return handle ? handle->data() : nullptr;
}

// Unregisters an entry's memory and forgets it; the bytes stop counting even when the driver
// refuses.
bool dropEntry(Registry& r, std::map<const unsigned char*, Entry>::iterator entry)
{
    const OutOfCoreHandle& buffer = entry->second.buffer;
    const bool unregistered = cuMemHostUnregister(const_cast<unsigned char*>(buffer->data())) == CUDA_SUCCESS;
    // buffer refers into the entry, so its size has to be read before the erase below.
    r.used -= buffer->size();
    if (!unregistered)
        Log::error("Failed to free page-locked memory");
    r.entries.erase(entry);
    --r.entryCount;
    return unregistered;
}

// Success leaves the private context current and must be paired with one leavePrivateContext call.
bool enterPrivateContext(Registry& r, int deviceHandle)
{
    if (r.privateContext == nullptr)
    {
        CUcontext created = nullptr;
        if (cuCtxCreate(&created, privateContextFlags, deviceHandle) != CUDA_SUCCESS)
        {
            Log::error("Failed to create CUDA context");
            return false;
        }
        // cuCtxCreate already makes the new context current, so pushing it too would leave one
        // context too many on the stack.
        r.privateContext = created;
        return true;
    }
    if (cuCtxPushCurrent(r.privateContext) != CUDA_SUCCESS)
    {
        Log::error("Failed to push CUDA context");
        return false;
    }
    return true;
}

bool leavePrivateContext()
{
    if (cuCtxPopCurrent(nullptr) == CUDA_SUCCESS)
        return true;
    Log::error("Failed to pop CUDA context");
    return false;
}

} // namespace

// --------------------------------------------------------------------------------------------
// Registry

std::uint64_t outOfCoreMemoryUsed()
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    return r.used;
}

OutOfCoreHandle acquireOutOfCoreMemory(CudaDevice& device, const OutOfCoreHandle& buffer)
{
    if (!buffer)
        return {};
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    const auto existing = r.entries.find(keyOf(buffer));
    // A buffer already registered costs nothing more, so neither the limit nor the driver is
    // consulted.
    if (existing != r.entries.end())
    {
        existing->second.users.insert(device.index());
        return existing->second.buffer;
    }

    const std::uint64_t length = buffer->size();
    const std::uint64_t limit = OutOfCorePreferences::ramLimitBytes();
    // Testing length first keeps the subtraction from wrapping. With a limit of 100 and 70 used,
    // 30 more bytes fit exactly (70 > 70 is false), while 40 are refused (70 > 60).
    if (length > limit || r.used > limit - length)
    {
        Log::error("Out-of-core memory limit exceeded");
        return {};
    }
    if (!enterPrivateContext(r, device.handle()))
        return {};
    void* data = const_cast<unsigned char*>(buffer->data());
    // The result is only noted here, because the private context has to be left whether or not
    // this worked.
    const bool registered = cuMemHostRegister(data, length, registerFlags) == CUDA_SUCCESS;
    if (!leavePrivateContext())
    {
        // The private context is still current here: take the registration back inside it and
        // leave the caller's context current again.
        if (registered)
            cuMemHostUnregister(data);
        leavePrivateContext();
        return {};
    }
    if (!registered)
    {
        Log::error("Failed to allocate page-locked memory");
        return {};
    }
    // Booked only after every driver call has succeeded, so a failed acquire leaves the totals
    // untouched.
    r.used += length;
    r.entries[keyOf(buffer)] = {buffer, {device.index()}};
    ++r.entryCount;
    return buffer;
}

bool releaseOutOfCoreMemory(OutOfCoreHandle& handle, std::uint32_t deviceIndex)
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    const auto entry = r.entries.find(keyOf(handle));
    if (!handle || entry == r.entries.end())
    {
        reportError("Deallocating a dangling reference");
        return false;
    }
    entry->second.users.erase(deviceIndex);
    // The caller's handle is emptied even if unregistering fails below; dropEntry works from the
    // entry's own handle.
    handle = nullptr;
    if (!entry->second.users.empty())
        return true;
    return dropEntry(r, entry);
}

bool releaseDeviceOutOfCoreMemory(std::uint32_t deviceIndex)
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    // Entries are only made after the context exists, and it goes only when none are left, so
    // there is nothing to release.
    if (r.privateContext == nullptr)
        return true;
    bool released = true;
    for (auto entry = r.entries.begin(); entry != r.entries.end();)
    {
        // Steps on first, since dropEntry erases the current element and invalidates its iterator.
        const auto current = entry++;
        current->second.users.erase(deviceIndex);
        // dropEntry stands on the left of && so that it still runs after an earlier failure.
        if (current->second.users.empty())
            released = dropEntry(r, current) && released;
    }
    // Remaining entries belong to other devices and keep the context alive.
    if (r.entries.empty())
    {
        if (cuCtxDestroy(r.privateContext) != CUDA_SUCCESS)
        {
            Log::error("Failed to destroy CUDA context");
            released = false;
        }
        // Forgotten even if destroying it failed, so the next acquire creates a new one.
        r.privateContext = nullptr;
    }
    return released;
}

// Asks the driver directly, without the registry or its lock; 0 means an empty handle or a
// refusal.
std::uint64_t outOfCoreDevicePointer(const OutOfCoreHandle& handle)
{
    CUdeviceptr pointer = 0;
    if (!handle || cuMemHostGetDevicePointer(&pointer, const_cast<unsigned char*>(handle->data()), 0) != CUDA_SUCCESS)
    {
        Log::error("No device pointer for out-of-core memory %p", static_cast<const void*>(keyOf(handle)));
        return 0;
    }
    return pointer;
}
