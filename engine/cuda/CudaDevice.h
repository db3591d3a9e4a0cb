#pragma once
// The render engine's gateway to the GPU driver: driver start and version check, device
// enumeration and properties, and per device its context, memory in four shapes, copies,
// clears, the one kernel module, module globals, texture references and launches. Every driver
// result is checked; a failure writes two error lines and becomes a false or empty result.

#include "contract/DeviceMemory.h"
#include "nodes/ConstRefArray.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TextureReference;

// The driver's opaque objects; only the device layer's sources see their definitions.
struct CUctx_st;
struct CUmod_st;
struct CUfunc_st;
struct CUarray_st;
struct CUtexref_st;

// The driver's texture address and filter modes, as the texture bind calls take them.
namespace textureMode {
constexpr int addressWrap = 0;
constexpr int addressClamp = 1;
constexpr int addressMirror = 2;
constexpr int addressBorder = 3;
constexpr int filterPoint = 0;
constexpr int filterLinear = 1;
} // namespace textureMode

// Records of device memory (contract/DeviceMemory.h): plain values the caller holds and passes
// back to free.

struct DeviceArray
{
    CUarray_st* handle = nullptr;
    std::uint32_t texelSize = 0;
    std::uint32_t width = 0;
    std::uint32_t format = 1;
    std::uint32_t channels = 0;
    bool empty() const { return handle == nullptr; }
};

struct DeviceArray2D
{
    CUarray_st* handle = nullptr;
    std::uint32_t texelSize = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t format = 1;
    std::uint32_t channels = 0;
    bool empty() const { return handle == nullptr; }
};

// One texture reference of one device, and the memory bound to it: at most one of the four
// records is non-empty.
struct TextureBinding
{
    explicit TextureBinding(const TextureReference& descriptor) : reference(&descriptor) {}

    const TextureReference* reference;
    CUtexref_st* texref = nullptr;
    DeviceMemory memory;
    PitchedDeviceMemory pitchedMemory;
    DeviceArray array;
    DeviceArray2D array2D;

    void clearBound();
};

struct ModuleGlobal
{
    std::string name;  // the module symbol
    std::string label; // for messages
    std::uint64_t ptr = 0;
    std::uint64_t size = 0;
};

struct KernelEntry
{
    std::string entryName;
    std::string shortName; // for messages
    std::int32_t cacheConfig = 2;
    CUfunc_st* function = nullptr;
};

// A host buffer registered for the kernels to read in place (out-of-core images).
using OutOfCoreBuffer = ConstRefArray<unsigned char>;
using OutOfCoreHandle = RefPtr<OutOfCoreBuffer>;

// Bytes of one texel of a driver array format with that many channels; 0 for an unknown format.
std::uint32_t arrayTexelSize(std::uint32_t format, std::uint32_t channels);

// Driver-level operations, no device object.
bool initCudaDriver();
std::uint32_t cudaDriverVersion();
std::uint32_t requiredCudaDriverVersion();
std::vector<int> cudaDeviceIds();
std::string cudaDeviceName(int handle);
std::uint32_t cudaComputeCapability(int handle, bool wantMajor);
std::uint32_t cudaCoresPerMultiprocessor(int major, int minor);
std::int32_t cudaDeviceAttribute(int handle, int attribute);
bool cudaDeviceFlag(int handle, int attribute);
std::uint64_t cudaDeviceTotalMemory(int handle);
const char* cudaErrorText(int code);

class CudaDevice
{
public:
    CudaDevice(int handle, std::uint32_t index);
    // Only warns about a module or context left behind; releases nothing itself.
    ~CudaDevice();
    CudaDevice(const CudaDevice&) = delete;
    CudaDevice& operator=(const CudaDevice&) = delete;

    std::uint32_t index() const { return deviceIndex; }
    int handle() const { return deviceHandle; }
    const std::string& name() const { return deviceName; }
    std::int32_t computeMajor() const { return major; }
    std::int32_t computeMinor() const { return minor; }
    std::int32_t computeModel() const { return major * 10 + minor; }
    std::int32_t coresPerMultiprocessor() const { return coresPerSm; }
    std::int32_t multiprocessorCount() const { return multiprocessors; }
    std::int32_t coreCount() const { return cores; }
    std::int32_t clockRate() const { return clockKhz; }
    std::int32_t memoryClockRate() const { return memoryClockKhz; }
    std::int32_t memoryBusWidth() const { return busWidth; }
    std::uint64_t totalMemory() const { return totalBytes; }
    std::int32_t totalConstantMemory() const { return constantBytes; }
    std::int32_t sharedMemoryPerBlock() const { return sharedPerBlock; }
    std::int32_t l2CacheSize() const { return l2Bytes; }
    std::int32_t registersPerBlock() const { return registers; }
    std::int32_t maxBlockDim(int axis) const { return maxBlock[axis]; }
    std::int32_t maxGridDim(int axis) const { return maxGrid[axis]; }
    std::int32_t warpSize() const { return warp; }
    std::int32_t maxThreadsPerBlock() const { return maxThreads; }
    bool integrated() const { return isIntegrated; }
    bool kernelExecTimeout() const { return hasTimeout; }
    std::int32_t lastResult() const { return lastDriverResult; }
    std::uint64_t freeMemoryBytes() const { return freeBytes; }
    bool hasContext() const { return context != nullptr; }
    bool hasModule() const { return module != nullptr; }
    // Reads and clears the flag that allocations, frees and context creation set.
    bool takeMemoryChanged();

    // Context and module, on the device's render thread.
    bool bindToThread();
    bool unbindFromThread();
    bool loadModule(const void* image);
    bool unloadModule();

    DeviceMemory allocMemory(std::uint64_t size);
    PitchedDeviceMemory allocPitchedMemory(std::uint32_t elementSize, std::uint32_t width, std::uint32_t height);
    DeviceArray allocArray(std::uint32_t width, std::uint32_t format, std::uint32_t channels);
    DeviceArray2D allocArray2D(std::uint32_t width, std::uint32_t height, std::uint32_t format, std::uint32_t channels);
    // A failed driver free still empties the record and refreshes the free figure, and answers false.
    bool freeMemory(DeviceMemory& memory);
    bool freePitchedMemory(PitchedDeviceMemory& memory);
    bool freeArray(DeviceArray& array);
    bool freeArray2D(DeviceArray2D& array);
    bool updateFreeMemory(bool setChanged);
    OutOfCoreHandle registerOutOfCoreMemory(const OutOfCoreHandle& buffer);
    bool unregisterOutOfCoreMemory(OutOfCoreHandle& handle);

    bool copyMemory(void* host, const DeviceMemory& memory, bool toDevice, std::uint64_t offset = 0,
                    std::uint64_t size = 0);
    bool copyPitchedMemory(void* host, std::uint64_t hostPitch, const PitchedDeviceMemory& memory, bool toDevice,
                           std::uint32_t x = 0, std::uint32_t y = 0, std::uint32_t width = 0, std::uint32_t height = 0);
    bool copyToArray(const void* host, const DeviceArray& array);
    bool copyToArray2D(const void* host, std::uint64_t hostPitch, const DeviceArray2D& array, std::uint32_t x = 0,
                       std::uint32_t y = 0, std::uint32_t width = 0, std::uint32_t height = 0);

    bool uploadMemory(DeviceMemory& memory, const void* data, std::uint64_t size);
    // Where the device reads host memory in place (an integrated one, which shares the host's
    // memory): registers [data, data + size) and gives the address kernels read it at. False,
    // without an error line, where the device cannot or the range is registered already; the
    // caller then copies. The host must not change the bytes while they stay mapped.
    bool mapHostMemory(DeviceMemory& memory, const void* data, std::uint64_t size);
    // Takes back the mapping of the host memory at data; the record is emptied.
    bool unmapHostMemory(DeviceMemory& memory, const void* data);
    bool uploadPitchedRows(PitchedDeviceMemory& memory, const void* data, std::uint32_t elementSize,
                           std::uint64_t byteSize);
    bool uploadArray(DeviceArray& array, const void* data, std::uint32_t format, std::uint32_t channels,
                     std::uint64_t byteSize);
    bool uploadArray2D(DeviceArray2D& array, const void* data, std::uint64_t hostPitch, std::uint32_t format,
                       std::uint32_t channels, std::uint32_t width, std::uint32_t height);
    bool uploadArray2DRows(DeviceArray2D& array, const void* data, std::uint32_t format, std::uint32_t channels,
                           std::uint64_t byteSize);

    bool clearMemory(const DeviceMemory& memory);
    bool clearPitchedMemory(const PitchedDeviceMemory& memory);
    bool clearPitchedMemoryRegion(const PitchedDeviceMemory& memory, std::uint32_t x0, std::uint32_t y0,
                                  std::uint32_t x1, std::uint32_t y1);

    bool initTexture(TextureBinding& binding);
    void resetTexture(TextureBinding& binding);
    bool bindTextureToMemory(TextureBinding& binding, const DeviceMemory& memory, int addressMode);
    bool bindTextureToPitchedMemory(TextureBinding& binding, const PitchedDeviceMemory& memory, int addressModeX,
                                    int addressModeY, bool normalizedCoordinates, int filterMode);
    bool bindTextureToArray(TextureBinding& binding, const DeviceArray& array, int addressMode,
                            bool normalizedCoordinates, int filterMode);
    bool bindTextureToArray2D(TextureBinding& binding, const DeviceArray2D& array, int addressModeX, int addressModeY,
                              bool normalizedCoordinates, int filterMode);
    bool unbindTexture(TextureBinding& binding, bool freeBoundMemory);

    bool initGlobal(ModuleGlobal& global);
    void resetGlobal(ModuleGlobal& global);
    bool uploadGlobal(const ModuleGlobal& global, const void* data, std::uint64_t size);
    bool copyGlobal(const ModuleGlobal& global, const DeviceMemory& memory);

    bool initKernel(KernelEntry& entry);
    void resetKernel(KernelEntry& entry);
    bool launchKernel(const KernelEntry& entry, std::uint32_t gridX, std::uint32_t blockX, std::uint32_t sharedBytes,
                      void** arguments, bool synchronise);
    // With an abandon check, a launch on the CPU driver asks it between blocks and ends early once
    // it answers true (its blocks not yet run are left out; a GPU would run them all).
    bool launchKernel2D(const KernelEntry& entry, std::uint32_t gridX, std::uint32_t gridY, std::uint32_t blockX,
                        std::uint32_t blockY, std::uint32_t sharedBytes, void** arguments, bool synchronise,
                        const std::function<bool()>& abandon = {});
    bool synchronize();

private:
    std::uint32_t deviceIndex;
    int deviceHandle;
    std::string deviceName;
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t coresPerSm = 0;
    std::int32_t multiprocessors = 0;
    std::int32_t cores = 0;
    std::int32_t clockKhz = 0;
    std::int32_t memoryClockKhz = 0;
    std::int32_t busWidth = 0;
    std::uint64_t totalBytes = 0;
    std::int32_t constantBytes = 0;
    std::int32_t sharedPerBlock = 0;
    std::int32_t l2Bytes = 0;
    std::int32_t registers = 0;
    std::int32_t maxBlock[3] = {0, 0, 0};
    std::int32_t maxGrid[3] = {0, 0, 0};
    std::int32_t warp = 0;
    std::int32_t maxThreads = 0;
    bool isIntegrated = false;
    bool hasTimeout = false;
    bool memoryChanged = false;
    std::int32_t lastDriverResult = 0;
    CUctx_st* context = nullptr;
    CUmod_st* module = nullptr;
    std::uint64_t freeBytes = 0;

    // Stores the result; on failure writes the two error lines with this device's index.
    bool succeeded(int result, const char* step, const char* label = nullptr);
    bool moduleLoaded();
    bool failBinding(TextureBinding& binding);
    // The checks of a rectangle copy: pointers, the rectangle inside the record (width and
    // height 0 mean the record's), and the host pitch (0 means the row's bytes).
    bool copyRectangleFits(const void* host, bool recordEmpty, std::uint32_t recordWidth, std::uint32_t recordHeight,
                           std::uint32_t elementSize, std::uint32_t x, std::uint32_t y, std::uint32_t& width,
                           std::uint32_t& height, std::uint64_t& hostPitch, const char* mismatchLine);
    // Formats outside the driver's eight are refused with a line before any size is divided.
    std::uint32_t supportedTexelSize(std::uint32_t format, std::uint32_t channels);
    bool freeRecord(bool hasHandle, const std::function<int()>& driverFree, const char* step);
    // Address modes in use must clamp or border unless coordinates are normalised; linear
    // filtering needs float texels. filterLinePrefix starts the filter line ("device", "debug").
    bool textureArgumentsFit(const TextureBinding& binding, const int* addressModes, int dimensions,
                             bool normalizedCoordinates, int filterMode, const char* filterLinePrefix);
    static constexpr int noFilterStep = -1;
    // The steps the bindings share: format (unless an array's own holds), address modes, flags
    // and filter mode (none for linear memory).
    bool setTextureSampling(TextureBinding& binding, bool setFormat, const int* addressModes, int dimensions,
                            unsigned flags, const char* flagsStep, int filterMode);
    bool launch(const KernelEntry& entry, const unsigned grid[2], const unsigned block[2], std::uint32_t sharedBytes,
                void** arguments, bool synchronise, const std::function<bool()>& abandon = {});
};
