#pragma once
// One GPU as the render engine sees it: its name, support and memory figures, its render
// thread, and the operations that thread drives (binding, uploads, film). The CUDA render
// device is the implementation; the engine never knows which back end runs.

#include "base/ApiRecords.h"
#include "nodes/RefCounter.h"
#include "render/Taus113Generator.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EnvironmentState;
class KernelCamera;
class RenderPassIdSet;
class RenderTarget;
class RenderThread;
class SunSkyModel;
struct ImageLink;
struct KernelSettingsData;
struct ShaderImage;
struct ShaderNode;

class RenderDevice;

// Device memory figures: one per device, and one combined record per render target.
struct DeviceMemoryStatistics
{
    std::uint64_t usedMemory = 0;
    std::uint64_t freeMemory = 0;
    std::uint64_t totalMemory = 0;
    std::uint32_t rgb32Textures = 0;
    std::uint32_t rgb64Textures = 0;
    std::uint32_t grey8Textures = 0;
    std::uint32_t grey16Textures = 0;

    // What fits on every device at once: the largest use and the smallest capacity.
    static DeviceMemoryStatistics combine(const std::vector<RenderDevice*>& devices);
};

// The film region to clear, inclusive pixel bounds.
struct FilmRegion
{
    std::uint32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// What the preferences show of a device; a device without a compute model has no figures.
struct RenderDeviceProperties
{
    bool hasComputeModel = false;
    int major = 0, minor = 0;
    std::uint64_t totalMemory = 0;
    int multiprocessors = 0;
    int cores = 0; // 0 when unknown for the compute model
    int clockKhz = 0;
    bool runTimeLimit = false;
    bool integrated = false;
};

// The installed driver's version and the oldest one the devices need, as major x 100 + minor.
struct RenderDriverVersions
{
    std::uint32_t installed = 0;
    std::uint32_t required = 0;
};

class RenderDevice
{
public:
    // Seeds the device's generator from the clock and the object's address.
    RenderDevice();
    virtual ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    virtual int deviceType() const = 0;
    virtual bool isSupported() const = 0;
    virtual unsigned index() const = 0;
    virtual std::string name() const = 0;
    virtual DeviceMemoryStatistics memoryStatistics() = 0;
    virtual std::uint64_t runtimeDataMemory() const = 0;
    virtual std::uint64_t filmBufferMemory() const = 0;
    virtual std::uint64_t geometryMemory() const = 0;
    virtual std::uint64_t nodeMemory() const = 0;
    virtual std::uint64_t imageTextureMemory() const = 0;
    virtual std::uint64_t outOfCoreImageMemory() const = 0;
    // Host memory in use for out-of-core textures, shared by every device of the kind.
    virtual std::uint64_t hostOutOfCoreMemoryUsed() const { return 0; }
    virtual RenderDeviceProperties properties() const { return {}; }
    virtual RenderThread* createRenderThread(RenderTarget& target) = 0;
    virtual void deleteRenderThread() = 0;

    // On the device's render thread only: its context is current there alone.
    virtual bool bind() = 0;
    virtual bool unbind() = 0;
    virtual bool uploadTransferTables(const Zizuza::Vec4<float>* table) = 0;
    virtual bool uploadColorTables(const Zizuza::Vec4<float>* first, const Zizuza::Vec4<float>* second) = 0;
    virtual bool uploadCamera(const KernelCamera& camera, std::uint32_t filmWidth, std::uint32_t filmHeight,
                              bool autoFocus, bool noInstances) = 0;
    virtual bool setDataTexture(int dataContext, int textureIndex, const void* data, std::uint64_t byteCount) = 0;
    // The same for bytes that owner holds and never changes while another holds it: a device
    // that reads host memory in place may keep owner and read them there instead of a copy.
    virtual bool shareDataTexture(int dataContext, int textureIndex, const RefPtr<RefCounter>& owner,
                                  const void* data, std::uint64_t byteCount)
    {
        static_cast<void>(owner);
        return setDataTexture(dataContext, textureIndex, data, byteCount);
    }
    virtual bool uploadSceneBounds(const float box[6]) = 0;
    virtual bool setImages(int dataContext, const ShaderImage* images, std::size_t imageCount,
                           std::uint64_t memoryReserve) = 0;
    virtual void mapImageIndices(int dataContext, const ShaderImage* images, std::size_t imageCount,
                                 const ImageLink* links, std::size_t linkCount, ShaderNode* table,
                                 std::size_t nodeCount) = 0;
    virtual bool uploadEnvironment(const EnvironmentState& environment, const SunSkyModel& sunSky, bool build) = 0;
    virtual bool setKernel(const KernelSettingsData& settings, bool& filmChanged) = 0;
    virtual bool setFilm(std::uint32_t width, std::uint32_t height, bool alpha, const RenderPassIdSet& passes,
                         bool info) = 0;
    // A null region clears the whole film.
    virtual void clearFilm(const FilmRegion* region) = 0;
    virtual bool setPostProcessing(std::uint32_t width, std::uint32_t height) = 0;

    // A new render (no samples yet) draws a new seed; later batches keep it. NaN is not 0.
    void renewRandomSeed(float samplesSoFar);

    // The seeding rule, apart from the clock and the address it takes them from.
    static Taus113Generator seedGenerator(std::uint64_t address, std::uint64_t clockTicks, std::uint32_t& seed);
    // The clock reading a device at this address seeds with: read again while the rule's input
    // would be lastInput, the input of the device made before, whose samples it would repeat.
    // lastInput becomes this device's input.
    static std::uint64_t seedTicks(std::uint64_t address, std::uint64_t (*clock)(), std::atomic<std::uint64_t>& lastInput);

    Taus113Generator randomState;
    std::uint32_t randomSeed = 14062014;
    // Written by the interface's threads while the render thread's launches read them.
    std::atomic<bool> usesPriority{true};
    std::atomic<std::uint32_t> integrationSleepTime{0}; // milliseconds
};

// Deletes every device of the list and empties it.
void deleteRenderDevices(std::vector<std::unique_ptr<RenderDevice>>& devices);

// The render engine's devices come from the device layer, which registers how to enumerate them
// when the library loads; without a registration there are none.
using RenderDeviceEnumeration = std::vector<std::unique_ptr<RenderDevice>> (*)();
void setRenderDeviceEnumeration(RenderDeviceEnumeration enumeration);
std::vector<std::unique_ptr<RenderDevice>> createRenderDevices();
// How to ask for the driver's versions, registered by the device layer in the same way; both 0
// without a registration.
using RenderDriverVersionQuery = RenderDriverVersions (*)();
void setRenderDriverVersionQuery(RenderDriverVersionQuery query);
RenderDriverVersions renderDriverVersions();
