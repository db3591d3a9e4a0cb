#include "cuda/CudaRenderDevice.h"

#include "base/Log.h"
#include "base/NeverDestroyed.h"
#include "base/ResourceData.h"
#include "contract/DataTextures.h"
#include "cuda/CudaKernelSet.h"
#include "cuda/CudaRenderThread.h"
#include "cuda/DeviceDataTextures.h"
#include "cuda/OutOfCoreMemory.h"
#include "cuda/PmcHostBuffers.h"
#include "cuda/RenderPassBuffers.h"
#include "render/DataTextureUpload.h"
#include "render/EnvironmentState.h"
#include "render/KernelCamera.h"
#include "nodes/NodeTypes.h"
#include "render/KernelSettingsData.h"
#include "render/SunSkyModel.h"

#include <functional>

namespace {

// Compute models of the kernel binaries in resource slot order.
constexpr int binaryModels[ResourceSlot::kernelCount] = {20, 21, 30, 35, 50, 52};

// The module globals the device binds, in GlobalIndex order.
constexpr kernelGlobal::Id boundGlobals[CudaRenderDevice::GLOBAL_COUNT] = {
    kernelGlobal::camera,    kernelGlobal::environment, kernelGlobal::sunSky,    kernelGlobal::sceneBounds,
    kernelGlobal::transferX, kernelGlobal::transferY,   kernelGlobal::transferZ, kernelGlobal::white,
    kernelGlobal::cyan,      kernelGlobal::magenta,     kernelGlobal::yellow,    kernelGlobal::red,
    kernelGlobal::green,     kernelGlobal::blue,
};

constexpr int skyCdfTexture = dataTexture::skyCdf;
constexpr float autoFocusRayEpsilon = 0.01f;

bool binaryPresent(int position)
{
    return resourceSlots[ResourceSlot::firstKernel + position].byteCount > 0;
}

// The binary slot position for a compute model: the exact minor where a binary of its own
// exists, else the major's x.0 binary; -1 for majors without binaries.
int binaryPosition(int major, int minor)
{
    int base = -1, special = -1, specialMinor = -1;
    switch (major)
    {
    case 2: base = 0, special = 1, specialMinor = 1; break;
    case 3: base = 2, special = 3, specialMinor = 5; break;
    case 5: base = 4, special = 5, specialMinor = 2; break;
    default: return -1;
    }
    if (minor == specialMinor && binaryPresent(special))
        return special;
    return binaryPresent(base) ? base : -1;
}

const void* threadAddress(std::thread::id thread)
{
    return reinterpret_cast<const void*>(std::hash<std::thread::id>{}(thread));
}

// Device buffers that live for one upload: freed whatever way the upload ends.
class TemporaryBuffers
{
public:
    explicit TemporaryBuffers(CudaDevice& device) : device(device) {}
    ~TemporaryBuffers()
    {
        for (DeviceMemory& memory : buffers)
            device.freeMemory(memory);
    }
    TemporaryBuffers(const TemporaryBuffers&) = delete;
    TemporaryBuffers& operator=(const TemporaryBuffers&) = delete;

    // False when one of them could not be allocated or filled.
    bool allocate(std::size_t count, std::uint64_t bytes)
    {
        bool allocated = true;
        for (std::size_t i = 0; i < count; ++i)
        {
            buffers.push_back(allocated ? device.allocMemory(bytes) : DeviceMemory{});
            allocated = allocated && !buffers.back().empty();
        }
        return allocated;
    }
    bool upload(const void* data, std::uint64_t bytes)
    {
        buffers.emplace_back();
        return device.uploadMemory(buffers.back(), data, bytes);
    }
    const DeviceMemory& operator[](std::size_t position) const { return buffers[position]; }

private:
    CudaDevice& device;
    std::vector<DeviceMemory> buffers;
};

std::mutex& handleListMutex()
{
    static NeverDestroyed<std::mutex> mutex;
    return *mutex;
}

struct HandleList
{
    bool filled = false;
    std::vector<int> handles;
};

HandleList& handleList()
{
    static NeverDestroyed<HandleList> list;
    return *list;
}

// The render engine takes its devices from the driver's device list.
const bool cudaDevicesRegistered = (setRenderDeviceEnumeration(&enumerateRenderDevices), true);

RenderDriverVersions cudaDriverVersions()
{
    return {cudaDriverVersion(), requiredCudaDriverVersion()};
}
const bool cudaDriverVersionsRegistered = (setRenderDriverVersionQuery(&cudaDriverVersions), true);

} // namespace

std::vector<std::unique_ptr<RenderDevice>> enumerateRenderDevices()
{
    std::vector<int> handles;
    {
        std::lock_guard<std::mutex> guard(handleListMutex());
        HandleList& list = handleList();
        if (!list.filled)
        {
            if (!initCudaDriver())
                return {};
            list.handles = cudaDeviceIds();
            list.filled = true;
        }
        handles = list.handles;
    }
    std::vector<std::unique_ptr<RenderDevice>> devices;
    for (std::size_t position = 0; position < handles.size(); ++position)
        devices.push_back(std::make_unique<CudaRenderDevice>(handles[position], std::uint32_t(position)));
    return devices;
}

void forgetRenderDeviceHandles()
{
    std::lock_guard<std::mutex> guard(handleListMutex());
    handleList() = HandleList{};
}

CudaRenderDevice::CudaRenderDevice(int handle, std::uint32_t index)
    : CudaDevice(handle, index),
      textures(std::make_unique<DeviceDataTextures>(*this, index, std::uint32_t(computeModel()))),
      film(std::make_unique<RenderPassBuffers>(*this, 16)),
      alpha(std::make_unique<RenderPassBuffers>(*this, 4)),
      infoFilm(std::make_unique<RenderPassBuffers>(*this, 16)),
      infoAlpha(std::make_unique<RenderPassBuffers>(*this, 4)),
      kernels(std::make_unique<CudaKernelSet>(*this, *this))
{
    for (int position = 0; position < GLOBAL_COUNT; ++position)
    {
        const kernelGlobal::Declaration& declaration = kernelGlobal::table[boundGlobals[position]];
        globals[position].name = declaration.name;
        globals[position].label = declaration.label;
    }
    figures.statistics.totalMemory = totalMemory();
    chooseKernelBinary();
}

CudaRenderDevice::~CudaRenderDevice()
{
    if (ownedRenderThread)
    {
        reportError("device %x: render thread should have been deleted before the device", index());
        deleteRenderThread();
    }
}

void CudaRenderDevice::chooseKernelBinary()
{
    const int position = binaryPosition(computeMajor(), computeMinor());
    if (position < 0)
    {
        Log::error("device %u: failed to find a CUDA binary matching compute model %d.%d", index(), computeMajor(),
                   computeMinor());
        return;
    }
    kernelBinarySlot = ResourceSlot::firstKernel + position;
    kernelBinary = resourceSlots[kernelBinarySlot].data;
}

RenderThread* CudaRenderDevice::createRenderThread(RenderTarget& target)
{
    if (ownedRenderThread || renderThreadId.load() != std::thread::id())
    {
        reportError("device %u: can't create second render thread", index());
        return nullptr;
    }
    ownedRenderThread = std::make_unique<CudaRenderThread>(*this, target);
    // A thread the system refuses (address space or threads exhausted) would be waited for by
    // every blend: the device stays out of the render instead.
    if (!ownedRenderThread->startThread())
    {
        ownedRenderThread.reset();
        reportError("device %u: its render thread could not start", index());
        return nullptr;
    }
    return ownedRenderThread.get();
}

void CudaRenderDevice::deleteRenderThread()
{
    if (ownedRenderThread)
    {
        ownedRenderThread->signalThreadShouldExit();
        ownedRenderThread.reset();
    }
    renderThreadId = std::thread::id();
}

bool CudaRenderDevice::bind()
{
    std::lock_guard<std::recursive_mutex> guard(bindMutex);
    if (kernelBinary == nullptr)
    {
        Log::error("device %u: no CUDA binary found - device can't be used", index());
        return false;
    }
    if (!onRenderThread())
    {
        reportError("device %u: can't bind to render thread (%p) in scope of other thread (%p)", index(),
                    threadAddress(renderThreadId.load()), threadAddress(std::this_thread::get_id()));
        return false;
    }
    if (bindResources())
    {
        refreshMemoryFigures();
        return true;
    }
    Log::error("device %u: failed to initialize resources", index());
    unbind();
    return false;
}

bool CudaRenderDevice::bindResources()
{
    if (!bindToThread() || !loadModule(kernelBinary))
        return false;
    for (ModuleGlobal& global : globals)
        if (!initGlobal(global))
            return false;
    return textures->initTextures() && kernels->bind();
}

bool CudaRenderDevice::unbind()
{
    std::lock_guard<std::recursive_mutex> guard(bindMutex);
    if (renderThreadId.load() == std::thread::id())
    {
        reportError("device %u: can't unbind because device is not bound", index());
        return false;
    }
    if (!onRenderThread())
    {
        reportError("device %u: can't unbind from render thread in scope of other thread", index());
        return false;
    }
    kernels->unbind();
    for (int context = 0; context < 2; ++context)
        textures->releaseDataContextTextures(context);
    for (int context = 0; context < 2; ++context)
        textures->releaseImages(context);
    freeFilmBuffers();
    freePreviewBuffers();
    setPostProcessing(0, 0);
    freeMemory(pickBuffer);
    freeMemory(whitePointBuffer);
    textures->forgetTextures();
    pmc.reset();
    // All fourteen, not only the four scene blocks: the colour tables' addresses die with the
    // module as well.
    for (ModuleGlobal& global : globals)
        resetGlobal(global);
    unloadModule();
    unbindFromThread();
    refreshMemoryFigures();
    return true;
}

bool CudaRenderDevice::uploadTransferTables(const Zizuza::Vec4<float>* table)
{
    TemporaryBuffers buffers(*this);
    if (table == nullptr || !buffers.allocate(3, spectralLayout::transferTableBytes) ||
        !buffers.upload(table, std::uint64_t{transferTableEntries} * sizeof(*table)))
    {
        Log::error("device %u: could not allocate initial color memory", index());
        return false;
    }
    return kernels->launchInitSpectrum1(buffers[3], spectralLayout::transferObserverEntries, 340, {buffers[0], buffers[1], buffers[2]}) &&
           copyGlobal(globals[TRANSFER_X], buffers[0]) && copyGlobal(globals[TRANSFER_Y], buffers[1]) &&
           copyGlobal(globals[TRANSFER_Z], buffers[2]);
}

bool CudaRenderDevice::uploadColorTables(const Zizuza::Vec4<float>* first, const Zizuza::Vec4<float>* second)
{
    constexpr std::size_t outputCount = BLUE - WHITE + 1;
    const std::uint64_t inputBytes = std::uint64_t{colorTableEntries} * sizeof(Zizuza::Vec4<float>);
    TemporaryBuffers buffers(*this);
    if (first == nullptr || second == nullptr || !buffers.allocate(outputCount, spectralLayout::reflectanceTableBytes) ||
        !buffers.upload(first, inputBytes) || !buffers.upload(second, inputBytes))
    {
        Log::error("device %u: could not allocate initial color memory.", index());
        return false;
    }
    std::array<DeviceMemory, outputCount> outputs;
    for (std::size_t i = 0; i < outputCount; ++i)
        outputs[i] = buffers[i];
    if (!kernels->launchInitSpectrum2(buffers[outputCount], buffers[outputCount + 1], 32, outputs))
        return false;
    for (std::size_t i = 0; i < outputCount; ++i)
        if (!copyGlobal(globals[WHITE + i], outputs[i]))
            return false;
    return true;
}

bool CudaRenderDevice::uploadCamera(const KernelCamera& camera, std::uint32_t width, std::uint32_t height,
                                    bool autoFocus, bool noInstances)
{
    if (!uploadGlobal(globals[CAMERA], camera.kernelImage(), KernelCamera::kernelImageSize))
        return false;
    if (!autoFocus)
        return true;
    std::vector<PickRecord> hits;
    if (!pick(width / 2, height / 2, noInstances, hits, autoFocusRayEpsilon) || hits.empty() ||
        !(hits.front().distance > 0.0f))
        return true;
    CameraBlock focused = camera;
    focused.focalDepth = hits.front().distance;
    return uploadGlobal(globals[CAMERA], &focused, sizeof focused);
}

bool CudaRenderDevice::setDataTexture(int dataContext, int textureIndex, const void* data, std::uint64_t byteCount)
{
    const bool set = textures->setDataTexture(dataContext, textureIndex, data, byteCount);
    refreshMemoryFigures();
    return set;
}

bool CudaRenderDevice::shareDataTexture(int dataContext, int textureIndex, const RefPtr<RefCounter>& owner,
                                        const void* data, std::uint64_t byteCount)
{
    const bool set = textures->shareDataTexture(dataContext, textureIndex, owner, data, byteCount);
    refreshMemoryFigures();
    return set;
}

bool CudaRenderDevice::uploadSceneBounds(const float box[6])
{
    return uploadGlobal(globals[SCENE_BOUNDS], box, 6 * sizeof(float));
}

bool CudaRenderDevice::setImages(int dataContext, const ShaderImage* images, std::size_t imageCount,
                                 std::uint64_t memoryReserve)
{
    const bool placed = textures->setImages(dataContext, images, imageCount, memoryReserve);
    refreshMemoryFigures(true);
    return placed;
}

void CudaRenderDevice::mapImageIndices(int dataContext, const ShaderImage* images, std::size_t imageCount,
                                       const ImageLink* links, std::size_t linkCount, ShaderNode* table,
                                       std::size_t nodeCount)
{
    textures->mapImageIndices(dataContext, images, imageCount, links, linkCount, table, nodeCount);
}

bool CudaRenderDevice::uploadEnvironment(const EnvironmentState& environment, const SunSkyModel& sunSky, bool build)
{
    const EnvironmentBlock record = environment.kernelEnvironment();
    if (!uploadGlobal(globals[ENVIRONMENT], &record, sizeof record))
        return false;
    const std::uint32_t width = record.tableWidth, height = record.tableHeight;
    const std::uint64_t samples = std::uint64_t{width} * height;
    const std::uint64_t entries = height + (samples + 255) / 256 * 256;
    // The kernels fill the table in place.
    bool uploaded = dataTextureUpload::uploadElements<dataTexture::skyCdf>(*this, 0, nullptr, entries);
    if (uploaded && entries != 0 && build)
        uploaded = kernels->launchEnvironmentCdf(width, height, textures->linearMemory(0, skyCdfTexture));
    const bool daylight = record.daylight != 0;
    if (uploaded && daylight)
    {
        // The model computes its block on demand; a copy computes it without touching the caller's.
        SunSkyModel model = sunSky;
        uploaded = uploadGlobal(globals[SUN_SKY], sunSkyBlockBytes(model.kernelData()), sizeof(SunSkyBlock));
    }
    return uploaded;
}

bool CudaRenderDevice::setKernel(const KernelSettingsData& settings, bool& filmChanged)
{
    filmChanged = (settings.alphaChannel != 0) != !alpha->empty();
    const bool pmcKernel = settings.nodeType == NT_KERN_PMC;
    if (pmcKernel != (pmc != nullptr))
    {
        pmc = pmcKernel ? std::make_unique<PmcHostBuffers>(*this, *this) : nullptr;
        filmChanged = true;
        refreshMemoryFigures();
    }
    return true;
}

DeviceMemoryStatistics CudaRenderDevice::memoryStatistics()
{
    if (onRenderThread())
        refreshMemoryFigures();
    return publishedFigures().statistics;
}

DeviceMemoryFigures CudaRenderDevice::publishedFigures() const
{
    std::lock_guard<std::mutex> guard(figuresLock);
    return figures;
}

void CudaRenderDevice::refreshMemoryFigures(bool force)
{
    const bool changed = takeMemoryChanged();
    DeviceMemoryFigures computed;
    if (changed || force)
        computed = computeMemoryFigures();
    std::lock_guard<std::mutex> guard(figuresLock);
    if (changed || force)
        figures = computed;
    figures.statistics.freeMemory = freeMemoryBytes();
}

DeviceMemoryFigures CudaRenderDevice::computeMemoryFigures() const
{
    DeviceMemoryFigures computed;
    computed.runtimeData = textures->runtimeDataBytes() + pickBuffer.size + (pmc ? pmc->deviceBytes() : 0);
    computed.filmBuffers = filmBufferBytes();
    computed.geometry = textures->geometryBytes();
    computed.nodes = textures->nodeBytes();
    computed.imageTextures = textures->imageTextureBytes();
    computed.outOfCoreImages = textures->outOfCoreBytes();
    DeviceMemoryStatistics& statistics = computed.statistics;
    statistics.usedMemory =
        computed.runtimeData + computed.filmBuffers + computed.geometry + computed.nodes + computed.imageTextures;
    statistics.totalMemory = totalMemory();
    const std::array<std::uint32_t, 4> counts = textures->imageCounts();
    statistics.rgb32Textures = counts[0];
    statistics.grey8Textures = counts[1];
    statistics.rgb64Textures = counts[2];
    statistics.grey16Textures = counts[3];
    return computed;
}

std::uint64_t CudaRenderDevice::filmBufferBytes() const
{
    std::uint64_t bytes = std::uint64_t{output.pitch} * output.height +
                          std::uint64_t{previewColour.pitch} * previewColour.height +
                          std::uint64_t{previewOutput.pitch} * previewOutput.height;
    for (const RenderPassBuffers* table : {film.get(), alpha.get(), infoFilm.get(), infoAlpha.get()})
        for (const PitchedDeviceMemory& buffer : table->buffers())
            bytes += std::uint64_t{buffer.pitch} * buffer.height;
    for (const DeviceMemory& buffer : postProcessing)
        bytes += buffer.size;
    return bytes;
}

RenderDeviceProperties CudaRenderDevice::properties() const
{
    RenderDeviceProperties figures;
    figures.hasComputeModel = true;
    figures.major = computeMajor();
    figures.minor = computeMinor();
    figures.totalMemory = totalMemory();
    figures.multiprocessors = multiprocessorCount();
    figures.cores = coreCount();
    figures.clockKhz = clockRate();
    figures.runTimeLimit = kernelExecTimeout();
    figures.integrated = integrated();
    return figures;
}

std::uint64_t CudaRenderDevice::hostOutOfCoreMemoryUsed() const
{
    return outOfCoreMemoryUsed();
}
