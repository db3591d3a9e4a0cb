// The CPU driver: every device is the machine's CPU, device pointers are host addresses of
// allocations this file tracks, and a launch runs the kernel's block function over the
// device's worker pool. Bookkeeping happens under one mutex; kernels run outside it.
#include "cuda/standin/DriverControl.h"

#include "base/NeverDestroyed.h"
#include "base/UsableCpus.h"
#include "cuda/standin/ModuleInstance.h"
#include "cuda/standin/WorkerPool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace cudaStandIn {

namespace {

// Bounds the call log and the launch log separately. Past it the oldest record goes first, so in a
// very long run a count taken from a log covers only the newest 200000 entries.
constexpr std::size_t logLimit = 200000;
// Also the unit that allocation sizes are rounded up to, because aligned_alloc wants a size that
// is a multiple of the alignment.
constexpr std::size_t allocationAlignment = 256;
constexpr std::size_t pitchAlignment = 256;

// Device memory comes from aligned_alloc, which must be paired with free; the default deleter
// would use delete[] on it.
struct FreeDeleter
{
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

// A device address range a copy, clear, binding or kernel may touch.
struct DeviceRange
{
    // Linear and Pitched ranges own their storage, count towards the device's used bytes and can
    // be freed by cuMemFree. Global ranges point into a loaded module's storage and HostRegistered
    // ones into the host's, so dropping such a range frees no memory.
    enum class Kind { Linear, Pitched, Global, HostRegistered };
    Kind kind = Kind::Linear;
    std::size_t bytes = 0;
    // Null for globals and portable host registrations; a registration without
    // CU_MEMHOSTREGISTER_PORTABLE belongs to the context it was made in and goes with it.
    CUctx_st* context = nullptr;
    // Tells releaseRange which device's used bytes to lower, without going through the context.
    CUdevice device = 0;
    std::unique_ptr<unsigned char, FreeDeleter> storage; // only for allocations
    // The write generation of an allocation (see TextureView::generation); 0 for globals, which
    // kernels write through their own pointers, and host registrations, which the host writes
    // without the driver; a read-only registration (the host leaves the bytes as they are while
    // it lasts) takes one when it is made.
    std::uint64_t generation = 0;
};

// A countdown to one failure. Each use of the entry point lowers it, and the use that brings it to
// 0 fails with the code and removes the entry: with remaining 3, two calls pass and the third
// fails.
struct CallFault
{
    unsigned remaining = 0;
    CUresult code = CUDA_SUCCESS;
};

// Everything the driver knows, shared by all threads and guarded by the mutex; only the stack of
// current contexts lives outside, one for each thread. The maps are keyed by the very pointers
// handed out as handles, so a handle can be tested for life by a lookup, before anything is read
// through it. That order matters in each entry point, as a stale handle points to freed memory.
struct DriverState
{
    std::mutex mutex;
    bool initialised = false;
    int version = 7000;
    std::vector<DeviceConfig> devices{defaultDevice()};
    // 0 stands for as many threads as the process has processors to use.
    unsigned workersPerDevice = 0;
    // What fresh device memory holds: a GPU leaves it undefined, never cleared, so a missing
    // clear shows as this pattern (NaN as floats, -1 as integers) instead of hiding behind zeros.
    unsigned char freshByte = freshMemoryPattern;
    // The newest allocation's fill with freshByte, put off until some call other than a copy that
    // covers it all: an upload would overwrite the fill at once, and filling first costs a second
    // pass over fresh pages. Only one allocation waits, so memory is filled in allocation order.
    struct PendingFill
    {
        // 0 marks the slot as empty.
        CUdeviceptr address = 0;
        std::uint64_t generation = 0;
        // The pattern in force when the memory was allocated; a later setFreshMemoryPattern does
        // not change a fill that is already waiting.
        unsigned char byte = 0;
    } pendingFill;
    // Bytes of allocations written with freshByte since the last reset.
    std::uint64_t freshFilledBytes = 0;
    std::function<void(const std::string&)> messageSink;

    std::map<CUctx_st*, std::unique_ptr<CUctx_st>> contexts;
    std::map<CUmod_st*, std::unique_ptr<CUmod_st>> modules;
    std::map<CUarray_st*, std::unique_ptr<CUarray_st>> arrays;
    // Keyed by the first address. Lookups take the last range that starts at or below an address
    // and look at no other, so they rely on ranges that do not overlap; cuMemHostRegister refuses
    // host memory that would break this.
    std::map<CUdeviceptr, DeviceRange> ranges;
    // Plain pointers to objects that the modules own. They must be taken out before their module
    // is destroyed, or a dead handle would still pass as live.
    std::set<CUtexref_st*> textures;
    std::set<CUfunc_st*> functions;
    // The bytes asked for, without the rounding to the alignment, summed over a device's
    // allocations and arrays. Host registrations and module globals are not counted.
    std::map<CUdevice, std::uint64_t> usedBytes;
    // Lines for objects that were still there when their context was destroyed. leaks() reports
    // them together with what is alive when it is asked.
    std::vector<std::string> reclaimed;
    // Write generations are drawn from one counter that no reset winds back, so that memory freed
    // and allocated again at the same address never carries a generation it had before.
    std::uint64_t lastGeneration = 0;
    std::map<CUarray_st*, std::uint64_t> arrayGenerations;

    std::map<std::string, CallFault> callFaults;
    // Launches left until the injected failure, by kernel entry name.
    std::map<std::string, unsigned> launchFaults;
    // Counts the launches begun: each names the allocations its blocks found by its number.
    // Never reset, so that no later launch takes a number that threads still remember.
    unsigned long long launchesBegun = 0;
    std::deque<CallRecord> calls;
    std::deque<LaunchRecord> launches;
    // Shared ownership, because a launch runs without the lock: it holds its own reference, so
    // that a reset or a new worker count can empty this map meanwhile without destroying the pool
    // under it.
    std::map<CUdevice, std::shared_ptr<WorkerPool>> pools;
};

// The state is made at the first use, and the language makes that happen once even when several
// threads arrive together.
DriverState& state()
{
    static NeverDestroyed<DriverState> driver;
    return *driver;
}

// The current context is the last element. Another thread may destroy a context that is still
// listed here, so read the top through currentContext, which drops dead entries first.
thread_local std::vector<CUctx_st*> contextStack;

// The pointer leads into the device list and is good only while the lock is held: setDevices and
// reset replace the whole list. A launch therefore copies the handle before it unlocks.
const DeviceConfig* findDevice(DriverState& s, CUdevice handle)
{
    for (const DeviceConfig& device : s.devices)
        if (device.handle == handle)
            return &device;
    return nullptr;
}

// An attribute the configuration lacks counts as 0. Where it is used as a limit, nothing fits: a
// device configured without a largest grid size refuses each launch, since even a grid of 1 is
// above 0.
int attributeOf(const DeviceConfig& device, int attribute)
{
    const auto found = device.attributes.find(attribute);
    return found == device.attributes.end() ? 0 : found->second;
}

// Needs the driver lock. Only dead entries at the top are removed; one further down stays until
// the entries above it are popped. The test compares addresses and never follows the pointer,
// which may already be dangling.
CUctx_st* currentContext(DriverState& s)
{
    while (!contextStack.empty() && s.contexts.count(contextStack.back()) == 0)
        contextStack.pop_back(); // destroyed elsewhere
    return contextStack.empty() ? nullptr : contextStack.back();
}

// Returns true when the sum does not fit, and sum then holds the wrapped value, so it must not be
// used. Adding 1 to the largest size_t gives true and a sum of 0.
bool addOverflows(std::size_t a, std::size_t b, std::size_t& sum)
{
    return __builtin_add_overflow(a, b, &sum);
}

// Counts before it returns, so the first generation is 1 and 0 stays free to mean that a range has
// none.
std::uint64_t freshGeneration(DriverState& s)
{
    return ++s.lastGeneration;
}

// A write to device memory through the driver: the allocation holding it gets a new generation.
void noteWrite(DriverState& s, CUdeviceptr address)
{
    // The first range that starts above the address; the one before it is the only one that can
    // hold the address. The end of that range is not tested here, so callers check the address
    // with rangeBytes first.
    auto found = s.ranges.upper_bound(address);
    if (found == s.ranges.begin())
        return;
    DeviceRange& range = std::prev(found)->second;
    // Globals and ordinary host registrations must stay at 0: a number would promise that writes
    // to them are noticed, and kernels or the host write them unseen. A read-only registration
    // that is written through the driver does get a new number.
    const bool known = range.kind == DeviceRange::Kind::Linear || range.kind == DeviceRange::Kind::Pitched ||
                       (range.kind == DeviceRange::Kind::HostRegistered && range.generation != 0);
    if (known)
        range.generation = freshGeneration(s);
}

// Fills the allocation still waiting for its fresh pattern, if it still exists: a reset or free may
// have dropped it, and its address may now belong to another allocation with another generation.
void fillPending(DriverState& s)
{
    // Empties the slot before anything else, so that each fill is handled once whether or not its
    // allocation still exists.
    const DriverState::PendingFill pending = std::exchange(s.pendingFill, {});
    if (pending.address == 0)
        return;
    const auto found = s.ranges.find(pending.address);
    // No generation is given out twice, so an equal number proves that this is the same
    // allocation, with storage of its own, and not a host registration at a reused address. It
    // also means that the fill has to come before any noteWrite on the allocation: a changed
    // generation would make this test fail and leave the memory without its pattern.
    if (found != s.ranges.end() && found->second.generation == pending.generation)
    {
        // Covers the requested bytes; the tail up to the rounded size was filled by allocate.
        std::memset(found->second.storage.get(), pending.byte, found->second.bytes);
        s.freshFilledBytes += found->second.bytes;
    }
}

// An upload that writes the waiting allocation whole makes its fill needless.
bool dropPendingFillCoveredBy(DriverState& s, CUdeviceptr destination, std::size_t bytes)
{
    // The test for 0 keeps an empty slot, whose address is 0, from matching a null destination.
    if (destination == 0 || destination != s.pendingFill.address)
        return false;
    const auto found = s.ranges.find(destination);
    // Only an upload of exactly the allocation's size counts. One of 100 bytes into a waiting
    // allocation of 256 must let the fill run first, so that the other 156 bytes show the pattern.
    if (found == s.ranges.end() || found->second.generation != s.pendingFill.generation ||
        found->second.bytes != bytes)
        return false;
    s.pendingFill = {};
    return true;
}

// Arrays are not in the range map, so their generations are kept by handle. cuArrayCreate calls
// this as well, which gives an array a number before its first upload.
void noteArrayWrite(DriverState& s, CUarray_st* array)
{
    s.arrayGenerations[array] = freshGeneration(s);
}

// The storage behind [address, address + bytes) when it lies inside one live range.
unsigned char* rangeBytes(DriverState& s, CUdeviceptr address, std::size_t bytes, const DeviceRange** which = nullptr)
{
    // Works out whether an access is allowed, for copies, bindings and kernels alike. A span that
    // runs from one range into a neighbouring one is refused even if both are live.
    if (address == 0)
        return nullptr;
    auto found = s.ranges.upper_bound(address);
    if (found == s.ranges.begin())
        return nullptr;
    --found;
    const std::size_t offset = static_cast<std::size_t>(address - found->first);
    std::size_t end = 0;
    // Tested in steps so that no sum can wrap. For a range of 256 bytes and an offset of 128, 128
    // bytes end at 256 and pass, while 129 are refused. A span of 0 bytes passes, even one at the
    // very end of the range.
    if (offset > found->second.bytes || addOverflows(offset, bytes, end) || end > found->second.bytes)
        return nullptr;
    if (which != nullptr)
        *which = &found->second;
    return reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(address));
}

// Writes the pairs as "width=4 height=2", the form the call log keeps. Signed values are cast to
// unsigned by the callers, so an ordinal of -1 appears as 18446744073709551615.
std::string describe(std::initializer_list<std::pair<const char*, unsigned long long>> values)
{
    std::string text;
    for (const auto& [name, value] : values)
    {
        if (!text.empty())
            text += ' ';
        text += name;
        text += '=';
        text += std::to_string(value);
    }
    return text;
}

// Turns a host pointer into the integer used as device address and as key of the range map.
unsigned long long number(const void* pointer)
{
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer));
}

// One entry point's use: takes the driver lock, applies an injected failure, checks the driver
// start and the current context, and records the result in the call log.
class Call
{
public:
    // The lock is taken here and held until the object goes, unless the entry point releases it
    // itself. The mutex is not recursive, so while a Call holds it the code must not create a
    // second one or use a control function that locks. The state reference is declared before the
    // guard because members are set up in that order and the guard needs it. The name is kept as a
    // bare pointer and so has to be a string literal or live as long.
    Call(const char* name, std::string arguments = {})
        : s(state()), guard(s.mutex), name(name), arguments(std::move(arguments))
    {
    }

    // CUDA_SUCCESS when the call may go on.
    CUresult begin(bool needsInit, bool needsContext)
    {
        // Every call may read or hand out the memory, so a fill put off waits no longer; only an
        // upload decides for itself, as it may make the fill needless, and a call that neither
        // reads nor writes device memory leaves it waiting (the engine asks for the free memory
        // between an allocation and the upload that overwrites it).
        if (!defersFill && !leavesFillWaiting)
            fillPending(s);
        // Injected failures come before all other checks, so a call counts towards the failure
        // even when it would have been refused anyway, for instance because the driver was not
        // started.
        const auto fault = s.callFaults.find(name);
        if (fault != s.callFaults.end() && --fault->second.remaining == 0)
        {
            const CUresult code = fault->second.code;
            s.callFaults.erase(fault);
            return code;
        }
        if (needsInit && !s.initialised)
            return CUDA_ERROR_NOT_INITIALIZED;
        // Also removes contexts destroyed by other threads from the top of this thread's stack,
        // which the pop and create calls count on.
        context = currentContext(s);
        if (needsContext && context == nullptr)
            return CUDA_ERROR_INVALID_CONTEXT;
        // After a failed launch the context stays failed: each call that needs it gets the same
        // error back and does nothing. The ways out are to destroy the context or, in a test,
        // clearFaults.
        if (needsContext && context->stickyError != CUDA_SUCCESS && !managesContexts())
            return context->stickyError;
        return CUDA_SUCCESS;
    }

    // Each path out of an entry point goes through here, or the call would be missing from the
    // log. It passes the result through, so that callers can return it in one statement.
    CUresult end(CUresult result)
    {
        // A launch gives the lock up while its kernel runs; the log must not be touched without
        // it.
        if (!guard.owns_lock())
            guard.lock();
        // Catches uploads that were refused before they dealt with the waiting fill. After a
        // successful upload the slot is already empty and this does nothing.
        if (defersFill)
            fillPending(s);
        s.calls.push_back({name, result, arguments});
        if (s.calls.size() > logLimit)
            s.calls.pop_front();
        return result;
    }

    // Making a context current or not works on a failed context too; it must, to destroy it.
    bool managesContexts() const
    {
        // The call log's names double as identity here: renaming an entry point in its Call would
        // change how it treats a failed context.
        return std::strcmp(name, "cuCtxPopCurrent") == 0 || std::strcmp(name, "cuCtxPushCurrent") == 0;
    }

    DriverState& s;
    std::unique_lock<std::mutex> guard;
    bool defersFill = false;
    bool leavesFillWaiting = false;
    const char* name;
    std::string arguments;
    CUctx_st* context = nullptr;
};

// Sets config to null on failure. Callers chain it behind begin() with "||", so the device is
// looked up only when the call may go on, and one variable carries whichever error came first.
CUresult checkDevice(DriverState& s, CUdevice device, const DeviceConfig*& config)
{
    config = findDevice(s, device);
    return config == nullptr ? CUDA_ERROR_INVALID_DEVICE : CUDA_SUCCESS;
}

// Shared by the linear and the pitched allocation. Callers have run begin() with a context
// required and have refused a size of 0. Nothing is recorded until the storage exists, so a
// failure leaves the used bytes and the range map as they were.
CUresult allocate(Call& call, CUdeviceptr* pointer, std::size_t bytes, DeviceRange::Kind kind)
{
    DriverState& s = call.s;
    const DeviceConfig* device = findDevice(s, call.context->device);
    if (device == nullptr)
        return CUDA_ERROR_INVALID_DEVICE;
    std::uint64_t& used = s.usedBytes[device->handle];
    // The used bytes are capped at the total before the subtraction, which would otherwise wrap
    // after setDevices made the memory smaller. With a total of 100 and 120 in use, the difference
    // is 0 and any request fails.
    if (bytes > device->totalMemory - std::min<std::uint64_t>(used, device->totalMemory))
        return CUDA_ERROR_OUT_OF_MEMORY;
    // Rounds up to the alignment: 300 bytes become 512. Close to the largest size_t the addition
    // wraps and gives a smaller number, which the next test turns into an out-of-memory error.
    const std::size_t rounded = (bytes + allocationAlignment - 1) / allocationAlignment * allocationAlignment;
    if (rounded < bytes)
        return CUDA_ERROR_OUT_OF_MEMORY;
    auto* storage = static_cast<unsigned char*>(std::aligned_alloc(allocationAlignment, rounded));
    if (storage == nullptr)
        return CUDA_ERROR_OUT_OF_MEMORY;
    // The tail past the requested size is filled at once: no copy ever reaches it.
    std::memset(storage + bytes, s.freshByte, rounded - bytes);
    DeviceRange range;
    range.kind = kind;
    range.bytes = bytes;
    range.context = call.context;
    range.device = device->handle;
    range.storage.reset(storage);
    // Identifies this allocation for the waiting fill as well, so it has to be set before the slot
    // is written below.
    range.generation = freshGeneration(s);
    const CUdeviceptr address = number(storage);
    // The slot has room for one allocation. Emptying it here means that an earlier one cannot lose
    // its pattern, whatever the calling entry point did in begin().
    fillPending(s);
    s.pendingFill = {address, range.generation, s.freshByte};
    s.ranges[address] = std::move(range);
    used += bytes;
    *pointer = address;
    return CUDA_SUCCESS;
}

// Erasing the entry frees the storage of an allocation and makes the iterator invalid, so a caller
// that walks the map steps on before it calls this. The used bytes are lowered first, while the
// range can still be read.
void releaseRange(DriverState& s, std::map<CUdeviceptr, DeviceRange>::iterator range)
{
    if (range->second.kind == DeviceRange::Kind::Linear || range->second.kind == DeviceRange::Kind::Pitched)
        s.usedBytes[range->second.device] -= range->second.bytes;
    s.ranges.erase(range);
}

// The array's own entry goes last, as erasing it destroys the object that the line above reads
// from.
void releaseArray(DriverState& s, CUarray_st* array)
{
    s.usedBytes[array->device] -= array->storage.size();
    s.arrayGenerations.erase(array);
    s.arrays.erase(array);
}

// Takes out everything that points into the module, then destroys it. In the other order the
// texture, function and range entries would refer to freed memory, and a stale handle could still
// pass as live.
void releaseModule(DriverState& s, CUmod_st* module)
{
    for (auto& [name, texture] : module->textures)
        s.textures.erase(texture.get());
    for (auto& [name, function] : module->functions)
        s.functions.erase(function.get());
    for (auto& [name, global] : module->globals)
        s.ranges.erase(number(global.bytes.data()));
    s.modules.erase(module);
}

// Releases all that belongs to the context and removes it last. The caller has checked that the
// handle is live. Threads that still have the pointer on their stacks drop it the next time they
// ask for their current context.
void destroyContext(DriverState& s, CUctx_st* context)
{
    // Nothing could be released in a failed context: destroying it is how its owner frees it all.
    const bool failed = context->stickyError != CUDA_SUCCESS;
    const auto noteReclaimed = [&s, failed](std::string line) {
        if (!failed)
            s.reclaimed.push_back(std::move(line));
    };
    // Collected first, because releaseModule erases from the map that the loop walks.
    std::vector<CUmod_st*> owned;
    for (auto& [module, instance] : s.modules)
        if (instance->context == context)
            owned.push_back(module);
    for (CUmod_st* module : owned)
    {
        noteReclaimed("module reclaimed by context destruction");
        releaseModule(s, module);
    }
    for (auto range = s.ranges.begin(); range != s.ranges.end();)
    {
        // Steps on before the release, which makes only the erased iterator invalid. Ranges
        // without a context, module globals and portable registrations, do not match: the globals
        // went with their modules above, and the portable registrations outlive the context.
        const auto current = range++;
        if (current->second.context == context)
        {
            const char* what =
                current->second.kind == DeviceRange::Kind::HostRegistered ? "host registration" : "allocation";
            noteReclaimed(std::string(what) + " of " + std::to_string(current->second.bytes) +
                          " bytes reclaimed by context destruction");
            releaseRange(s, current);
        }
    }
    for (auto array = s.arrays.begin(); array != s.arrays.end();)
    {
        CUarray_st* current = (array++)->first;
        if (current->context == context)
        {
            noteReclaimed("array reclaimed by context destruction");
            releaseArray(s, current);
        }
    }
    s.contexts.erase(context);
}

CUtexref_st* liveTexture(Call& call, CUtexref texture)
{
    // The lookup has to come first, as it is what makes it valid to follow the pointer. A live
    // texture of another context's module is refused like a dead one.
    if (call.s.textures.count(texture) == 0 || texture->module->context != call.context)
        return nullptr;
    return texture;
}

// Takes plain numbers so that a caller's raw values can be tested as they are. A format without a
// channel size, one that formatChannelBytes answers with 0, is not valid.
bool validArrayFormat(unsigned format, unsigned channels)
{
    return formatChannelBytes(format) != 0 && isChannelCount(channels);
}

// One side of a 2D copy: the first byte of its rectangle and the pitch between rows.
CUresult copySide(DriverState& s, CUmemorytype type, std::size_t x, std::size_t y, const void* host,
                  CUdeviceptr device, CUarray array, std::size_t pitch, std::size_t width, std::size_t height,
                  unsigned char*& first, std::size_t& rowPitch)
{
    // A copy of nothing is an error here. Refusing it also ensures that height - 1 below cannot
    // wrap.
    if (height == 0 || width == 0)
        return CUDA_ERROR_INVALID_VALUE;
    std::size_t rowEnd = 0, lastRowIndex = 0, lastRow = 0, lastRowStart = 0, span = 0;
    switch (type)
    {
    case CU_MEMORYTYPE_HOST:
        // The driver does not know how large host memory is, so only a null pointer and rows that
        // would overlap are refused. With a single row the pitch is never stepped over and may be
        // anything.
        if (host == nullptr || (height > 1 && pitch < width))
            return CUDA_ERROR_INVALID_VALUE;
        first = const_cast<unsigned char*>(static_cast<const unsigned char*>(host)) + y * pitch + x;
        rowPitch = pitch;
        return CUDA_SUCCESS;
    case CU_MEMORYTYPE_DEVICE:
        // Works out the distance from the device address to the end of the last row, with each
        // step tested for overflow. For x 16, width 64, y 2, height 3 and pitch 256 the last row
        // is number 4, so the span is 4 * 256 + 16 + 64 = 1104 bytes, all of which must lie in one
        // range.
        if ((height > 1 && pitch < width) || addOverflows(x, width, rowEnd) ||
            addOverflows(y, height - 1, lastRowIndex) || __builtin_mul_overflow(lastRowIndex, pitch, &lastRow) ||
            addOverflows(lastRow, rowEnd, span))
            return CUDA_ERROR_INVALID_VALUE;
        if (rangeBytes(s, device, span) == nullptr)
            return CUDA_ERROR_INVALID_VALUE;
        first = reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(device)) + y * pitch + x;
        rowPitch = pitch;
        return CUDA_SUCCESS;
    case CU_MEMORYTYPE_ARRAY:
        // Here lastRowStart holds the row just past the rectangle, so a rectangle that ends at the
        // array's last row passes. The liveness test stands first because the others read through
        // the handle.
        if (s.arrays.count(array) == 0 || addOverflows(x, width, rowEnd) || rowEnd > array->rowBytes() ||
            addOverflows(y, height, lastRowStart) || lastRowStart > array->rows())
            return CUDA_ERROR_INVALID_VALUE;
        // The caller's pitch is ignored: the rows of an array lie at its own row size.
        rowPitch = array->rowBytes();
        first = array->storage.data() + y * rowPitch + x;
        return CUDA_SUCCESS;
    default: return CUDA_ERROR_INVALID_VALUE;
    }
}

// What a launch reads through each texture reference: bindings whose memory is gone read zero.
void snapshotTextures(DriverState& s, ModuleInstance& module)
{
    // Runs under the driver lock, before the launch gives it up, and copies each reference's
    // settings into a view. The blocks then read the views without locking, and later changes to a
    // reference show only from the next launch on.
    for (auto& [name, texture] : module.textures)
    {
        TextureView view;
        view.normalisedCoordinates = (texture->flags & CU_TRSF_NORMALIZED_COORDINATES) != 0;
        view.addressMode[0] = texture->addressMode[0];
        view.addressMode[1] = texture->addressMode[1];
        view.filterMode = texture->filterMode;
        view.format = texture->format;
        view.channels = texture->channels;
        switch (texture->binding)
        {
        case CUtexref_st::Binding::None: break;
        case CUtexref_st::Binding::Linear: {
            const unsigned texelBytes = formatChannelBytes(view.format) * view.channels;
            // The binding was checked when it was made, but the memory may have been freed since,
            // so it is checked again for each launch. If it fails, the view keeps its default
            // kind. The test for 0 protects the division below from a reference whose format is
            // not usable.
            if (texelBytes != 0 && rangeBytes(s, texture->address, texture->bytes) != nullptr)
            {
                view.kind = TextureView::Kind::Linear;
                const DeviceRange* range = nullptr;
                view.data = rangeBytes(s, texture->address, texture->bytes, &range);
                view.generation = range->generation;
                // In texels, while the binding is in bytes: 4096 bytes of 16-byte texels give 256.
                // A last partial texel is dropped, so 100 bytes give 6.
                view.width = texture->bytes / texelBytes;
                view.pitch = texture->bytes;
            }
            break;
        }
        case CUtexref_st::Binding::Pitched2D: {
            const CUDA_ARRAY_DESCRIPTOR& d = texture->descriptor;
            // A pitched binding brings its own format and channel count, which take the place of
            // those set on the reference.
            view.format = d.Format;
            view.channels = d.NumChannels;
            // The last row counts only up to its last texel, as memory need not go on to a full
            // pitch there. With 4 rows, pitch 512 and 100 texels of 4 bytes the span is 3 * 512 +
            // 400 = 1936 bytes. Binding refuses a height of 0, so the subtraction cannot wrap.
            const std::size_t span = (d.Height - 1) * texture->pitch + d.Width * formatChannelBytes(d.Format) * d.NumChannels;
            if (rangeBytes(s, texture->address, span) != nullptr)
            {
                view.kind = TextureView::Kind::Pitched2D;
                const DeviceRange* range = nullptr;
                view.data = rangeBytes(s, texture->address, span, &range);
                view.generation = range->generation;
                view.width = d.Width;
                view.height = d.Height;
                view.pitch = texture->pitch;
            }
            break;
        }
        case CUtexref_st::Binding::Array:
            if (s.arrays.count(texture->array) != 0)
            {
                const CUarray_st& array = *texture->array;
                view.kind = array.descriptor.Height == 0 ? TextureView::Kind::Array1D : TextureView::Kind::Array2D;
                view.format = array.descriptor.Format;
                view.channels = array.descriptor.NumChannels;
                view.data = array.storage.data();
                view.generation = s.arrayGenerations[texture->array];
                view.width = array.descriptor.Width;
                view.height = array.rows();
                view.pitch = array.rowBytes();
            }
            break;
        }
        // Normalised reads exist for 8-bit and 16-bit integers only. This is decided after the
        // switch because the binding may have replaced the format.
        const bool smallInteger = view.format == CU_AD_FORMAT_UNSIGNED_INT8 || view.format == CU_AD_FORMAT_SIGNED_INT8 ||
                                  view.format == CU_AD_FORMAT_UNSIGNED_INT16 || view.format == CU_AD_FORMAT_SIGNED_INT16;
        view.normalisedRead = smallInteger && (texture->flags & CU_TRSF_READ_AS_INTEGER) == 0;
        // Placed last, when all the other fields of the view have their final values.
        prepareTexelReads(view);
        texture->view = view;
    }
}

// The processors this process may use (taskset, CPU sets, a container's quota), not the machine's.
unsigned machineCores()
{
    return usableCpus::count();
}

// Each thread's own: the render thread of one device never waits for another device's restart.
std::function<bool()>& launchAbandonCheck()
{
    thread_local std::function<bool()> check;
    return check;
}

// What this thread's blocks of one launch have found: a launch's allocations stay as they are
// while it runs (freeing a buffer that a running kernel writes is the caller's race, as on a
// device), and each later launch starts afresh, as memory may have been freed in between.
BlockContext::FoundAllocations& launchAllocations(unsigned long long launch)
{
    struct ThreadAllocations
    {
        // No launch has the number 0, as they are counted from 1, so a thread's first block starts
        // with an empty set.
        unsigned long long launch = 0;
        BlockContext::FoundAllocations found;
    };
    thread_local ThreadAllocations mine;
    // The first block of another launch on this thread throws the old findings away; further
    // blocks of the same launch share them and can skip the driver lock for memory already found.
    if (mine.launch != launch)
        mine = {launch, {}};
    return mine.found;
}

std::shared_ptr<WorkerPool> poolFor(DriverState& s, CUdevice device)
{
    // Made at a device's first launch, with the worker count of that moment. A pool does not
    // change its size later, which is why setWorkersPerDevice throws the pools away.
    std::shared_ptr<WorkerPool>& pool = s.pools[device];
    if (!pool)
        pool = std::make_shared<WorkerPool>(s.workersPerDevice == 0 ? machineCores() : s.workersPerDevice);
    return pool;
}

// Threads a device's launches run on; its copies of many pages use as many.
unsigned deviceThreads(const DriverState& s)
{
    return s.workersPerDevice == 0 ? machineCores() : s.workersPerDevice;
}

// Faults in the whole pages inside a range in one call, rather than a fault at each page as the
// copy first writes it: the pages of a large upload into a fresh allocation took a third of the
// upload's time on one thread in faults (the kernel's zeroing of each page stays). Nothing is
// written; where the system cannot, the copy faults the pages in itself.
void populate(unsigned char* begin, std::size_t bytes)
{
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end down, so only pages that lie wholly inside are touched.
    // With 4096-byte pages, the bytes from 5000 to 21000 give 8192 to 20480, three pages. A range
    // without a whole page makes end no greater than first and is skipped.
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(begin) + bytes) / page * page;
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

// Copies bytes on the calling thread and on up to threads - 1 more, each taking the next run of
// pages: the copy into a fresh allocation is the first touch of its pages, whose faults alone
// took most of a large upload's time on one thread. Small copies, and copies no thread can be
// started for, run on the calling thread alone. Threads of its own, not the device's pool: the
// copy runs under the driver's lock, which a launch's blocks on that pool take, so a copy waiting
// for the pool behind another thread's launch would never get it.
void copyOnThreads(unsigned char* target, const unsigned char* source, std::size_t bytes, unsigned threads)
{
    constexpr std::size_t run = std::size_t{1} << 20;
    constexpr std::size_t threadedFrom = 4 * run;
    // Rounded up so that the rest is a run of its own: 10.5 MiB make 11 runs, the last one half
    // full.
    const std::size_t runs = (bytes + run - 1) / run;
    // The calling thread counts as one of the threads, and there are never more threads than runs.
    // With 8 threads, 5 MiB make 5 runs and so 4 helpers. Below 4 MiB there are none; that also
    // covers 0 bytes, where 0 runs minus 1 would wrap.
    const std::size_t helpers = bytes < threadedFrom ? 0 : std::min<std::size_t>(std::max(threads, 1u), runs) - 1;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // The atomic increment gives each run to exactly one thread, so the threads write to
        // separate parts and need no other agreement. Each goes on until the counter passes the
        // last run.
        for (std::size_t i = next++; i < runs; i = next++)
        {
            const std::size_t begin = i * run;
            // A small copy, such as a launch's parameters, most often lands on pages written before.
            if (bytes >= threadedFrom)
                populate(target + begin, std::min(run, bytes - begin));
            std::memcpy(target + begin, source + begin, std::min(run, bytes - begin));
        }
    };
    std::vector<std::thread> workers;
    // Starting a thread can throw. The helpers started until then stay in the vector and work on,
    // and the calling thread takes the runs that nobody else does, so the copy is complete either
    // way.
    try
    {
        workers.reserve(helpers);
        for (std::size_t t = 0; t < helpers; ++t)
            workers.emplace_back(work);
    }
    catch (const std::exception&)
    {
    }
    work();
    // The helpers use this function's locals by reference, and destroying a thread that was not
    // joined ends the program, so all are joined before the return.
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace

// --------------------------------------------------------------------------------------------
// Control

DeviceConfig defaultDevice(CUdevice handle)
{
    DeviceConfig device;
    device.handle = handle;
    device.name = "Zizuza CPU Device";
    // sysconf answers -1 for a value it cannot tell; the memory size then falls back to 4 GiB.
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    device.totalMemory = pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                                                   : (std::uint64_t{1} << 32);
    // The compute capability is not in this table: cuDeviceGetAttribute answers it from the
    // configuration's own version fields, so that there is one place to set it.
    device.attributes = {
        {CU_DEVICE_ATTRIBUTE_MAX_THREADS_PER_BLOCK, 1024},
        {CU_DEVICE_ATTRIBUTE_MAX_BLOCK_DIM_X, 1024},
        {CU_DEVICE_ATTRIBUTE_MAX_BLOCK_DIM_Y, 1024},
        {CU_DEVICE_ATTRIBUTE_MAX_BLOCK_DIM_Z, 64},
        {CU_DEVICE_ATTRIBUTE_MAX_GRID_DIM_X, 2147483647},
        {CU_DEVICE_ATTRIBUTE_MAX_GRID_DIM_Y, 65535},
        {CU_DEVICE_ATTRIBUTE_MAX_GRID_DIM_Z, 65535},
        {CU_DEVICE_ATTRIBUTE_MAX_SHARED_MEMORY_PER_BLOCK, 49152},
        {CU_DEVICE_ATTRIBUTE_TOTAL_CONSTANT_MEMORY, 65536},
        {CU_DEVICE_ATTRIBUTE_WARP_SIZE, 32},
        {CU_DEVICE_ATTRIBUTE_MAX_PITCH, 2147483647},
        {CU_DEVICE_ATTRIBUTE_MAX_REGISTERS_PER_BLOCK, 65536},
        {CU_DEVICE_ATTRIBUTE_CLOCK_RATE, 1000000},
        {CU_DEVICE_ATTRIBUTE_TEXTURE_ALIGNMENT, 512},
        {CU_DEVICE_ATTRIBUTE_MULTIPROCESSOR_COUNT, static_cast<int>(machineCores())},
        {CU_DEVICE_ATTRIBUTE_KERNEL_EXEC_TIMEOUT, 0},
        {CU_DEVICE_ATTRIBUTE_INTEGRATED, 1},
        {CU_DEVICE_ATTRIBUTE_CAN_MAP_HOST_MEMORY, 1},
        {CU_DEVICE_ATTRIBUTE_MAXIMUM_TEXTURE1D_WIDTH, 65536},
        {CU_DEVICE_ATTRIBUTE_MAXIMUM_TEXTURE2D_WIDTH, 65536},
        {CU_DEVICE_ATTRIBUTE_MAXIMUM_TEXTURE2D_HEIGHT, 65536},
        {CU_DEVICE_ATTRIBUTE_MEMORY_CLOCK_RATE, 1600000},
        {CU_DEVICE_ATTRIBUTE_GLOBAL_MEMORY_BUS_WIDTH, 64},
        {CU_DEVICE_ATTRIBUTE_L2_CACHE_SIZE, 2097152},
    };
    return device;
}

void reset()
{
    DriverState& s = state();
    // The old pools are moved here and destroyed when the function ends, after the lock is gone.
    // Blocks running on a pool may need that lock, so a pool that waited for them while it was
    // held would never finish.
    std::map<CUdevice, std::shared_ptr<WorkerPool>> pools;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        // Not everything goes back to its start. The generation and launch counters run on, as
        // threads and views may remember old numbers. A fill that is still waiting may stay in its
        // slot: its allocation is dropped below, and since its generation is never given out
        // again, fillPending will ignore it.
        s.initialised = false;
        s.version = 7000;
        s.devices = {defaultDevice()};
        s.workersPerDevice = 0;
        s.freshByte = freshMemoryPattern;
        s.freshFilledBytes = 0;
        s.messageSink = {};
        s.modules.clear();
        s.textures.clear();
        s.functions.clear();
        s.ranges.clear();
        s.arrays.clear();
        s.arrayGenerations.clear();
        s.contexts.clear();
        s.usedBytes.clear();
        s.reclaimed.clear();
        s.callFaults.clear();
        s.launchFaults.clear();
        s.calls.clear();
        s.launches.clear();
        pools.swap(s.pools);
    }
    // Reaches the calling thread's stack only. Other threads find their contexts gone at their
    // next call and drop them then.
    contextStack.clear();
}

void setDriverVersion(int version)
{
    std::lock_guard<std::mutex> guard(state().mutex);
    state().version = version;
}

// Replaces the list without touching contexts that exist. A context whose device is no longer
// listed stays alive, but allocations, module loads and launches in it then report an invalid
// device.
void setDevices(const std::vector<DeviceConfig>& devices)
{
    std::lock_guard<std::mutex> guard(state().mutex);
    state().devices = devices;
}

// Applies to launches made by the calling thread, so it has to be set on the thread that will
// launch.
void setLaunchAbandonCheck(std::function<bool()> check)
{
    launchAbandonCheck() = std::move(check);
}

void setMessageSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::mutex> guard(state().mutex);
    state().messageSink = std::move(sink);
}

void reportDriverMessage(const std::string& line)
{
    // The sink is copied under the lock and called after it is released. A sink that used the
    // driver itself would otherwise wait forever for a lock its own thread holds.
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> guard(state().mutex);
        sink = state().messageSink;
    }
    if (sink)
        sink(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void setWorkersPerDevice(unsigned workers)
{
    // Declared before the guard, so it is destroyed after it: the old pools end when the lock is
    // already free. A launch in progress keeps its pool through its own reference, and the next
    // one makes a pool with the new count.
    std::map<CUdevice, std::shared_ptr<WorkerPool>> pools;
    std::lock_guard<std::mutex> guard(state().mutex);
    state().workersPerDevice = workers;
    pools.swap(state().pools);
}

// Use 1 means the very next call, and 0 cancels the failure. A second request for the same entry
// point replaces the first.
void failCall(const std::string& call, unsigned use, CUresult code)
{
    std::lock_guard<std::mutex> guard(state().mutex);
    if (use == 0)
        state().callFaults.erase(call);
    else
        state().callFaults[call] = {use, code};
}

// Holds for allocations and arrays made from now on. Memory that exists, including an allocation
// still waiting for its fill, keeps the earlier pattern.
void setFreshMemoryPattern(unsigned char byte)
{
    std::lock_guard<std::mutex> guard(state().mutex);
    state().freshByte = byte;
}

// Counts what fillPending wrote. Fills that an upload made needless, a fill still waiting, the
// rounded tails and the contents of arrays are not in it, which lets a test see whether an upload
// saved the fill.
std::uint64_t freshFilledBytes()
{
    std::lock_guard<std::mutex> guard(state().mutex);
    return state().freshFilledBytes;
}

// Counted per kernel entry, and only launches that pass all the argument checks count. As with
// failCall, 1 is the next one and 0 cancels.
void failLaunch(const std::string& entry, unsigned launch)
{
    std::lock_guard<std::mutex> guard(state().mutex);
    if (launch == 0)
        state().launchFaults.erase(entry);
    else
        state().launchFaults[entry] = launch;
}

void clearFaults()
{
    std::lock_guard<std::mutex> guard(state().mutex);
    state().callFaults.clear();
    state().launchFaults.clear();
    // A failure that already happened outlives its entry in the fault maps as an error kept in the
    // context, so that is cleared as well and the context works again.
    for (auto& [handle, context] : state().contexts)
        context->pendingError = context->stickyError = CUDA_SUCCESS;
}

std::vector<CallRecord> callLog()
{
    std::lock_guard<std::mutex> guard(state().mutex);
    return {state().calls.begin(), state().calls.end()};
}

std::vector<LaunchRecord> launchLog()
{
    std::lock_guard<std::mutex> guard(state().mutex);
    return {state().launches.begin(), state().launches.end()};
}

void clearLogs()
{
    std::lock_guard<std::mutex> guard(state().mutex);
    state().calls.clear();
    state().launches.clear();
}

std::vector<CallRecord> calls(const std::string& call)
{
    std::vector<CallRecord> found;
    // callLog() returns a copy, which lives until the loop ends, so moving records out of it
    // leaves the driver's log whole.
    for (CallRecord& record : callLog())
        if (record.call == call)
            found.push_back(std::move(record));
    return found;
}

std::vector<std::string> leaks()
{
    DriverState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    std::vector<std::string> lines = s.reclaimed;
    // Module globals are not listed, as they go with their module, which has a line of its own.
    for (const auto& [context, owned] : s.contexts)
        lines.push_back("context on device " + std::to_string(owned->device));
    for (const auto& [module, owned] : s.modules)
        lines.push_back("module of compute model " + std::to_string(owned->descriptor.computeModel));
    for (const auto& [array, owned] : s.arrays)
        lines.push_back("array of " + std::to_string(owned->storage.size()) + " bytes");
    for (const auto& [address, range] : s.ranges)
        if (range.kind == DeviceRange::Kind::Linear || range.kind == DeviceRange::Kind::Pitched)
            lines.push_back("allocation of " + std::to_string(range.bytes) + " bytes");
        else if (range.kind == DeviceRange::Kind::HostRegistered)
            lines.push_back("host registration of " + std::to_string(range.bytes) + " bytes");
    return lines;
}

// --------------------------------------------------------------------------------------------
// Kernel side

void* BlockContext::checkedDeviceRange(CUdeviceptr address, std::size_t bytes) const
{
    // Two steps: first the ranges this thread has already found in this launch, without a lock,
    // then the driver's map under the lock. Kernels may ask for memory in their inner loops, and
    // on many threads the lock would make them wait for one another.
    FoundAllocations& found = allocations();
    for (unsigned i = 0; i < knownRanges; ++i)
        if (found.known[i].holds(address, bytes))
        {
            // A hit gives the allocation no new generation. The first find in this launch did
            // that, and the texture views that compare generations are next made at the following
            // launch.
            found.lastKnown = i;
            return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
        }
    DriverState& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    const DeviceRange* which = nullptr;
    void* data = rangeBytes(s, address, bytes, &which);
    if (data == nullptr)
    {
        // The kernel is handed null and the block is marked as faulted, which cuLaunchKernel turns
        // into a failed launch.
        faulted = true;
        return nullptr;
    }
    // The allocation holding the address starts at the greatest start not above it.
    const auto holding = std::prev(s.ranges.upper_bound(address));
    // The kernel may write what it is handed: the next launch sees a new generation.
    noteWrite(s, address);
    // Remembers the whole range and not just the part asked for, so that later requests anywhere
    // in the same allocation hit.
    found.known[found.nextKnown] = {holding->first, which->bytes};
    found.lastKnown = found.nextKnown;
    // The slots are reused in turn: once all are taken, the range found longest ago is replaced,
    // and is simply looked up again if needed.
    found.nextKnown = (found.nextKnown + 1) % knownRanges;
    return data;
}

// Always returns a view, so a kernel can go on to the end of its block after naming an unknown
// texture; the fault mark is what fails the launch.
const TextureView& BlockContext::texture(const char* name) const
{
    if (const TextureView* view = module.textureView(name))
        return *view;
    // A name the module does not declare fails the launch: a GPU module would not have linked.
    faulted = true;
    static const NeverDestroyed<TextureView> unbound;
    return *unbound;
}

unsigned char* BlockContext::global(const char* name, std::size_t* bytes) const
{
    // For an unknown name the size is left unwritten and the pointer is null, so a kernel must
    // test the pointer before it uses either.
    ModuleGlobalStorage* found = module.global(name);
    if (found == nullptr)
    {
        faulted = true;
        return nullptr;
    }
    if (bytes != nullptr)
        *bytes = found->bytes.size();
    return found->bytes.data();
}

} // namespace cudaStandIn

using namespace cudaStandIn;

// --------------------------------------------------------------------------------------------
// Driver and devices

CUresult cuInit(unsigned flags)
{
    Call call("cuInit", describe({{"flags", flags}}));
    // Neither a started driver nor a context is asked for, so this may come first and may be
    // repeated.
    if (CUresult r = call.begin(false, false))
        return call.end(r);
    if (flags != 0)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    call.s.initialised = true;
    return call.end(CUDA_SUCCESS);
}

CUresult cuDriverGetVersion(int* version)
{
    Call call("cuDriverGetVersion");
    // Allowed before cuInit, so a caller can look at the version before it starts the driver.
    if (CUresult r = call.begin(false, false))
        return call.end(r);
    if (version == nullptr)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    *version = call.s.version;
    return call.end(CUDA_SUCCESS);
}

CUresult cuDeviceGetCount(int* count)
{
    Call call("cuDeviceGetCount");
    if (CUresult r = call.begin(true, false))
        return call.end(r);
    if (count == nullptr)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    *count = static_cast<int>(call.s.devices.size());
    return call.end(CUDA_SUCCESS);
}

CUresult cuDeviceGet(CUdevice* device, int ordinal)
{
    Call call("cuDeviceGet", describe({{"ordinal", static_cast<unsigned long long>(ordinal)}}));
    if (CUresult r = call.begin(true, false))
        return call.end(r);
    if (device == nullptr)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    // The ordinal is a position in the device list and the result is the handle configured there;
    // the two may differ, and the other entry points expect the handle. The test for negative
    // values comes before the cast that would turn them into huge ones.
    if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= call.s.devices.size())
        return call.end(CUDA_ERROR_INVALID_DEVICE);
    *device = call.s.devices[static_cast<std::size_t>(ordinal)].handle;
    return call.end(CUDA_SUCCESS);
}

CUresult cuDeviceGetName(char* name, int length, CUdevice device)
{
    Call call("cuDeviceGetName", describe({{"device", static_cast<unsigned long long>(device)}}));
    const DeviceConfig* config = nullptr;
    if (CUresult r = call.begin(true, false); r || (r = checkDevice(call.s, device, config)))
        return call.end(r);
    if (name == nullptr || length <= 0)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    // Cuts a long name short and always ends it with a zero: a length of 4 leaves room for three
    // characters.
    std::snprintf(name, static_cast<std::size_t>(length), "%s", config->name.c_str());
    return call.end(CUDA_SUCCESS);
}

CUresult cuDeviceComputeCapability(int* major, int* minor, CUdevice device)
{
    Call call("cuDeviceComputeCapability", describe({{"device", static_cast<unsigned long long>(device)}}));
    const DeviceConfig* config = nullptr;
    if (CUresult r = call.begin(true, false); r || (r = checkDevice(call.s, device, config)))
        return call.end(r);
    if (major == nullptr || minor == nullptr)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    *major = config->computeMajor;
    *minor = config->computeMinor;
    return call.end(CUDA_SUCCESS);
}

CUresult cuDeviceGetAttribute(int* value, CUdevice_attribute attribute, CUdevice device)
{
    Call call("cuDeviceGetAttribute", describe({{"attribute", static_cast<unsigned long long>(attribute)},
                                                {"device", static_cast<unsigned long long>(device)}}));
    const DeviceConfig* config = nullptr;
    if (CUresult r = call.begin(true, false); r || (r = checkDevice(call.s, device, config)))
        return call.end(r);
    if (value == nullptr || attribute < 1 || attribute >= CU_DEVICE_ATTRIBUTE_MAX)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    // The two version attributes come from the configuration's fields, all others from its table,
    // where a missing entry gives 0 and success.
    if (attribute == CU_DEVICE_ATTRIBUTE_COMPUTE_CAPABILITY_MAJOR)
        *value = config->computeMajor;
    else if (attribute == CU_DEVICE_ATTRIBUTE_COMPUTE_CAPABILITY_MINOR)
        *value = config->computeMinor;
    else
        *value = attributeOf(*config, attribute);
    return call.end(CUDA_SUCCESS);
}

CUresult cuDeviceTotalMem(size_t* bytes, CUdevice device)
{
    Call call("cuDeviceTotalMem", describe({{"device", static_cast<unsigned long long>(device)}}));
    const DeviceConfig* config = nullptr;
    if (CUresult r = call.begin(true, false); r || (r = checkDevice(call.s, device, config)))
        return call.end(r);
    if (bytes == nullptr)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    *bytes = config->totalMemory;
    return call.end(CUDA_SUCCESS);
}

// --------------------------------------------------------------------------------------------
// Contexts

CUresult cuCtxCreate(CUcontext* context, unsigned flags, CUdevice device)
{
    Call call("cuCtxCreate", describe({{"flags", flags}, {"device", static_cast<unsigned long long>(device)}}));
    const DeviceConfig* config = nullptr;
    if (CUresult r = call.begin(true, false); r || (r = checkDevice(call.s, device, config)))
        return call.end(r);
    // Only the five low flag bits are accepted. They are stored with the context.
    if (context == nullptr || (flags & ~0x1Fu) != 0)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    auto created = std::make_unique<CUctx_st>();
    created->device = device;
    created->flags = flags;
    // A context belongs to at most one thread at a time. The new one becomes this thread's current
    // context, so the one it covers is let go and another thread may make it current.
    created->boundThread = std::this_thread::get_id();
    if (CUctx_st* previous = currentContext(call.s))
        previous->boundThread = std::thread::id();
    *context = created.get();
    contextStack.push_back(created.get());
    // std::move is only a cast, so the key is still read from the pointer before the assignment
    // empties it. The same form is used for arrays and modules.
    call.s.contexts[created.get()] = std::move(created);
    return call.end(CUDA_SUCCESS);
}

CUresult cuCtxDestroy(CUcontext context)
{
    Call call("cuCtxDestroy");
    // No current context is required, so one that is not on this thread's stack can be destroyed,
    // and so can a failed one.
    if (CUresult r = call.begin(true, false))
        return call.end(r);
    if (call.s.contexts.count(context) == 0)
        return call.end(CUDA_ERROR_INVALID_CONTEXT);
    // An empty thread id means that no thread has the context current. Another thread's current
    // context is refused, as that thread may be in the middle of using it.
    if (context->boundThread != std::thread::id() && context->boundThread != std::this_thread::get_id())
        return call.end(CUDA_ERROR_CONTEXT_ALREADY_IN_USE);
    destroyContext(call.s, context);
    // Takes out all its entries, since the same context may have been pushed more than once. After
    // the destruction the pointer is only compared here, not followed.
    contextStack.erase(std::remove(contextStack.begin(), contextStack.end(), context), contextStack.end());
    // If the destroyed context was on top, the one below is current again and has to be bound to
    // this thread.
    if (CUctx_st* below = currentContext(call.s))
        below->boundThread = std::this_thread::get_id();
    return call.end(CUDA_SUCCESS);
}

CUresult cuCtxPushCurrent(CUcontext context)
{
    Call call("cuCtxPushCurrent");
    if (CUresult r = call.begin(true, false))
        return call.end(r);
    if (call.s.contexts.count(context) == 0)
        return call.end(CUDA_ERROR_INVALID_CONTEXT);
    if (context->boundThread != std::thread::id() && context->boundThread != std::this_thread::get_id())
        return call.end(CUDA_ERROR_CONTEXT_ALREADY_IN_USE);
    // Letting the previous context go must come before binding the new one. When a thread pushes
    // the context that is already current, both are the same object, and the other order would
    // leave it current but bound to nobody.
    if (CUctx_st* previous = currentContext(call.s))
        previous->boundThread = std::thread::id();
    context->boundThread = std::this_thread::get_id();
    contextStack.push_back(context);
    return call.end(CUDA_SUCCESS);
}

CUresult cuCtxPopCurrent(CUcontext* context)
{
    Call call("cuCtxPopCurrent");
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    // begin() has dropped dead entries and made sure that a context is current, so the last
    // element is call.context.
    contextStack.pop_back();
    // Unbound first, then the one below is bound. If the same context was pushed twice, it is the
    // one below as well and ends up bound, as it should.
    call.context->boundThread = std::thread::id();
    if (CUctx_st* below = currentContext(call.s))
        below->boundThread = std::this_thread::get_id();
    if (context != nullptr)
        *context = call.context;
    return call.end(CUDA_SUCCESS);
}

CUresult cuCtxSynchronize()
{
    Call call("cuCtxSynchronize");
    // There is no waiting to do: a launch has run its blocks before cuLaunchKernel returns.
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    const CUresult pending = call.context->pendingError;
    call.context->pendingError = CUDA_SUCCESS;
    return call.end(pending);
}

// --------------------------------------------------------------------------------------------
// Memory

CUresult cuMemAlloc(CUdeviceptr* pointer, size_t bytes)
{
    Call call("cuMemAlloc", describe({{"bytes", bytes}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    if (pointer == nullptr || bytes == 0)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    return call.end(allocate(call, pointer, bytes, DeviceRange::Kind::Linear));
}

CUresult cuMemAllocPitch(CUdeviceptr* pointer, size_t* pitch, size_t widthInBytes, size_t height,
                         unsigned elementSizeBytes)
{
    Call call("cuMemAllocPitch",
              describe({{"widthInBytes", widthInBytes}, {"height", height}, {"elementSizeBytes", elementSizeBytes}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    if (pointer == nullptr || pitch == nullptr || widthInBytes == 0 || height == 0 ||
        (elementSizeBytes != 4 && elementSizeBytes != 8 && elementSizeBytes != 16))
        return call.end(CUDA_ERROR_INVALID_VALUE);
    // The pitch always exceeds the row, so that callers that confuse the two are found.
    const std::size_t rowPitch = (widthInBytes + pitchAlignment - 1) / pitchAlignment * pitchAlignment + pitchAlignment;
    std::size_t bytes = 0;
    // A pitch smaller than the row means that the rounding wrapped. Normally widths of 1000 and of
    // 1024 both give 1024 + 256 = 1280, and the product with the height is tested before it is
    // used as a size.
    if (rowPitch < widthInBytes || __builtin_mul_overflow(rowPitch, height, &bytes))
        return call.end(CUDA_ERROR_OUT_OF_MEMORY);
    const CUresult result = allocate(call, pointer, bytes, DeviceRange::Kind::Pitched);
    if (result == CUDA_SUCCESS)
        *pitch = rowPitch;
    // The pitch is a result, so it joins the logged arguments only now. It is logged even if the
    // allocation failed.
    call.arguments += " pitch=" + std::to_string(rowPitch);
    return call.end(result);
}

CUresult cuMemFree(CUdeviceptr pointer)
{
    Call call("cuMemFree", describe({{"pointer", pointer}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    // Looks for the exact start: an address inside an allocation is not enough. Globals and host
    // registrations are found but refused, as their memory is not the driver's to free.
    const auto found = call.s.ranges.find(pointer);
    if (found == call.s.ranges.end() || (found->second.kind != DeviceRange::Kind::Linear &&
                                         found->second.kind != DeviceRange::Kind::Pitched))
        return call.end(CUDA_ERROR_INVALID_VALUE);
    releaseRange(call.s, found);
    return call.end(CUDA_SUCCESS);
}

CUresult cuMemGetInfo(size_t* freeBytes, size_t* totalBytes)
{
    Call call("cuMemGetInfo");
    // Has to be set before begin(), which is where a waiting fill would be written.
    call.leavesFillWaiting = true;
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    if (freeBytes == nullptr || totalBytes == nullptr)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    const DeviceConfig* device = findDevice(call.s, call.context->device);
    if (device == nullptr)
        return call.end(CUDA_ERROR_INVALID_DEVICE);
    // Capped at the total, so that the free bytes cannot wrap below zero when the device was
    // configured smaller than what is in use.
    const std::uint64_t used = std::min<std::uint64_t>(call.s.usedBytes[device->handle], device->totalMemory);
    *totalBytes = device->totalMemory;
    *freeBytes = device->totalMemory - used;
    return call.end(CUDA_SUCCESS);
}

CUresult cuArrayCreate(CUarray* array, const CUDA_ARRAY_DESCRIPTOR* descriptor)
{
    Call call("cuArrayCreate");
    if (descriptor != nullptr)
        call.arguments = describe({{"width", descriptor->Width}, {"height", descriptor->Height},
                                   {"format", descriptor->Format}, {"channels", descriptor->NumChannels}});
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    if (array == nullptr || descriptor == nullptr || descriptor->Width == 0 ||
        !validArrayFormat(descriptor->Format, descriptor->NumChannels))
        return call.end(CUDA_ERROR_INVALID_VALUE);
    const DeviceConfig* device = findDevice(call.s, call.context->device);
    if (device == nullptr)
        return call.end(CUDA_ERROR_INVALID_DEVICE);
    // Height 0 means one-dimensional, which has a width limit of its own. The height test below
    // then passes by itself, as 0 is above no limit.
    const bool oneDimensional = descriptor->Height == 0;
    const auto widthLimit = static_cast<std::size_t>(attributeOf(
        *device, oneDimensional ? CU_DEVICE_ATTRIBUTE_MAXIMUM_TEXTURE1D_WIDTH : CU_DEVICE_ATTRIBUTE_MAXIMUM_TEXTURE2D_WIDTH));
    const auto heightLimit = static_cast<std::size_t>(attributeOf(*device, CU_DEVICE_ATTRIBUTE_MAXIMUM_TEXTURE2D_HEIGHT));
    if (descriptor->Width > widthLimit || descriptor->Height > heightLimit)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    auto created = std::make_unique<CUarray_st>();
    created->context = call.context;
    created->device = device->handle;
    created->descriptor = *descriptor;
    created->texelSize = formatChannelBytes(descriptor->Format) * descriptor->NumChannels;
    const std::size_t bytes = created->rowBytes() * created->rows();
    std::uint64_t& used = call.s.usedBytes[device->handle];
    if (bytes > device->totalMemory - std::min<std::uint64_t>(used, device->totalMemory))
        return call.end(CUDA_ERROR_OUT_OF_MEMORY);
    try
    {
        // Arrays get the fresh pattern at once; only linear and pitched allocations put it off.
        created->storage.assign(bytes, call.s.freshByte);
    }
    catch (const std::bad_alloc&)
    {
        return call.end(CUDA_ERROR_OUT_OF_MEMORY);
    }
    // Counted after the storage exists, so that an array that could not be made leaves the used
    // bytes unchanged.
    used += bytes;
    *array = created.get();
    noteArrayWrite(call.s, created.get());
    call.s.arrays[created.get()] = std::move(created);
    return call.end(CUDA_SUCCESS);
}

CUresult cuArrayDestroy(CUarray array)
{
    Call call("cuArrayDestroy");
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    if (call.s.arrays.count(array) == 0)
        return call.end(CUDA_ERROR_INVALID_HANDLE);
    // A texture reference may still be bound to the array. It keeps the old handle, and the next
    // launch finds the array gone and does not read it.
    releaseArray(call.s, array);
    return call.end(CUDA_SUCCESS);
}

CUresult cuMemHostRegister(void* pointer, size_t bytes, unsigned flags)
{
    Call call("cuMemHostRegister", describe({{"bytes", bytes}, {"flags", flags}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    if (pointer == nullptr || bytes == 0 ||
        (flags & ~(CU_MEMHOSTREGISTER_PORTABLE | CU_MEMHOSTREGISTER_DEVICEMAP | CU_MEMHOSTREGISTER_READ_ONLY)) != 0)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    // The host address itself becomes the device address, so registering copies nothing.
    const CUdeviceptr address = number(pointer);
    std::size_t end = 0;
    if (addOverflows(address, bytes, end))
        return call.end(CUDA_ERROR_INVALID_VALUE);
    // Overlapping an allocation or another registration.
    auto after = call.s.ranges.lower_bound(address);
    // The end is exclusive. With 1000 to 1100 registered, a start at 1050 is caught by the range
    // before it and 200 bytes from 900 by the range after it, while a start at 1100 passes. An
    // equal start counts as the range after.
    if ((after != call.s.ranges.end() && after->first < end) ||
        (after != call.s.ranges.begin() && std::prev(after)->first + std::prev(after)->second.bytes > address))
        return call.end(CUDA_ERROR_HOST_MEMORY_ALREADY_REGISTERED);
    DeviceRange range;
    range.kind = DeviceRange::Kind::HostRegistered;
    range.bytes = bytes;
    range.device = call.context->device;
    if ((flags & CU_MEMHOSTREGISTER_PORTABLE) == 0)
        range.context = call.context;
    // Without the flag the generation stays 0, because the host may write the bytes at any time
    // without the driver noticing.
    if ((flags & CU_MEMHOSTREGISTER_READ_ONLY) != 0)
        range.generation = freshGeneration(call.s);
    call.s.ranges[address] = std::move(range);
    return call.end(CUDA_SUCCESS);
}

CUresult cuMemHostUnregister(void* pointer)
{
    Call call("cuMemHostUnregister");
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    // Wants the pointer that was registered; one inside the registration is reported as not
    // registered.
    const auto found = call.s.ranges.find(number(pointer));
    if (found == call.s.ranges.end() || found->second.kind != DeviceRange::Kind::HostRegistered)
        return call.end(CUDA_ERROR_HOST_MEMORY_NOT_REGISTERED);
    call.s.ranges.erase(found);
    return call.end(CUDA_SUCCESS);
}

CUresult cuMemHostGetDevicePointer(CUdeviceptr* devicePointer, void* pointer, unsigned flags)
{
    Call call("cuMemHostGetDevicePointer", describe({{"flags", flags}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    const DeviceRange* range = nullptr;
    // Asks for one byte, so any address inside a registration will do, and the same number comes
    // back as the device address. Allocations and globals are refused, although they are live
    // ranges too.
    if (devicePointer == nullptr || flags != 0 || rangeBytes(call.s, number(pointer), 1, &range) == nullptr ||
        range->kind != DeviceRange::Kind::HostRegistered)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    *devicePointer = number(pointer);
    return call.end(CUDA_SUCCESS);
}

// --------------------------------------------------------------------------------------------
// Copies and clears

CUresult cuMemcpyHtoD(CUdeviceptr destination, const void* source, size_t bytes)
{
    Call call("cuMemcpyHtoD", describe({{"bytes", bytes}}));
    // Tells begin() to leave the fill alone. From here on this function has to settle it, and
    // end() does so on the paths that fail.
    call.defersFill = true;
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    unsigned char* target = rangeBytes(call.s, destination, bytes);
    if (target == nullptr || source == nullptr)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    // Comes after the checks, so that a refused upload cannot drop the fill, and before the copy,
    // so that the pattern cannot overwrite uploaded bytes.
    if (!dropPendingFillCoveredBy(call.s, destination, bytes))
        fillPending(call.s);
    copyOnThreads(target, static_cast<const unsigned char*>(source), bytes, deviceThreads(call.s));
    // Must follow the fill: the new generation would make the waiting entry look like that of
    // another allocation.
    noteWrite(call.s, destination);
    return call.end(CUDA_SUCCESS);
}

CUresult cuMemcpyDtoH(void* destination, CUdeviceptr source, size_t bytes)
{
    Call call("cuMemcpyDtoH", describe({{"bytes", bytes}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    // begin() has already written a waiting fill, so reading memory that was never written gives
    // the fresh pattern.
    const unsigned char* from = rangeBytes(call.s, source, bytes);
    if (from == nullptr || destination == nullptr)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    std::memcpy(destination, from, bytes);
    return call.end(CUDA_SUCCESS);
}

CUresult cuMemcpyDtoD(CUdeviceptr destination, CUdeviceptr source, size_t bytes)
{
    Call call("cuMemcpyDtoD", describe({{"bytes", bytes}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    unsigned char* target = rangeBytes(call.s, destination, bytes);
    const unsigned char* from = rangeBytes(call.s, source, bytes);
    if (target == nullptr || from == nullptr)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    // Source and destination may be parts of the same allocation and overlap, which memcpy does
    // not allow.
    std::memmove(target, from, bytes);
    noteWrite(call.s, destination);
    return call.end(CUDA_SUCCESS);
}

CUresult cuMemcpyHtoA(CUarray destination, size_t offset, const void* source, size_t bytes)
{
    Call call("cuMemcpyHtoA", describe({{"offset", offset}, {"bytes", bytes}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    std::size_t end = 0;
    // The offset counts bytes from the start of the array's storage. A copy that ends exactly at
    // the end is accepted.
    if (call.s.arrays.count(destination) == 0 || source == nullptr || addOverflows(offset, bytes, end) ||
        end > destination->storage.size())
        return call.end(CUDA_ERROR_INVALID_VALUE);
    std::memcpy(destination->storage.data() + offset, source, bytes);
    noteArrayWrite(call.s, destination);
    return call.end(CUDA_SUCCESS);
}

CUresult cuMemcpy2D(const CUDA_MEMCPY2D* copy)
{
    Call call("cuMemcpy2D");
    if (copy != nullptr)
        call.arguments = describe({{"srcMemoryType", copy->srcMemoryType}, {"srcXInBytes", copy->srcXInBytes},
                                   {"srcY", copy->srcY}, {"srcPitch", copy->srcPitch},
                                   {"dstMemoryType", copy->dstMemoryType}, {"dstXInBytes", copy->dstXInBytes},
                                   {"dstY", copy->dstY}, {"dstPitch", copy->dstPitch},
                                   {"WidthInBytes", copy->WidthInBytes}, {"Height", copy->Height}});
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    if (copy == nullptr)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    unsigned char *from = nullptr, *to = nullptr;
    std::size_t fromPitch = 0, toPitch = 0;
    // Both sides are checked before the first byte moves, so a refused copy changes nothing.
    if (CUresult r = copySide(call.s, copy->srcMemoryType, copy->srcXInBytes, copy->srcY, copy->srcHost,
                              copy->srcDevice, copy->srcArray, copy->srcPitch, copy->WidthInBytes, copy->Height, from,
                              fromPitch))
        return call.end(r);
    if (CUresult r = copySide(call.s, copy->dstMemoryType, copy->dstXInBytes, copy->dstY, copy->dstHost,
                              copy->dstDevice, copy->dstArray, copy->dstPitch, copy->WidthInBytes, copy->Height, to,
                              toPitch))
        return call.end(r);
    for (std::size_t row = 0; row < copy->Height; ++row)
        std::memmove(to + row * toPitch, from + row * fromPitch, copy->WidthInBytes);
    // Device memory and arrays record the write, so that what was prepared from their old contents
    // can be told apart. A host destination has no such record here.
    if (copy->dstMemoryType == CU_MEMORYTYPE_DEVICE)
        noteWrite(call.s, copy->dstDevice);
    else if (copy->dstMemoryType == CU_MEMORYTYPE_ARRAY)
        noteArrayWrite(call.s, copy->dstArray);
    return call.end(CUDA_SUCCESS);
}

CUresult cuMemsetD8(CUdeviceptr destination, unsigned char value, size_t count)
{
    Call call("cuMemsetD8", describe({{"value", value}, {"count", count}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    unsigned char* target = rangeBytes(call.s, destination, count);
    if (target == nullptr)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    std::memset(target, value, count);
    noteWrite(call.s, destination);
    return call.end(CUDA_SUCCESS);
}

CUresult cuMemsetD2D8(CUdeviceptr destination, size_t pitch, unsigned char value, size_t width, size_t height)
{
    Call call("cuMemsetD2D8", describe({{"pitch", pitch}, {"value", value}, {"width", width}, {"height", height}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    unsigned char* first = nullptr;
    std::size_t rowPitch = 0;
    // Checks the rectangle like the device side of a copy, starting at offset 0 in both
    // directions.
    if (CUresult r = copySide(call.s, CU_MEMORYTYPE_DEVICE, 0, 0, nullptr, destination, nullptr, pitch, width, height,
                              first, rowPitch))
        return call.end(r);
    // Row by row, because the bytes between the width and the pitch must keep their contents: with
    // width 100 and pitch 256, bytes 100 to 255 of a row are not touched.
    for (std::size_t row = 0; row < height; ++row)
        std::memset(first + row * rowPitch, value, width);
    noteWrite(call.s, destination);
    return call.end(CUDA_SUCCESS);
}

// --------------------------------------------------------------------------------------------
// Modules, functions, globals, launches

CUresult cuModuleLoadData(CUmodule* module, const void* image)
{
    Call call("cuModuleLoadData");
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    ModuleDescriptor descriptor;
    // Nothing is made until the image has been decoded. A null output pointer is reported as an
    // invalid image too.
    if (module == nullptr || !decodeModuleDescriptor(image, descriptor))
        return call.end(CUDA_ERROR_INVALID_IMAGE);
    call.arguments = describe({{"computeModel", descriptor.computeModel}});
    const DeviceConfig* device = findDevice(call.s, call.context->device);
    if (device == nullptr)
        return call.end(CUDA_ERROR_INVALID_DEVICE);
    // A binary runs on its own major version at its minor version or later.
    const auto major = static_cast<int>(descriptor.computeModel / 10), minor = static_cast<int>(descriptor.computeModel % 10);
    // A compute model of 35 stands for version 3.5: it loads on a 3.5 or 3.7 device, but not on
    // 3.0 or 5.0.
    if (device->computeMajor != major || device->computeMinor < minor)
        return call.end(CUDA_ERROR_NO_BINARY_FOR_GPU);
    auto created = std::make_unique<CUmod_st>(call.context, descriptor);
    // Each global becomes a range, so that copies and kernels can address it like other device
    // memory. Its context stays null, which leaves its removal to releaseModule.
    for (auto& [name, global] : created->globals)
    {
        DeviceRange range;
        range.kind = DeviceRange::Kind::Global;
        range.bytes = global.bytes.size();
        range.device = device->handle;
        call.s.ranges[number(global.bytes.data())] = std::move(range);
    }
    // Registered by plain pointer for the handle checks, while the module keeps the ownership.
    for (auto& [name, texture] : created->textures)
        call.s.textures.insert(texture.get());
    for (auto& [name, function] : created->functions)
        call.s.functions.insert(function.get());
    *module = created.get();
    call.s.modules[created.get()] = std::move(created);
    return call.end(CUDA_SUCCESS);
}

CUresult cuModuleUnload(CUmodule module)
{
    Call call("cuModuleUnload");
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    // A module can be unloaded only while its own context is current; from another context the
    // handle counts as invalid.
    if (call.s.modules.count(module) == 0 || module->context != call.context)
        return call.end(CUDA_ERROR_INVALID_HANDLE);
    releaseModule(call.s, module);
    return call.end(CUDA_SUCCESS);
}

namespace {

// Includes begin(), so a caller must not run that itself: it would count twice towards an injected
// failure. The caller still has to pass the result to end().
CUresult checkModule(Call& call, CUmodule module, const char* name)
{
    if (CUresult r = call.begin(true, true))
        return r;
    if (call.s.modules.count(module) == 0 || module->context != call.context)
        return CUDA_ERROR_INVALID_HANDLE;
    return name == nullptr ? CUDA_ERROR_INVALID_VALUE : CUDA_SUCCESS;
}

std::string nameArgument(const char* name)
{
    // A std::string cannot be made from a null pointer, and the arguments are put together before
    // anything is checked, so null gets a text of its own.
    return std::string("name=") + (name == nullptr ? "(null)" : name);
}

} // namespace

CUresult cuModuleGetFunction(CUfunction* function, CUmodule module, const char* name)
{
    Call call("cuModuleGetFunction", nameArgument(name));
    if (CUresult r = checkModule(call, module, name))
        return call.end(r);
    // The name is looked up before the output pointer is tested, so an unknown name gives "not
    // found" even when there is nowhere to put a result.
    const auto found = module->functions.find(name);
    if (found == module->functions.end())
        return call.end(CUDA_ERROR_NOT_FOUND);
    if (function == nullptr)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    *function = found->second.get();
    return call.end(CUDA_SUCCESS);
}

CUresult cuModuleGetGlobal(CUdeviceptr* pointer, size_t* bytes, CUmodule module, const char* name)
{
    Call call("cuModuleGetGlobal", nameArgument(name));
    if (CUresult r = checkModule(call, module, name))
        return call.end(r);
    const auto found = module->globals.find(name);
    if (found == module->globals.end())
        return call.end(CUDA_ERROR_NOT_FOUND);
    // Either output may be null, for callers that want only the address or only the size.
    if (pointer != nullptr)
        *pointer = number(found->second.bytes.data());
    if (bytes != nullptr)
        *bytes = found->second.bytes.size();
    return call.end(CUDA_SUCCESS);
}

CUresult cuModuleGetTexRef(CUtexref* texture, CUmodule module, const char* name)
{
    Call call("cuModuleGetTexRef", nameArgument(name));
    if (CUresult r = checkModule(call, module, name))
        return call.end(r);
    const auto found = module->textures.find(name);
    if (found == module->textures.end())
        return call.end(CUDA_ERROR_NOT_FOUND);
    if (texture == nullptr)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    *texture = found->second.get();
    return call.end(CUDA_SUCCESS);
}

CUresult cuFuncSetCacheConfig(CUfunction function, CUfunc_cache config)
{
    Call call("cuFuncSetCacheConfig", describe({{"config", static_cast<unsigned long long>(config)}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    if (call.s.functions.count(function) == 0 || function->module->context != call.context)
        return call.end(CUDA_ERROR_INVALID_HANDLE);
    if (config < CU_FUNC_CACHE_PREFER_NONE || config > CU_FUNC_CACHE_PREFER_EQUAL)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    function->cacheConfig = config;
    return call.end(CUDA_SUCCESS);
}

namespace {

bool fitsLimits(const DeviceConfig& device, const unsigned grid[3], const unsigned block[3], unsigned sharedBytes)
{
    const int gridLimits[3] = {CU_DEVICE_ATTRIBUTE_MAX_GRID_DIM_X, CU_DEVICE_ATTRIBUTE_MAX_GRID_DIM_Y,
                               CU_DEVICE_ATTRIBUTE_MAX_GRID_DIM_Z};
    const int blockLimits[3] = {CU_DEVICE_ATTRIBUTE_MAX_BLOCK_DIM_X, CU_DEVICE_ATTRIBUTE_MAX_BLOCK_DIM_Y,
                                CU_DEVICE_ATTRIBUTE_MAX_BLOCK_DIM_Z};
    unsigned long long threads = 1;
    // Each dimension is tested before it is multiplied in, and the product is 64 bits wide. On the
    // default device a block of 32 x 32 x 1 has 1024 threads and fits, while 64 x 32 x 1 has 2048
    // and is refused although each side is within its limit.
    for (int d = 0; d < 3; ++d)
    {
        if (grid[d] == 0 || block[d] == 0 || grid[d] > static_cast<unsigned>(attributeOf(device, gridLimits[d])) ||
            block[d] > static_cast<unsigned>(attributeOf(device, blockLimits[d])))
            return false;
        threads *= block[d];
    }
    return threads <= static_cast<unsigned>(attributeOf(device, CU_DEVICE_ATTRIBUTE_MAX_THREADS_PER_BLOCK)) &&
           sharedBytes <= static_cast<unsigned>(attributeOf(device, CU_DEVICE_ATTRIBUTE_MAX_SHARED_MEMORY_PER_BLOCK));
}

bool fitsDeclaration(const KernelDeclaration& kernel, const unsigned block[3], unsigned sharedBytes, void** arguments)
{
    const Dim3& required = kernel.requiredBlock;
    // A required x of 0 means that the kernel takes any block size; otherwise all three sides have
    // to match.
    if (required.x != 0 && (block[0] != required.x || block[1] != required.y || block[2] != required.z))
        return false;
    if (sharedBytes < kernel.requiredSharedBytes)
        return false;
    if (kernel.argumentSizes.empty())
        return true;
    if (arguments == nullptr)
        return false;
    // The number of arguments comes from the declaration. The caller's array carries no length, so
    // it must hold at least that many pointers.
    for (std::size_t i = 0; i < kernel.argumentSizes.size(); ++i)
        if (arguments[i] == nullptr)
            return false;
    return true;
}

} // namespace

// Works in three parts. Under the lock it checks everything and copies what the run needs, without
// the lock it runs the blocks on the device's pool, and under the lock again it records the
// outcome. Once the checks have passed it returns success even if the kernel failed: the failure
// is kept in the context and comes back from the next call that needs it, as with a device that
// runs launches later.
CUresult cuLaunchKernel(CUfunction function, unsigned gridX, unsigned gridY, unsigned gridZ, unsigned blockX,
                        unsigned blockY, unsigned blockZ, unsigned sharedBytes, CUstream stream, void** arguments,
                        void** extra)
{
    const unsigned grid[3] = {gridX, gridY, gridZ};
    const unsigned block[3] = {blockX, blockY, blockZ};
    Call call("cuLaunchKernel", describe({{"gridX", gridX}, {"gridY", gridY}, {"gridZ", gridZ}, {"blockX", blockX},
                                          {"blockY", blockY}, {"blockZ", blockZ}, {"sharedBytes", sharedBytes}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    // Streams are not offered, so any stream handle is invalid.
    if (call.s.functions.count(function) == 0 || function->module->context != call.context || stream != nullptr)
        return call.end(CUDA_ERROR_INVALID_HANDLE);
    const DeviceConfig* device = findDevice(call.s, call.context->device);
    if (device == nullptr)
        return call.end(CUDA_ERROR_INVALID_DEVICE);
    if (extra != nullptr || !fitsLimits(*device, grid, block, sharedBytes))
        return call.end(CUDA_ERROR_INVALID_VALUE);
    const KernelDeclaration& kernel = *function->kernel;
    if (!fitsDeclaration(kernel, block, sharedBytes, arguments))
        return call.end(CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES);

    bool failed = false;
    // Counted only now, when the launch would really run. The launch chosen to fail skips its
    // kernel but is recorded like the others.
    const auto fault = call.s.launchFaults.find(kernel.entry);
    if (fault != call.s.launchFaults.end() && --fault->second == 0)
    {
        call.s.launchFaults.erase(fault);
        failed = true;
    }
    ModuleInstance& module = *function->module;
    // Has to happen before the lock is given up, as it reads the range and array maps.
    snapshotTextures(call.s, module);
    const std::shared_ptr<WorkerPool> pool = poolFor(call.s, device->handle);
    const unsigned threads = deviceThreads(call.s);
    const unsigned long long launchNumber = ++call.s.launchesBegun;
    // Copied out because the device pointer leads into a list that another thread may replace once
    // the lock is free.
    CUctx_st* context = call.context;
    const CUdevice deviceHandle = device->handle;
    // The blocks take this lock themselves when they look up memory, so holding it during the run
    // would block them forever. The module is still used through a reference, so it must stay
    // loaded until the run ends.
    call.guard.unlock();

    // Argument values are copied now, as the driver does at launch.
    std::vector<std::vector<unsigned char>> values;
    std::vector<void*> valuePointers;
    for (std::size_t i = 0; i < kernel.argumentSizes.size(); ++i)
    {
        const auto* bytes = static_cast<const unsigned char*>(arguments[i]);
        values.emplace_back(bytes, bytes + kernel.argumentSizes[i]);
    }
    // A second loop, so that the pointers are taken when the list of values is complete and no
    // longer grows.
    for (auto& value : values)
        valuePointers.push_back(value.data());

    const auto start = std::chrono::steady_clock::now();
    // Blocks on several threads may set it at once, hence atomic.
    std::atomic<bool> kernelFault{false};
    bool complete = true;
    if (!failed)
    {
        // Memory the launch cannot get (the hierarchy's layout, a block's own) fails it, as a
        // device's would: nothing leaves the driver thrown.
        try
        {
            // Made here once for all the blocks, on the launching thread, the only one that binds
            // the module's textures, and on no more threads than the device's blocks run on.
            const std::shared_ptr<const WideBvh> hierarchy = module.wideHierarchy(threads);
            // Widened before the multiplication: a grid of 100000 x 65535 already has 6553500000
            // blocks, more than 32 bits hold.
            const std::size_t blocks = static_cast<std::size_t>(gridX) * gridY * gridZ;
            // Fetched here because the check is kept per thread: asked for on a pool thread, it
            // would be that thread's own, not the one set by the launching thread.
            const std::function<bool()> abandon = launchAbandonCheck();
            complete = pool->run(blocks, [&](std::size_t index) {
                // One flag for each block, so that a block can mark its fault without
                // synchronising; it is passed on to the shared flag once the kernel returns.
                bool faulted = false;
                BlockContext blockContext(module, faulted, hierarchy.get(), &launchAllocations(launchNumber));
                blockContext.gridDim = {gridX, gridY, gridZ};
                blockContext.blockDim = {blockX, blockY, blockZ};
                // x runs fastest, then y, then z. In a grid of 4 x 3 x 2 the index 17 gives x = 17
                // % 4 = 1, y = 17 / 4 % 3 = 1 and z = 17 / 4 / 3 = 1.
                blockContext.blockIdx = {static_cast<unsigned>(index % gridX), static_cast<unsigned>(index / gridX % gridY),
                                    static_cast<unsigned>(index / gridX / gridY)};
                // Made anew for each block, so that no block sees what another left in its shared
                // memory; the vector starts out zeroed.
                std::vector<unsigned char> shared(sharedBytes);
                blockContext.shared = shared.data();
                blockContext.sharedBytes = sharedBytes;
                kernel.function(blockContext, valuePointers.data());
                if (faulted)
                    kernelFault = true;
            }, &abandon);
        }
        catch (const std::exception&)
        {
            kernelFault = true;
        }
    }
    // Covers the hierarchy and the blocks, but not the wait for the lock below.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    call.guard.lock();
    // While the lock was free another thread may have destroyed or reset the context, so it is
    // looked up again before anything is written to it.
    if ((failed || kernelFault) && call.s.contexts.count(context) != 0)
        context->pendingError = context->stickyError = CUDA_ERROR_LAUNCH_FAILED;
    LaunchRecord record;
    record.kernel = kernel.entry;
    std::copy(grid, grid + 3, record.grid);
    std::copy(block, block + 3, record.block);
    record.sharedBytes = sharedBytes;
    record.device = deviceHandle;
    record.seconds = seconds;
    // Set only when the pool reported that it did not run all the blocks. An injected failure or
    // an exception leaves complete at true and shows in the context instead.
    record.abandoned = !complete;
    call.s.launches.push_back(record);
    if (call.s.launches.size() > logLimit)
        call.s.launches.pop_front();
    return call.end(CUDA_SUCCESS);
}

// --------------------------------------------------------------------------------------------
// Texture references

CUresult cuTexRefSetFormat(CUtexref texture, CUarray_format format, int channels)
{
    Call call("cuTexRefSetFormat", describe({{"format", format}, {"channels", static_cast<unsigned long long>(channels)}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    CUtexref_st* target = liveTexture(call, texture);
    if (target == nullptr)
        return call.end(CUDA_ERROR_INVALID_HANDLE);
    // Negative counts are refused before the cast, which would turn them into large positive ones.
    if (channels < 0 || !validArrayFormat(format, static_cast<unsigned>(channels)))
        return call.end(CUDA_ERROR_INVALID_VALUE);
    // Used by linear bindings; a pitched or an array binding brings a format of its own at launch.
    target->format = format;
    target->channels = static_cast<unsigned>(channels);
    return call.end(CUDA_SUCCESS);
}

CUresult cuTexRefSetAddressMode(CUtexref texture, int dimension, CUaddress_mode mode)
{
    Call call("cuTexRefSetAddressMode", describe({{"dimension", static_cast<unsigned long long>(dimension)},
                                                  {"mode", static_cast<unsigned long long>(mode)}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    CUtexref_st* target = liveTexture(call, texture);
    if (target == nullptr)
        return call.end(CUDA_ERROR_INVALID_HANDLE);
    // Three dimensions are accepted and stored, but a launch passes only the first two on to the
    // kernel's view.
    if (dimension < 0 || dimension > 2 || mode < CU_TR_ADDRESS_MODE_WRAP || mode > CU_TR_ADDRESS_MODE_BORDER)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    target->addressMode[dimension] = mode;
    return call.end(CUDA_SUCCESS);
}

CUresult cuTexRefSetFlags(CUtexref texture, unsigned flags)
{
    Call call("cuTexRefSetFlags", describe({{"flags", flags}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    CUtexref_st* target = liveTexture(call, texture);
    if (target == nullptr)
        return call.end(CUDA_ERROR_INVALID_HANDLE);
    if ((flags & ~(CU_TRSF_READ_AS_INTEGER | CU_TRSF_NORMALIZED_COORDINATES)) != 0)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    // Replaces all the flags: one that is not named again is switched off.
    target->flags = flags;
    return call.end(CUDA_SUCCESS);
}

CUresult cuTexRefSetFilterMode(CUtexref texture, CUfilter_mode mode)
{
    Call call("cuTexRefSetFilterMode", describe({{"mode", static_cast<unsigned long long>(mode)}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    CUtexref_st* target = liveTexture(call, texture);
    if (target == nullptr)
        return call.end(CUDA_ERROR_INVALID_HANDLE);
    if (mode != CU_TR_FILTER_MODE_POINT && mode != CU_TR_FILTER_MODE_LINEAR)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    target->filterMode = mode;
    return call.end(CUDA_SUCCESS);
}

CUresult cuTexRefSetAddress(size_t* byteOffset, CUtexref texture, CUdeviceptr pointer, size_t bytes)
{
    Call call("cuTexRefSetAddress", describe({{"bytes", bytes}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    CUtexref_st* target = liveTexture(call, texture);
    if (target == nullptr)
        return call.end(CUDA_ERROR_INVALID_HANDLE);
    // The span is checked now, so that a wrong binding fails here, and once more at each launch,
    // as the memory may be freed in between.
    if (pointer != 0 && rangeBytes(call.s, pointer, bytes) == nullptr)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    target->binding = pointer == 0 ? CUtexref_st::Binding::None : CUtexref_st::Binding::Linear;
    target->address = pointer;
    // Kept in bytes, because the format may still change; the width in texels is worked out at
    // launch.
    target->bytes = bytes;
    // The binding starts at the very address given, whatever its alignment, so there is never an
    // offset to report.
    if (byteOffset != nullptr)
        *byteOffset = 0;
    return call.end(CUDA_SUCCESS);
}

CUresult cuTexRefSetAddress2D(CUtexref texture, const CUDA_ARRAY_DESCRIPTOR* descriptor, CUdeviceptr pointer,
                              size_t pitch)
{
    Call call("cuTexRefSetAddress2D", describe({{"pitch", pitch}}));
    if (descriptor != nullptr)
        call.arguments += " " + describe({{"width", descriptor->Width}, {"height", descriptor->Height},
                                          {"format", descriptor->Format}, {"channels", descriptor->NumChannels}});
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    CUtexref_st* target = liveTexture(call, texture);
    if (target == nullptr)
        return call.end(CUDA_ERROR_INVALID_HANDLE);
    if (descriptor == nullptr || !validArrayFormat(descriptor->Format, descriptor->NumChannels) ||
        descriptor->Width == 0 || descriptor->Height == 0)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    unsigned char* first = nullptr;
    std::size_t rowPitch = 0;
    const std::size_t rowBytes = descriptor->Width * formatChannelBytes(descriptor->Format) * descriptor->NumChannels;
    // The width is limited first because the row size above may have wrapped: 2^62 texels of 4
    // bytes come out as 0 bytes. As the test stands first, a wrapped size never reaches copySide.
    if (descriptor->Width > (std::size_t{1} << 32) ||
        copySide(call.s, CU_MEMORYTYPE_DEVICE, 0, 0, nullptr, pointer, nullptr, pitch, rowBytes, descriptor->Height,
                 first, rowPitch) != CUDA_SUCCESS)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    // Written only after all the checks, so a refused call leaves the earlier binding as it was.
    target->binding = CUtexref_st::Binding::Pitched2D;
    target->address = pointer;
    target->descriptor = *descriptor;
    target->pitch = pitch;
    return call.end(CUDA_SUCCESS);
}

CUresult cuTexRefSetArray(CUtexref texture, CUarray array, unsigned flags)
{
    Call call("cuTexRefSetArray", describe({{"flags", flags}}));
    if (CUresult r = call.begin(true, true))
        return call.end(r);
    CUtexref_st* target = liveTexture(call, texture);
    // A dead array is reported as an invalid handle, just like a dead texture.
    if (target == nullptr || call.s.arrays.count(array) == 0)
        return call.end(CUDA_ERROR_INVALID_HANDLE);
    if (flags != CU_TRSA_OVERRIDE_FORMAT)
        return call.end(CUDA_ERROR_INVALID_VALUE);
    target->binding = CUtexref_st::Binding::Array;
    // Only the handle is stored. Format, size and contents are read from the array at each launch,
    // so uploads made after the binding are seen.
    target->array = array;
    return call.end(CUDA_SUCCESS);
}
