#include "cuda/CudaDevice.h"

#include "base/Log.h"
#include "base/NeverDestroyed.h"
#include "cuda/CudaProfiling.h"
#include "cuda/OutOfCoreMemory.h"
#include "cuda/TextureReference.h"
#include "cuda/standin/CudaDriver.h"
#include "cuda/standin/DriverControl.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <limits>
#include <map>
#include <mutex>

namespace {

constexpr std::uint32_t pitchedRowElements = 32768;
constexpr std::uint64_t pitchedRowsElementLimit = 2129920001ull; // 65000 rows of 32768
constexpr std::uint32_t arrayRowTexels = 65536;
constexpr std::uint64_t arrayRowsTexelLimit = 4294901761ull; // 65535 rows of 65536
constexpr unsigned contextFlags = CU_CTX_SCHED_BLOCKING_SYNC | CU_CTX_MAP_HOST;

struct ErrorTextRow
{
    int code;
    const char* text;
};

const ErrorTextRow errorTexts[] = {
    {0, "No errors occured."},
    {1, "One or more of the parameters passed were not within an acceptable range of values."},
    {2, "The API was unable to allocate enough memory to perform the requested operation."},
    {3, "The CUDA driver has not been initialized with cuInit() or that initialization has failed."},
    {4, "The CUDA driver is in the process of shutting down."},
    {5, "Profiling APIs were called while application was running in visual profiler mode."},
    {6, "Profiling has not been initialized for this context.  Call cuProfilerInitialize() to resolve this."},
    {7, "The profiler has already been started and probably cuProfilerStart() was incorrectly called."},
    {8, "The profiler has already been stopped and probably cuProfilerStop() is incorrectly called."},
    {100, "No CUDA-capable devices were detected by the installed CUDA driver."},
    {101, "The device ordinal supplied by the user does not correspond to a valid CUDA device."},
    {200, "The device kernel image or CUDA module was invalid."},
    {201, "The specified context is not bound to the current thread or context and API call have different version."},
    {202, "The context being supplied as a parameter was already the active context (deprecated)."},
    {205, "Map or register operation failed."},
    {206, "Unmap or unregister operation failed."},
    {207, "The specified array was mapped and thus could be destroyed."},
    {208, "The resource was already mapped."},
    {209, "No kernel image available that is suitable for the device."},
    {210, "The resource has already been acquired."},
    {211, "The resource was not mapped."},
    {212, "The mapped resource was not available for access as an array."},
    {213, "The mapped resource is not available for access as a pointer."},
    {214, "An uncorrectable ECC error was detected during execution."},
    {215, "The ::CUlimit passed, is not supported by the active device."},
    {216, "The ::CUcontext passed, can only be bound to a single CPU thread at a time but was already bound to a CPU "
          "thread."},
    {300, "The device kernel source was invalid."},
    {301, "The specified file was not found."},
    {302, "Link to a shared object failed to resolve."},
    {303, "The initialization of shared object failed."},
    {304, "OS call failed."},
    {400, "Resource handle was not valid."},
    {500, "Named symbol was not found."},
    {600, "Asynchronous operations issued previously have not completed yet. This is actually not an error, but must "
          "be indicated differently than ::CUDA_SUCCESS (which indicates completion)."},
    {701, "A kernel launch did not occur because it did not have appropriate resources. Very likely the kernel "
          "parameters didn't match its signature."},
    {702, "The device kernel took too long to execute. This can only occur if timeouts are enabled. The context cannot "
          "be used anymore and must be destroyed. All existing device memory allocations from this context are "
          "invalid and must be reconstructed."},
    {703, "Kernel launch using incompatible texturing mode."},
    {704, "::cuCtxEnablePeerAccess() was trying to re-enable peer access to a context which had already peer access "
          "to it enabled."},
    {705, "::cuCtxDisablePeerAccess() was  trying to disable peer access which has not been enabled yet."},
    {708, "The primary context for the specified device had already been initialized."},
    {709, "The current context had been destroyed using ::cuCtxDestroy, or was a primary context which had not yet "
          "been initialized."},
    {719, "An exception occurred on the device while executing a kernel. The context cannot be used anymore and must "
          "be destroyed. All existing device memory allocations from this context are invalid and must be "
          "reconstructed."},
    {999, "An unknown internal error occurred."},
};

void logDriverError(int result, int device, const char* step, const char* label = nullptr)
{
    Log::error("CUDA error %d on device %d: %s", result, device, cudaErrorText(result));
    if (label != nullptr)
        Log::error("    -> %s (%s)", step, label);
    else
        Log::error("    -> %s", step);
}

// Checks a device-independent call; device is the number the error line prints.
bool driverSucceeded(CUresult result, int device, const char* step)
{
    if (result == CUDA_SUCCESS)
        return true;
    logDriverError(result, device, step);
    return false;
}

std::uint32_t texelBytesOfChannel(std::uint32_t format)
{
    switch (format)
    {
    case CU_AD_FORMAT_UNSIGNED_INT8:
    case CU_AD_FORMAT_SIGNED_INT8: return 1;
    case CU_AD_FORMAT_UNSIGNED_INT16:
    case CU_AD_FORMAT_SIGNED_INT16:
    case CU_AD_FORMAT_HALF: return 2;
    case CU_AD_FORMAT_UNSIGNED_INT32:
    case CU_AD_FORMAT_SIGNED_INT32:
    case CU_AD_FORMAT_FLOAT: return 4;
    default: return 0;
    }
}

bool clampsOrBorders(int addressMode)
{
    return addressMode == CU_TR_ADDRESS_MODE_CLAMP || addressMode == CU_TR_ADDRESS_MODE_BORDER;
}

// Linear filtering of texels read as their element type needs a float format.
bool filterFits(const TextureReference& reference, int filterMode)
{
    return filterMode != CU_TR_FILTER_MODE_LINEAR || reference.readNormalized ||
           reference.format == CU_AD_FORMAT_HALF || reference.format == CU_AD_FORMAT_FLOAT;
}

unsigned integerReadFlag(const TextureReference& reference)
{
    return reference.readNormalized ? 0u : CU_TRSF_READ_AS_INTEGER;
}

std::uint64_t ceilDivide(std::uint64_t value, std::uint64_t divisor)
{
    return value / divisor + (value % divisor != 0 ? 1 : 0);
}

} // namespace

void TextureBinding::clearBound()
{
    memory = {};
    pitchedMemory = {};
    array = {};
    array2D = {};
}

std::uint32_t arrayTexelSize(std::uint32_t format, std::uint32_t channels)
{
    return texelBytesOfChannel(format) * channels;
}

// --------------------------------------------------------------------------------------------
// Driver-level operations

const char* cudaErrorText(int code)
{
    static NeverDestroyed<std::mutex> lock;
    static NeverDestroyed<std::map<int, const char*>> texts;
    std::lock_guard<std::mutex> guard(*lock);
    if (texts->empty())
        for (const ErrorTextRow& row : errorTexts)
            texts->emplace(row.code, row.text);
    const auto found = texts->find(code);
    return found == texts->end() ? "Error code unknown." : found->second;
}

std::uint32_t requiredCudaDriverVersion()
{
    return 700;
}

namespace {

// Driver 7.0 reports 7000, 7.5 reports 7050: major * 100 + minor.
std::uint32_t versionFromDriver(int version)
{
    return static_cast<std::uint32_t>((version / 1000) * 100 + version % 100);
}

} // namespace

bool initCudaDriver()
{
    startCudaProfiling(cudaProfilingStore());
    // What the driver reports beside its calls' results (a kernel asking for a name the module
    // does not declare) goes to the log.
    cudaStandIn::setMessageSink([](const std::string& line) { Log::error("%s", line.c_str()); });
    if (!driverSucceeded(cuInit(0), -1, "failed to initialise CUDA driver API"))
        return false;
    int version = 0;
    if (!driverSucceeded(cuDriverGetVersion(&version), -1, "failed to obtain CUDA driver version"))
    {
        reportError("CUDA driver version is too low - can't use CUDA");
        return false;
    }
    if (versionFromDriver(version) > 699)
        return true;
    reportError("CUDA driver version is too low - can't use CUDA");
    return false;
}

std::uint32_t cudaDriverVersion()
{
    int version = 0;
    if (!driverSucceeded(cuDriverGetVersion(&version), -1, "failed to obtain CUDA driver version"))
        return 0;
    return versionFromDriver(version);
}

std::vector<int> cudaDeviceIds()
{
    int count = 0;
    if (!driverSucceeded(cuDeviceGetCount(&count), -1, "failed to obtain CUDA device count"))
        return {};
    std::vector<int> handles;
    for (int ordinal = 0; ordinal < count; ++ordinal)
    {
        CUdevice handle = 0;
        if (driverSucceeded(cuDeviceGet(&handle, ordinal), ordinal, "failed to obtain device ID for CUDA device"))
            handles.push_back(handle);
    }
    std::sort(handles.begin(), handles.end());
    return handles;
}

std::string cudaDeviceName(int handle)
{
    char name[1024] = {};
    if (!driverSucceeded(cuDeviceGetName(name, sizeof name, handle), handle, "failed to obtain device name"))
        return {};
    return name;
}

std::uint32_t cudaComputeCapability(int handle, bool wantMajor)
{
    int major = 0, minor = 0;
    if (!driverSucceeded(cuDeviceComputeCapability(&major, &minor, handle), handle,
                         "failed to obtain compute capability"))
        return 0;
    return static_cast<std::uint32_t>(wantMajor ? major : minor);
}

std::uint32_t cudaCoresPerMultiprocessor(int major, int minor)
{
    switch (major)
    {
    case 1: return 8;
    case 2: return minor == 1 ? 48 : 32;
    case 3: return 192;
    case 5: return 128;
    default: return 0;
    }
}

std::int32_t cudaDeviceAttribute(int handle, int attribute)
{
    int value = 0;
    if (!driverSucceeded(cuDeviceGetAttribute(&value, static_cast<CUdevice_attribute>(attribute), handle), handle,
                         "failed to obtain device attribute"))
        return 0;
    return value;
}

bool cudaDeviceFlag(int handle, int attribute)
{
    return cudaDeviceAttribute(handle, attribute) != 0;
}

std::uint64_t cudaDeviceTotalMemory(int handle)
{
    size_t bytes = 0;
    if (!driverSucceeded(cuDeviceTotalMem(&bytes, handle), handle, "failed to obtain total memory"))
        return 0;
    return bytes;
}

// --------------------------------------------------------------------------------------------
// Life

CudaDevice::CudaDevice(int handle, std::uint32_t index) : deviceIndex(index), deviceHandle(handle)
{
    deviceName = cudaDeviceName(handle);
    major = static_cast<std::int32_t>(cudaComputeCapability(handle, true));
    minor = static_cast<std::int32_t>(cudaComputeCapability(handle, false));
    coresPerSm = static_cast<std::int32_t>(cudaCoresPerMultiprocessor(major, minor));
    multiprocessors = cudaDeviceAttribute(handle, CU_DEVICE_ATTRIBUTE_MULTIPROCESSOR_COUNT);
    cores = multiprocessors * coresPerSm;
    clockKhz = cudaDeviceAttribute(handle, CU_DEVICE_ATTRIBUTE_CLOCK_RATE);
    memoryClockKhz = cudaDeviceAttribute(handle, CU_DEVICE_ATTRIBUTE_MEMORY_CLOCK_RATE);
    busWidth = cudaDeviceAttribute(handle, CU_DEVICE_ATTRIBUTE_GLOBAL_MEMORY_BUS_WIDTH);
    totalBytes = cudaDeviceTotalMemory(handle);
    constantBytes = cudaDeviceAttribute(handle, CU_DEVICE_ATTRIBUTE_TOTAL_CONSTANT_MEMORY);
    sharedPerBlock = cudaDeviceAttribute(handle, CU_DEVICE_ATTRIBUTE_MAX_SHARED_MEMORY_PER_BLOCK);
    l2Bytes = cudaDeviceAttribute(handle, CU_DEVICE_ATTRIBUTE_L2_CACHE_SIZE);
    registers = cudaDeviceAttribute(handle, CU_DEVICE_ATTRIBUTE_MAX_REGISTERS_PER_BLOCK);
    maxBlock[0] = cudaDeviceAttribute(handle, CU_DEVICE_ATTRIBUTE_MAX_BLOCK_DIM_X);
    maxBlock[1] = cudaDeviceAttribute(handle, CU_DEVICE_ATTRIBUTE_MAX_BLOCK_DIM_Y);
    maxBlock[2] = cudaDeviceAttribute(handle, CU_DEVICE_ATTRIBUTE_MAX_BLOCK_DIM_Z);
    maxGrid[0] = cudaDeviceAttribute(handle, CU_DEVICE_ATTRIBUTE_MAX_GRID_DIM_X);
    maxGrid[1] = cudaDeviceAttribute(handle, CU_DEVICE_ATTRIBUTE_MAX_GRID_DIM_Y);
    maxGrid[2] = cudaDeviceAttribute(handle, CU_DEVICE_ATTRIBUTE_MAX_GRID_DIM_Z);
    warp = cudaDeviceAttribute(handle, CU_DEVICE_ATTRIBUTE_WARP_SIZE);
    maxThreads = cudaDeviceAttribute(handle, CU_DEVICE_ATTRIBUTE_MAX_THREADS_PER_BLOCK);
    isIntegrated = cudaDeviceFlag(handle, CU_DEVICE_ATTRIBUTE_INTEGRATED);
    hasTimeout = cudaDeviceFlag(handle, CU_DEVICE_ATTRIBUTE_KERNEL_EXEC_TIMEOUT);
    freeBytes = totalBytes;
}

CudaDevice::~CudaDevice()
{
    if (module != nullptr)
        reportError("device %u: CUDA module wasn't unloaded!", deviceIndex);
    if (context != nullptr)
        reportError("device %u: CUDA context wasn't destroyed!", deviceIndex);
}

bool CudaDevice::succeeded(int result, const char* step, const char* label)
{
    lastDriverResult = result;
    if (result == CUDA_SUCCESS)
        return true;
    logDriverError(result, static_cast<int>(deviceIndex), step, label);
    return false;
}

bool CudaDevice::takeMemoryChanged()
{
    const bool changed = memoryChanged;
    memoryChanged = false;
    return changed;
}

// --------------------------------------------------------------------------------------------
// Context and module

bool CudaDevice::bindToThread()
{
    if (context != nullptr)
    {
        reportError("device %u: failed to bind device to thread, since it's already bound", deviceIndex);
        return false;
    }
    CUcontext created = nullptr;
    if (!succeeded(cuCtxCreate(&created, contextFlags, deviceHandle), "failed to bind device to current thread"))
        return false;
    context = created;
    updateFreeMemory(true);
    return true;
}

bool CudaDevice::unbindFromThread()
{
    const bool released = releaseDeviceOutOfCoreMemory(deviceIndex);
    if (context == nullptr)
        return released;
    const bool destroyed = succeeded(cuCtxDestroy(context), "failed to unbind device from thread");
    context = nullptr;
    return released && destroyed;
}

bool CudaDevice::loadModule(const void* image)
{
    if (module != nullptr)
    {
        reportError("device %u: failed to load module since there's already a module loaded", deviceIndex);
        return false;
    }
    CUmodule loaded = nullptr;
    if (!succeeded(cuModuleLoadData(&loaded, image), "failed to load module"))
        return false;
    module = loaded;
    return true;
}

bool CudaDevice::unloadModule()
{
    if (module == nullptr)
        return true;
    const bool unloaded = succeeded(cuModuleUnload(module), "failed to unload module");
    module = nullptr;
    return unloaded;
}

bool CudaDevice::moduleLoaded()
{
    if (module != nullptr)
        return true;
    reportError("device %u: CUDA module not initialized", deviceIndex);
    return false;
}

// --------------------------------------------------------------------------------------------
// Memory

DeviceMemory CudaDevice::allocMemory(std::uint64_t size)
{
    if (size == 0)
        return {};
    CUdeviceptr pointer = 0;
    if (size > std::numeric_limits<size_t>::max() ||
        !succeeded(cuMemAlloc(&pointer, static_cast<size_t>(size)), "failed to allocated device memory"))
        return {};
    updateFreeMemory(true);
    return {pointer, size};
}

PitchedDeviceMemory CudaDevice::allocPitchedMemory(std::uint32_t elementSize, std::uint32_t width, std::uint32_t height)
{
    if (elementSize == 0 || width == 0 || height == 0)
        return {};
    const unsigned accessSize = elementSize <= 4 ? 4 : (elementSize <= 8 ? 8 : 16);
    const std::uint64_t rowBytes = std::uint64_t{elementSize} * width;
    CUdeviceptr pointer = 0;
    size_t pitch = 0;
    if (!succeeded(cuMemAllocPitch(&pointer, &pitch, rowBytes, height, accessSize), "failed to allocated device memory"))
        return {};
    if (pitch > std::numeric_limits<std::uint32_t>::max())
    {
        // The record keeps 32-bit pitches; so wide a row cannot be described.
        succeeded(cuMemFree(pointer), "failed to deallocate device memory");
        reportError("device %u: pitch of %llu bytes too large", deviceIndex, static_cast<unsigned long long>(pitch));
        return {};
    }
    updateFreeMemory(true);
    return {pointer, elementSize, width, height, static_cast<std::uint32_t>(pitch)};
}

DeviceArray CudaDevice::allocArray(std::uint32_t width, std::uint32_t format, std::uint32_t channels)
{
    const std::uint32_t texelSize = supportedTexelSize(format, channels);
    if (texelSize == 0)
        return {};
    const CUDA_ARRAY_DESCRIPTOR descriptor{width, 0, static_cast<CUarray_format>(format), channels};
    CUarray handle = nullptr;
    if (!succeeded(cuArrayCreate(&handle, &descriptor), "failed to allocate device array"))
        return {};
    updateFreeMemory(true);
    return {handle, texelSize, width, format, channels};
}

DeviceArray2D CudaDevice::allocArray2D(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                       std::uint32_t channels)
{
    const std::uint32_t texelSize = supportedTexelSize(format, channels);
    if (texelSize == 0)
        return {};
    const CUDA_ARRAY_DESCRIPTOR descriptor{width, height, static_cast<CUarray_format>(format), channels};
    CUarray handle = nullptr;
    if (!succeeded(cuArrayCreate(&handle, &descriptor), "failed to allocate device array"))
        return {};
    updateFreeMemory(true);
    return {handle, texelSize, width, height, format, channels};
}

std::uint32_t CudaDevice::supportedTexelSize(std::uint32_t format, std::uint32_t channels)
{
    const std::uint32_t texelSize = arrayTexelSize(format, channels);
    if (texelSize == 0)
        reportError("device %u: unsupported array format %u with %u channels", deviceIndex, format, channels);
    return texelSize;
}

bool CudaDevice::freeRecord(bool hasHandle, const std::function<int()>& driverFree, const char* step)
{
    if (!hasHandle)
        return true;
    const bool freed = succeeded(driverFree(), step);
    const bool refreshed = updateFreeMemory(true);
    return freed && refreshed;
}

bool CudaDevice::freeMemory(DeviceMemory& memory)
{
    const DeviceMemory record = std::exchange(memory, DeviceMemory{});
    return freeRecord(record.ptr != 0, [&] { return cuMemFree(record.ptr); }, "failed to deallocate device memory");
}

bool CudaDevice::freePitchedMemory(PitchedDeviceMemory& memory)
{
    const PitchedDeviceMemory record = std::exchange(memory, PitchedDeviceMemory{});
    return freeRecord(record.ptr != 0, [&] { return cuMemFree(record.ptr); }, "failed to deallocate device memory");
}

bool CudaDevice::freeArray(DeviceArray& array)
{
    const DeviceArray record = std::exchange(array, DeviceArray{});
    return freeRecord(record.handle != nullptr, [&] { return cuArrayDestroy(record.handle); },
                      "failed to deallocate device array");
}

bool CudaDevice::freeArray2D(DeviceArray2D& array)
{
    const DeviceArray2D record = std::exchange(array, DeviceArray2D{});
    return freeRecord(record.handle != nullptr, [&] { return cuArrayDestroy(record.handle); },
                      "failed to deallocate device array");
}

bool CudaDevice::updateFreeMemory(bool setChanged)
{
    size_t freeNow = 0, total = 0;
    const bool refreshed = succeeded(cuMemGetInfo(&freeNow, &total), "could not get memory info");
    if (refreshed)
        freeBytes = freeNow;
    if (setChanged)
        memoryChanged = true;
    return refreshed;
}

OutOfCoreHandle CudaDevice::registerOutOfCoreMemory(const OutOfCoreHandle& buffer)
{
    return acquireOutOfCoreMemory(*this, buffer);
}

bool CudaDevice::unregisterOutOfCoreMemory(OutOfCoreHandle& handle)
{
    if (!handle)
        return true;
    return releaseOutOfCoreMemory(handle, deviceIndex);
}

// --------------------------------------------------------------------------------------------
// Copies

bool CudaDevice::copyMemory(void* host, const DeviceMemory& memory, bool toDevice, std::uint64_t offset,
                            std::uint64_t size)
{
    if (host == nullptr || memory.empty())
    {
        reportError("device %u: invalid memory pointers passed", deviceIndex);
        return false;
    }
    if (size == 0)
        size = memory.size;
    if (offset > memory.size || size > memory.size - offset)
    {
        reportError("device %u: data size doesn't match memory size", deviceIndex);
        return false;
    }
    if (toDevice)
        return succeeded(cuMemcpyHtoD(memory.ptr + offset, host, size), "failed to copy memory to device.");
    return succeeded(cuMemcpyDtoH(host, memory.ptr + offset, size), "failed to copy memory from device.");
}

bool CudaDevice::copyRectangleFits(const void* host, bool recordEmpty, std::uint32_t recordWidth,
                                   std::uint32_t recordHeight, std::uint32_t elementSize, std::uint32_t x,
                                   std::uint32_t y, std::uint32_t& width, std::uint32_t& height,
                                   std::uint64_t& hostPitch, const char* mismatchLine)
{
    if (host == nullptr || recordEmpty)
    {
        reportError("device %u: invalid memory pointers passed", deviceIndex);
        return false;
    }
    if (width == 0)
        width = recordWidth;
    if (height == 0)
        height = recordHeight;
    if (std::uint64_t{recordWidth} < std::uint64_t{x} + width || std::uint64_t{recordHeight} < std::uint64_t{y} + height)
    {
        reportError(mismatchLine, deviceIndex);
        return false;
    }
    const std::uint64_t rowBytes = std::uint64_t{width} * elementSize;
    if (hostPitch == 0)
        hostPitch = rowBytes;
    if (hostPitch < rowBytes)
    {
        reportError("device %u: invalid host pitch specified", deviceIndex);
        return false;
    }
    return true;
}

bool CudaDevice::copyPitchedMemory(void* host, std::uint64_t hostPitch, const PitchedDeviceMemory& memory,
                                   bool toDevice, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                   std::uint32_t height)
{
    if (!copyRectangleFits(host, memory.empty(), memory.width, memory.height, memory.elementSize, x, y, width, height,
                           hostPitch, "device %u: data width or height don't match memory width or height"))
        return false;
    CUDA_MEMCPY2D copy{};
    copy.WidthInBytes = std::uint64_t{width} * memory.elementSize;
    copy.Height = height;
    if (toDevice)
    {
        copy.srcMemoryType = CU_MEMORYTYPE_HOST;
        copy.srcHost = host;
        copy.srcPitch = hostPitch;
        copy.dstMemoryType = CU_MEMORYTYPE_DEVICE;
        copy.dstDevice = memory.ptr;
        copy.dstXInBytes = std::uint64_t{x} * memory.elementSize;
        copy.dstY = y;
        copy.dstPitch = memory.pitch;
        return succeeded(cuMemcpy2D(&copy), "failed to copy 2D memory to device");
    }
    copy.srcMemoryType = CU_MEMORYTYPE_DEVICE;
    copy.srcDevice = memory.ptr;
    copy.srcXInBytes = std::uint64_t{x} * memory.elementSize;
    copy.srcY = y;
    copy.srcPitch = memory.pitch;
    copy.dstMemoryType = CU_MEMORYTYPE_HOST;
    copy.dstHost = host;
    copy.dstPitch = hostPitch;
    return succeeded(cuMemcpy2D(&copy), "failed to copy 2D memory from device");
}

bool CudaDevice::copyToArray(const void* host, const DeviceArray& array)
{
    if (host == nullptr || array.empty())
    {
        reportError("device %u: invalid memory pointers passed", deviceIndex);
        return false;
    }
    return succeeded(cuMemcpyHtoA(array.handle, 0, host, std::uint64_t{array.texelSize} * array.width),
                     "failed to copy memory to device.");
}

bool CudaDevice::copyToArray2D(const void* host, std::uint64_t hostPitch, const DeviceArray2D& array, std::uint32_t x,
                               std::uint32_t y, std::uint32_t width, std::uint32_t height)
{
    if (!copyRectangleFits(host, array.empty(), array.width, array.height, array.texelSize, x, y, width, height,
                           hostPitch, "device %u: data width or height don't match array width or height"))
        return false;
    CUDA_MEMCPY2D copy{};
    copy.srcMemoryType = CU_MEMORYTYPE_HOST;
    copy.srcHost = host;
    copy.srcPitch = hostPitch;
    copy.dstMemoryType = CU_MEMORYTYPE_ARRAY;
    copy.dstArray = array.handle;
    copy.dstXInBytes = std::uint64_t{x} * array.texelSize;
    copy.dstY = y;
    copy.WidthInBytes = std::uint64_t{width} * array.texelSize;
    copy.Height = height;
    return succeeded(cuMemcpy2D(&copy), "failed to copy 2D array to device");
}

// --------------------------------------------------------------------------------------------
// Uploads

bool CudaDevice::uploadMemory(DeviceMemory& memory, const void* data, std::uint64_t size)
{
    if (size == 0)
    {
        freeMemory(memory);
        return true;
    }
    if (size != memory.size)
    {
        freeMemory(memory);
        memory = allocMemory(size);
        if (memory.empty())
            return false;
    }
    return data == nullptr || copyMemory(const_cast<void*>(data), memory, true, 0, size);
}

bool CudaDevice::mapHostMemory(DeviceMemory& memory, const void* data, std::uint64_t size)
{
    if (!isIntegrated || data == nullptr || size == 0)
        return false;
    void* host = const_cast<void*>(data);
    // Read-only: the kernels never write the host's bytes, and the host leaves them as they are
    // while mapped, so what a launch derives from them may be kept.
    if (cuMemHostRegister(host, size, CU_MEMHOSTREGISTER_DEVICEMAP | CU_MEMHOSTREGISTER_READ_ONLY) != CUDA_SUCCESS)
        return false;
    CUdeviceptr pointer = 0;
    if (cuMemHostGetDevicePointer(&pointer, host, 0) != CUDA_SUCCESS)
    {
        cuMemHostUnregister(host);
        return false;
    }
    memory = {pointer, size};
    return true;
}

bool CudaDevice::unmapHostMemory(DeviceMemory& memory, const void* data)
{
    const DeviceMemory record = std::exchange(memory, DeviceMemory{});
    if (record.empty())
        return true;
    return succeeded(cuMemHostUnregister(const_cast<void*>(data)), "failed to unregister host memory");
}

bool CudaDevice::uploadPitchedRows(PitchedDeviceMemory& memory, const void* data, std::uint32_t elementSize,
                                   std::uint64_t byteSize)
{
    if (byteSize == 0)
    {
        freePitchedMemory(memory);
        return true;
    }
    if (elementSize == 0 || byteSize % elementSize != 0)
    {
        reportError("device %u: host data size doesn't match texel size.", deviceIndex);
        return false;
    }
    const std::uint64_t count = byteSize / elementSize;
    if (count >= pitchedRowsElementLimit)
    {
        reportError("device %u: can't upload that many elements to 2D GPU memory.", deviceIndex);
        return false;
    }
    const auto rows = static_cast<std::uint32_t>(ceilDivide(count, pitchedRowElements));
    if (memory.elementSize != elementSize || memory.height != rows || memory.width != pitchedRowElements)
    {
        freePitchedMemory(memory);
        memory = allocPitchedMemory(elementSize, pitchedRowElements, rows);
        if (memory.empty())
            return false;
    }
    if (data == nullptr)
        return true;
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
    const auto remainder = static_cast<std::uint32_t>(count % pitchedRowElements);
    const std::uint32_t fullRows = remainder != 0 ? rows - 1 : rows;
    const std::uint64_t rowBytes = std::uint64_t{elementSize} * pitchedRowElements;
    if (fullRows > 0 && !copyPitchedMemory(bytes, rowBytes, memory, true, 0, 0, pitchedRowElements, fullRows))
        return false;
    return remainder == 0 || copyPitchedMemory(bytes + fullRows * rowBytes, std::uint64_t{elementSize} * remainder,
                                               memory, true, 0, fullRows, remainder, 1);
}

bool CudaDevice::uploadArray(DeviceArray& array, const void* data, std::uint32_t format, std::uint32_t channels,
                             std::uint64_t byteSize)
{
    if (byteSize == 0)
    {
        freeArray(array);
        return true;
    }
    const std::uint32_t texelSize = supportedTexelSize(format, channels);
    if (texelSize == 0)
        return false;
    if (byteSize % texelSize != 0 || byteSize / texelSize > std::numeric_limits<std::uint32_t>::max())
    {
        reportError("device %u: data size doesn't match texel size.", deviceIndex);
        return false;
    }
    const auto width = static_cast<std::uint32_t>(byteSize / texelSize);
    if (array.format != format || array.channels != channels || array.width != width || array.empty())
    {
        freeArray(array);
        array = allocArray(width, format, channels);
        if (array.empty())
            return false;
    }
    return data == nullptr || copyToArray(data, array);
}

bool CudaDevice::uploadArray2D(DeviceArray2D& array, const void* data, std::uint64_t hostPitch, std::uint32_t format,
                               std::uint32_t channels, std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0)
    {
        freeArray2D(array);
        return true;
    }
    const std::uint32_t texelSize = supportedTexelSize(format, channels);
    if (texelSize == 0)
        return false;
    if (hostPitch % texelSize != 0)
    {
        reportError("device %u: host pitch doesn't match texel size.", deviceIndex);
        return false;
    }
    if (hostPitch < std::uint64_t{width} * texelSize)
    {
        reportError("device %u: host pitch too small.", deviceIndex);
        return false;
    }
    if (array.format != format || array.channels != channels || array.width != width || array.height != height ||
        array.empty())
    {
        freeArray2D(array);
        array = allocArray2D(width, height, format, channels);
        if (array.empty())
            return false;
    }
    return data == nullptr || copyToArray2D(data, hostPitch, array, 0, 0, width, height);
}

bool CudaDevice::uploadArray2DRows(DeviceArray2D& array, const void* data, std::uint32_t format, std::uint32_t channels,
                                   std::uint64_t byteSize)
{
    if (byteSize == 0)
    {
        freeArray2D(array);
        return true;
    }
    const std::uint32_t texelSize = supportedTexelSize(format, channels);
    if (texelSize == 0)
        return false;
    if (byteSize % texelSize != 0)
    {
        reportError("device %u: element size doesn't match data size.", deviceIndex);
        return false;
    }
    const std::uint64_t count = byteSize / texelSize;
    if (count >= arrayRowsTexelLimit)
    {
        reportError("device %u: can't upload that many elements to 2D array.", deviceIndex);
        return false;
    }
    const auto rows = static_cast<std::uint32_t>(ceilDivide(count, arrayRowTexels));
    if (array.format != format || array.channels != channels || array.height != rows || array.width != arrayRowTexels ||
        array.empty())
    {
        freeArray2D(array);
        array = allocArray2D(arrayRowTexels, rows, format, channels);
        if (array.empty())
            return false;
    }
    if (data == nullptr)
        return true;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto remainder = static_cast<std::uint32_t>(count % arrayRowTexels);
    const std::uint32_t fullRows = remainder != 0 ? rows - 1 : rows;
    const std::uint64_t rowBytes = std::uint64_t{texelSize} * arrayRowTexels;
    if (fullRows > 0 && !copyToArray2D(bytes, rowBytes, array, 0, 0, arrayRowTexels, fullRows))
        return false;
    return remainder == 0 ||
           copyToArray2D(bytes + fullRows * rowBytes, std::uint64_t{texelSize} * remainder, array, 0, fullRows, remainder, 1);
}

// --------------------------------------------------------------------------------------------
// Clears

bool CudaDevice::clearMemory(const DeviceMemory& memory)
{
    return succeeded(cuMemsetD8(memory.ptr, 0, memory.size), "failed to clear linear device memory");
}

bool CudaDevice::clearPitchedMemory(const PitchedDeviceMemory& memory)
{
    return succeeded(cuMemsetD8(memory.ptr, 0, std::uint64_t{memory.height} * memory.pitch),
                     "failed to clear linear 2D device memory");
}

bool CudaDevice::clearPitchedMemoryRegion(const PitchedDeviceMemory& memory, std::uint32_t x0, std::uint32_t y0,
                                          std::uint32_t x1, std::uint32_t y1)
{
    const CUdeviceptr start = memory.ptr + std::uint64_t{y0} * memory.pitch + std::uint64_t{x0} * memory.elementSize;
    const std::uint64_t rowBytes = (std::uint64_t{x1} - x0 + 1) * memory.elementSize;
    return succeeded(cuMemsetD2D8(start, memory.pitch, 0, rowBytes, std::uint64_t{y1} - y0 + 1),
                     "failed to clear linear 2D device memory region");
}

// --------------------------------------------------------------------------------------------
// Texture references

bool CudaDevice::initTexture(TextureBinding& binding)
{
    if (!moduleLoaded())
        return false;
    binding.clearBound();
    CUtexref texref = nullptr;
    if (!succeeded(cuModuleGetTexRef(&texref, module, binding.reference->name.c_str()), "failed to find CUDA symbol",
                   binding.reference->label.c_str()))
    {
        binding.texref = nullptr;
        return false;
    }
    binding.texref = texref;
    return true;
}

void CudaDevice::resetTexture(TextureBinding& binding)
{
    binding.texref = nullptr;
    binding.clearBound();
}

bool CudaDevice::failBinding(TextureBinding& binding)
{
    binding.clearBound();
    return false;
}

bool CudaDevice::textureArgumentsFit(const TextureBinding& binding, const int* addressModes, int dimensions,
                                     bool normalizedCoordinates, int filterMode, const char* filterLinePrefix)
{
    const TextureReference& reference = *binding.reference;
    if (!normalizedCoordinates)
        for (int axis = 0; axis < dimensions; ++axis)
            if (!clampsOrBorders(addressModes[axis]))
            {
                reportError("device %u: invalid address mode specified for texture '%s'", deviceIndex,
                            reference.label.c_str());
                return false;
            }
    if (!filterFits(reference, filterMode))
    {
        reportError("%s %u: invalid filter mode specified for texture '%s'", filterLinePrefix, deviceIndex,
                    reference.label.c_str());
        return false;
    }
    return true;
}

bool CudaDevice::setTextureSampling(TextureBinding& binding, bool setFormat, const int* addressModes, int dimensions,
                                    unsigned flags, const char* flagsStep, int filterMode)
{
    const TextureReference& reference = *binding.reference;
    const char* label = reference.label.c_str();
    if (setFormat &&
        !succeeded(cuTexRefSetFormat(binding.texref, static_cast<CUarray_format>(reference.format), reference.channels),
                   "failed to set texture format", label))
        return false;
    for (int axis = 0; axis < dimensions; ++axis)
        if (!succeeded(cuTexRefSetAddressMode(binding.texref, axis, static_cast<CUaddress_mode>(addressModes[axis])),
                       "failed to set texture address mode", label))
            return false;
    if (!succeeded(cuTexRefSetFlags(binding.texref, flags), flagsStep, label))
        return false;
    return filterMode == noFilterStep ||
           succeeded(cuTexRefSetFilterMode(binding.texref, static_cast<CUfilter_mode>(filterMode)),
                     "failed to set texture filter mode", label);
}

bool CudaDevice::bindTextureToMemory(TextureBinding& binding, const DeviceMemory& memory, int addressMode)
{
    const char* label = binding.reference->label.c_str();
    if (memory.empty())
    {
        reportError("device %u: invalid device memory for texture '%s'", deviceIndex, label);
        return false;
    }
    // Linear memory is read by integer index: the address mode must clamp or border.
    if (!textureArgumentsFit(binding, &addressMode, 1, false, CU_TR_FILTER_MODE_POINT, "device"))
        return false;
    size_t offset = 0;
    if (!setTextureSampling(binding, true, &addressMode, 1, integerReadFlag(*binding.reference),
                            "failed to set integer read mode for texture", noFilterStep) ||
        !succeeded(cuTexRefSetAddress(&offset, binding.texref, memory.ptr, memory.size),
                   "failed to bind texture to device memory", label))
        return failBinding(binding);
    binding.clearBound();
    binding.memory = memory;
    return true;
}

bool CudaDevice::bindTextureToPitchedMemory(TextureBinding& binding, const PitchedDeviceMemory& memory,
                                            int addressModeX, int addressModeY, bool normalizedCoordinates,
                                            int filterMode)
{
    const TextureReference& reference = *binding.reference;
    const char* label = reference.label.c_str();
    if (memory.empty())
    {
        reportError("device %u: invalid device memory for texture '%s'", deviceIndex, label);
        return false;
    }
    const int addressModes[2] = {addressModeX, addressModeY};
    if (!textureArgumentsFit(binding, addressModes, 2, normalizedCoordinates, filterMode, "debug"))
        return false;
    const unsigned flags = (normalizedCoordinates ? CU_TRSF_NORMALIZED_COORDINATES : 0u) | integerReadFlag(reference);
    const CUDA_ARRAY_DESCRIPTOR descriptor{memory.width, memory.height, static_cast<CUarray_format>(reference.format),
                                           static_cast<unsigned>(reference.channels)};
    if (!setTextureSampling(binding, true, addressModes, 2, flags, "failed to set coordinate mode in texture",
                            filterMode) ||
        !succeeded(cuTexRefSetAddress2D(binding.texref, &descriptor, memory.ptr, memory.pitch),
                   "failed to bind texture to device memory", label))
        return failBinding(binding);
    binding.clearBound();
    binding.pitchedMemory = memory;
    return true;
}

bool CudaDevice::bindTextureToArray(TextureBinding& binding, const DeviceArray& array, int addressMode,
                                    bool normalizedCoordinates, int filterMode)
{
    const char* label = binding.reference->label.c_str();
    if (array.empty())
    {
        reportError("device %u: invalid CUDA array for texture '%s'", deviceIndex, label);
        return false;
    }
    if (!textureArgumentsFit(binding, &addressMode, 1, normalizedCoordinates, filterMode, "device"))
        return false;
    // The array's own format holds: no format step and no integer read flag.
    if (!setTextureSampling(binding, false, &addressMode, 1,
                            normalizedCoordinates ? CU_TRSF_NORMALIZED_COORDINATES : 0u,
                            "failed to set coordinate mode in texture", filterMode) ||
        !succeeded(cuTexRefSetArray(binding.texref, array.handle, CU_TRSA_OVERRIDE_FORMAT),
                   "failed to bind texture to CUDA array", label))
        return failBinding(binding);
    binding.clearBound();
    binding.array = array;
    return true;
}

bool CudaDevice::bindTextureToArray2D(TextureBinding& binding, const DeviceArray2D& array, int addressModeX,
                                      int addressModeY, bool normalizedCoordinates, int filterMode)
{
    const TextureReference& reference = *binding.reference;
    if (array.empty())
    {
        reportError("device %u: invalid device memory for texture", deviceIndex);
        return false;
    }
    const int addressModes[2] = {addressModeX, addressModeY};
    if (!textureArgumentsFit(binding, addressModes, 2, normalizedCoordinates, filterMode, "device"))
        return false;
    const unsigned flags = (normalizedCoordinates ? CU_TRSF_NORMALIZED_COORDINATES : 0u) | integerReadFlag(reference);
    if (!setTextureSampling(binding, true, addressModes, 2, flags, "failed to set coordinate mode in texture",
                            filterMode) ||
        !succeeded(cuTexRefSetArray(binding.texref, array.handle, CU_TRSA_OVERRIDE_FORMAT),
                   "failed to bind texture to CUDA array", reference.label.c_str()))
        return failBinding(binding);
    binding.clearBound();
    binding.array2D = array;
    return true;
}

bool CudaDevice::unbindTexture(TextureBinding& binding, bool freeBoundMemory)
{
    if (freeBoundMemory)
    {
        freeMemory(binding.memory);
        freePitchedMemory(binding.pitchedMemory);
        freeArray(binding.array);
        freeArray2D(binding.array2D);
    }
    binding.clearBound();
    return true;
}

// --------------------------------------------------------------------------------------------
// Globals

bool CudaDevice::initGlobal(ModuleGlobal& global)
{
    if (!moduleLoaded())
        return false;
    CUdeviceptr pointer = 0;
    size_t bytes = 0;
    if (!succeeded(cuModuleGetGlobal(&pointer, &bytes, module, global.name.c_str()), "failed to find CUDA symbol",
                   global.label.c_str()))
    {
        resetGlobal(global);
        return false;
    }
    global.ptr = pointer;
    global.size = bytes;
    return true;
}

void CudaDevice::resetGlobal(ModuleGlobal& global)
{
    global.ptr = 0;
    global.size = 0;
}

bool CudaDevice::uploadGlobal(const ModuleGlobal& global, const void* data, std::uint64_t size)
{
    if (global.ptr == 0 || data == nullptr || size != global.size)
    {
        reportError("device %u: mismatching symbol data passed", deviceIndex);
        return false;
    }
    return succeeded(cuMemcpyHtoD(global.ptr, data, size), "failed to load symbol data to the device",
                     global.label.c_str());
}

bool CudaDevice::copyGlobal(const ModuleGlobal& global, const DeviceMemory& memory)
{
    if (global.ptr == 0 || memory.empty() || memory.size != global.size)
    {
        reportError("device %u: mismatching symbol memory passed", deviceIndex);
        return false;
    }
    return succeeded(cuMemcpyDtoD(global.ptr, memory.ptr, memory.size), "failed to copy symbol memory on the device",
                     global.label.c_str());
}

// --------------------------------------------------------------------------------------------
// Kernels

bool CudaDevice::initKernel(KernelEntry& entry)
{
    if (!moduleLoaded())
        return false;
    CUfunction function = nullptr;
    const char* label = entry.shortName.c_str();
    if (!succeeded(cuModuleGetFunction(&function, module, entry.entryName.c_str()), "failed to find kernel", label) ||
        !succeeded(cuFuncSetCacheConfig(function, static_cast<CUfunc_cache>(entry.cacheConfig)),
                   "failed to configure kernel", label))
    {
        entry.function = nullptr;
        return false;
    }
    entry.function = function;
    return true;
}

void CudaDevice::resetKernel(KernelEntry& entry)
{
    entry.function = nullptr;
}

bool CudaDevice::launch(const KernelEntry& entry, const unsigned grid[2], const unsigned block[2],
                        std::uint32_t sharedMemoryBytes, void** arguments, bool synchronise,
                        const std::function<bool()>& abandon)
{
    const char* label = entry.shortName.c_str();
    // The check is the calling thread's, for this launch only.
    struct AbandonScope
    {
        explicit AbandonScope(const std::function<bool()>& check) : set(bool(check))
        {
            if (set)
                cudaStandIn::setLaunchAbandonCheck(check);
        }
        ~AbandonScope()
        {
            if (set)
                cudaStandIn::setLaunchAbandonCheck({});
        }
        const bool set;
    };
    const AbandonScope scope(abandon);
    if (!succeeded(cuLaunchKernel(entry.function, grid[0], grid[1], 1, block[0], block[1], 1, sharedMemoryBytes, nullptr,
                                  arguments, nullptr),
                   "failed to launch kernel", label))
        return false;
    return !synchronise || succeeded(cuCtxSynchronize(), "kernel execution failed", label);
}

bool CudaDevice::launchKernel(const KernelEntry& entry, std::uint32_t gridX, std::uint32_t blockX,
                              std::uint32_t sharedMemoryBytes, void** arguments, bool synchronise)
{
    const unsigned grid[2] = {gridX, 1}, block[2] = {blockX, 1};
    return launch(entry, grid, block, sharedMemoryBytes, arguments, synchronise);
}

bool CudaDevice::launchKernel2D(const KernelEntry& entry, std::uint32_t gridX, std::uint32_t gridY,
                                std::uint32_t blockX, std::uint32_t blockY, std::uint32_t sharedMemoryBytes,
                                void** arguments, bool synchronise, const std::function<bool()>& abandon)
{
    const unsigned grid[2] = {gridX, gridY}, block[2] = {blockX, blockY};
    return launch(entry, grid, block, sharedMemoryBytes, arguments, synchronise, abandon);
}

bool CudaDevice::synchronize()
{
    return succeeded(cuCtxSynchronize(), "kernel synchronization failed");
}
