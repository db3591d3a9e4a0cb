#pragma once
// One CUDA device as the render engine drives it: the kernel binary of its compute model, the
// module with its globals, data and image textures, the kernel set, the film and
// post-processing buffers, and the launches of its render thread. Everything from bind on runs
// on that thread alone, the only one where the device's context is current; the name, support
// and memory figures are read from any thread.

#include "contract/SpectralTableLayout.h"
#include "cuda/CudaDevice.h"
#include "cuda/KernelParams.h"
#include "image/RenderPassCatalogue.h"
#include "render/ImagerParams.h"
#include "render/PickHit.h"
#include "render/PostProcSettingsData.h"
#include "render/RenderDevice.h"
#include "render/SamplePassRun.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class BlendableImage;
class CudaKernelSet;
class CudaRenderThread;
class DeviceDataTextures;
class PmcHostBuffers;
class RenderPassBuffers;
class RenderPassesInfoTask;
class RenderPassInterrupt;

// The six memory figures of a device and its statistics record, as the render thread last
// computed them.
struct DeviceMemoryFigures
{
    std::uint64_t runtimeData = 0;
    std::uint64_t filmBuffers = 0;
    std::uint64_t geometry = 0;
    std::uint64_t nodes = 0;
    std::uint64_t imageTextures = 0;
    std::uint64_t outOfCoreImages = 0;
    DeviceMemoryStatistics statistics;
};

class CudaRenderDevice : public RenderDevice, public CudaDevice
{
public:
    // Entries of the tables the render thread hands to the colour table uploads.
    static constexpr std::uint32_t transferTableEntries = spectralLayout::observerEntries;
    static constexpr std::uint32_t colorTableEntries = spectralLayout::colourTableEntries;

    // Chooses the kernel binary of the device's compute model from the resource data file.
    CudaRenderDevice(int handle, std::uint32_t index);
    ~CudaRenderDevice() override;

    int deviceType() const override { return 0; }
    bool isSupported() const override { return kernelBinary != nullptr; }
    unsigned index() const override { return CudaDevice::index(); }
    std::string name() const override { return CudaDevice::name(); }
    RenderDeviceProperties properties() const override;
    DeviceMemoryStatistics memoryStatistics() override;
    std::uint64_t runtimeDataMemory() const override { return publishedFigures().runtimeData; }
    std::uint64_t filmBufferMemory() const override { return publishedFigures().filmBuffers; }
    std::uint64_t geometryMemory() const override { return publishedFigures().geometry; }
    std::uint64_t nodeMemory() const override { return publishedFigures().nodes; }
    std::uint64_t imageTextureMemory() const override { return publishedFigures().imageTextures; }
    std::uint64_t outOfCoreImageMemory() const override { return publishedFigures().outOfCoreImages; }
    std::uint64_t hostOutOfCoreMemoryUsed() const override;
    RenderThread* createRenderThread(RenderTarget& target) override;
    void deleteRenderThread() override;

    bool bind() override;
    bool unbind() override;
    bool uploadTransferTables(const Zizuza::Vec4<float>* table) override;
    bool uploadColorTables(const Zizuza::Vec4<float>* first, const Zizuza::Vec4<float>* second) override;
    bool uploadCamera(const KernelCamera& camera, std::uint32_t filmWidth, std::uint32_t filmHeight, bool autoFocus,
                      bool noInstances) override;
    bool setDataTexture(int dataContext, int textureIndex, const void* data, std::uint64_t byteCount) override;
    bool shareDataTexture(int dataContext, int textureIndex, const RefPtr<RefCounter>& owner, const void* data,
                          std::uint64_t byteCount) override;
    bool uploadSceneBounds(const float box[6]) override;
    bool setImages(int dataContext, const ShaderImage* images, std::size_t imageCount,
                   std::uint64_t memoryReserve) override;
    void mapImageIndices(int dataContext, const ShaderImage* images, std::size_t imageCount, const ImageLink* links,
                         std::size_t linkCount, ShaderNode* table, std::size_t nodeCount) override;
    bool uploadEnvironment(const EnvironmentState& environment, const SunSkyModel& sunSky, bool build) override;
    bool setKernel(const KernelSettingsData& settings, bool& filmChanged) override;
    bool setFilm(std::uint32_t width, std::uint32_t height, bool alpha, const RenderPassIdSet& passes,
                 bool info) override;
    void clearFilm(const FilmRegion* region) override;
    bool setPostProcessing(std::uint32_t width, std::uint32_t height) override;

    // One sample batch of the kernel: the device takes the kernel settings' shared values into
    // the job and draws a new seed when the job's weighted samples are 0 (a new render). samples
    // receives the samples per pixel the batch added: 1 on success, 0 on failure.
    bool renderPathTracing(const KernelSettingsData& settings, KernelJob job, RenderPassInterrupt* interrupt,
                           float& samples);
    bool renderDirectLighting(const KernelSettingsData& settings, KernelJob job, RenderPassInterrupt* interrupt,
                              float& samples);
    bool renderInfoChannels(const KernelSettingsData& settings, KernelJob job, RenderPassInterrupt* interrupt,
                            float& samples);
    // The passes of the path tracing or direct lighting kernel the run gives (the settings'
    // kernel) in one launch per band: each pass's job is the one given with the run's rows, root
    // value and weighted samples, its seed drawn in pass order as one batch per pass draws it.
    // samples receives the passes rendered: all of them on success, 0 on failure.
    bool renderSamplePasses(const KernelSettingsData& settings, KernelJob job, const SamplePassRun& run,
                            RenderPassInterrupt* interrupt, float& samples);
    // The passes a run may hold on this device; 1 before the kernels are bound.
    std::uint32_t samplePassesPerLaunch() const;
    // The PMC batch keeps the seed: its chains carry their own random states. samples receives
    // the samples per pixel its launches added.
    bool renderPmc(const KernelSettingsData& settings, KernelJob job, RenderPassInterrupt* interrupt,
                   float& samples);
    // Present while the PMC kernel is selected.
    PmcHostBuffers* pmcBuffers() { return pmc.get(); }

    // Post-processing of the beauty film into the third post-processing buffer; with
    // postProcEnvironment the environment pass and the beauty alpha join in when both exist.
    bool runPostProcessing(const ImagerParams::Block& imager, const PostProcSettingsFields& settings,
                           std::uint32_t width, std::uint32_t height, std::int32_t stereoOutput,
                           bool postProcEnvironment);
    // Tone maps one pass of the film into the output image (POST_PROC: the beauty film with the
    // post-processed buffer).
    bool runToneMapping(const ImagerParams::Block& imager, std::uint32_t width, std::uint32_t height,
                        std::int32_t subsample, RenderPassId pass, bool withPostProcessing, BlendableImage& output);
    // The alpha buffer tone mapping of the pass reads: none for passes without alpha, the shared
    // shadow alpha for the shadow passes, the beauty alpha for the rest (empty when alpha is off).
    PitchedDeviceMemory alphaBufferFor(RenderPassId pass) const;

    // Renders the task's samples of its info pass into the info film and tone maps them into
    // the task's result; the task's status tells done (1), failed (2) or stopped (3).
    struct InfoPassRequest
    {
        bool motionBlur = true;
        RenderLayerSettingsFields renderLayer;
        const KernelSettingsData* kernel = nullptr;
        InfoKernelFields info{};
        const ImagerParams::Block* imager = nullptr;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        bool noInstances = false;
        std::uint32_t priority = RenderEngine::PRIORITY_HIGH;
    };
    bool renderInfoPass(RenderPassesInfoTask& task, const InfoPassRequest& request, RenderPassInterrupt* interrupt);

    // Picking at a film pixel, on the render thread. The pick buffer holds the hit count and up
    // to maxPickRecords records.
    static constexpr std::uint32_t maxPickRecords = ::maxPickRecords;
    static constexpr std::uint64_t pickBufferBytes = ::pickBufferBytes;
    bool pickAtPixel(std::uint32_t x, std::uint32_t y, bool noInstances, float rayEpsilon,
                     std::array<std::uint8_t, pickBufferBytes>& content);
    // The hits in buffer order; a count above the buffer's capacity gives the records it holds.
    bool pick(std::uint32_t x, std::uint32_t y, bool noInstances, std::vector<PickRecord>& hits, float rayEpsilon);
    static std::vector<PickRecord> pickRecordsOf(const std::array<std::uint8_t, pickBufferBytes>& content);

    // The colour of the post-processed film around a pixel, for white balance.
    bool pickWhitePoint(const ImagerParams::Block& imager, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                        std::uint32_t height, float colour[3]);

    // Frees the four pass-buffer tables and the output buffer; the film size becomes 0 x 0.
    void freeFilmBuffers();

    // Material and texture previews, rendered while data context 1 is active. The preview film
    // is kept between previews and reallocated only for a new size; true when it exists or the
    // size is empty.
    bool setPreviewSize(std::uint32_t width, std::uint32_t height);
    void freePreviewBuffers();
    void clearPreview();
    // One batch of 32 samples per pixel; samplesAdded receives 32, or 0 on failure.
    bool renderPreview(const KernelSettingsData& settings, float sampleValue, std::uint32_t& samplesAdded);
    // The preview film tone mapped into the output image at the requested size.
    bool runPreviewToneMapping(const ImagerParams::Block& imager, BlendableImage& output);
    const PitchedDeviceMemory& previewColourBuffer() const { return previewColour; }
    const PitchedDeviceMemory& previewOutputBuffer() const { return previewOutput; }
    // The requested size, and that size rounded up to whole tiles (width, height).
    const std::array<std::uint32_t, 2>& previewSize() const { return previewRequested; }
    const std::array<std::uint32_t, 2>& previewStoredSize() const { return previewStored; }

    // Makes the thread the device's render thread, the only one that may bind and drive it
    // (a default id: none). The render thread registers itself through this when it starts;
    // tests that drive the device on a thread of their own do the same.
    void attachRenderThread(std::thread::id thread) { renderThreadId = thread; }
    std::thread::id renderThread() const { return renderThreadId; }

    // The resource slot of the chosen kernel binary, -1 when none fits.
    int kernelSlot() const { return kernelBinarySlot; }
    std::uint32_t filmWidth() const { return filmSize[0]; }
    std::uint32_t filmHeight() const { return filmSize[1]; }
    CudaKernelSet& kernelSet() { return *kernels; }
    DeviceDataTextures& dataTextures() { return *textures; }
    const RenderPassBuffers& filmBuffers() const { return *film; }
    const RenderPassBuffers& alphaBuffers() const { return *alpha; }
    const RenderPassBuffers& infoFilmBuffers() const { return *infoFilm; }
    const RenderPassBuffers& infoAlphaBuffers() const { return *infoAlpha; }
    const PitchedDeviceMemory& outputBuffer() const { return output; }
    const std::array<DeviceMemory, 3>& postProcessingBuffers() const { return postProcessing; }
    const ModuleGlobal& moduleGlobal(int position) const { return globals[position]; }

    // The fourteen module globals in binding order.
    enum GlobalIndex
    {
        CAMERA,
        ENVIRONMENT,
        SUN_SKY,
        SCENE_BOUNDS,
        TRANSFER_X,
        TRANSFER_Y,
        TRANSFER_Z,
        WHITE,
        CYAN,
        MAGENTA,
        YELLOW,
        RED,
        GREEN,
        BLUE,
        GLOBAL_COUNT
    };

private:
    int kernelBinarySlot = -1;
    const void* kernelBinary = nullptr;
    std::atomic<std::thread::id> renderThreadId{std::thread::id()};
    std::unique_ptr<CudaRenderThread> ownedRenderThread;
    std::recursive_mutex bindMutex;
    std::array<ModuleGlobal, GLOBAL_COUNT> globals;
    std::unique_ptr<DeviceDataTextures> textures;
    std::unique_ptr<RenderPassBuffers> film;
    std::unique_ptr<RenderPassBuffers> alpha;
    std::unique_ptr<RenderPassBuffers> infoFilm;
    std::unique_ptr<RenderPassBuffers> infoAlpha;
    std::array<std::uint32_t, 2> filmSize{{0, 0}};
    PitchedDeviceMemory output;
    std::array<DeviceMemory, 3> postProcessing;
    DeviceMemory pickBuffer;
    DeviceMemory whitePointBuffer;
    std::array<std::uint32_t, 2> previewRequested{{0, 0}};
    std::array<std::uint32_t, 2> previewStored{{0, 0}};
    PitchedDeviceMemory previewColour;
    PitchedDeviceMemory previewOutput;
    std::unique_ptr<CudaKernelSet> kernels;
    std::unique_ptr<PmcHostBuffers> pmc;

    mutable std::mutex figuresLock;
    DeviceMemoryFigures figures;

    bool onRenderThread() const { return renderThreadId.load() == std::this_thread::get_id(); }
    bool bindResources();
    void chooseKernelBinary();
    // Recomputes the figures when device memory changed since the last time and publishes them;
    // on the render thread only, after every change of device memory.
    void refreshMemoryFigures(bool force = false);
    DeviceMemoryFigures computeMemoryFigures() const;
    DeviceMemoryFigures publishedFigures() const;
    std::uint64_t filmBufferBytes() const;
    bool allocatePassBuffers(const RenderPassIdSet& passes);
    bool updateInfoBuffers(bool info);
    bool updateAlphaBuffers(bool alphaEnabled, const RenderPassIdSet& passes);
    void freePostProcessingBuffers();
    RenderPassBufferView passBufferView(RenderPassBuffers& filmTable, RenderPassBuffers& alphaTable) const;
    // Completes the job with the settings' shared values and, for a new render, a new seed.
    void prepareBatch(const KernelSettingsData& settings, KernelJob& job);
    bool finishBatch(bool launched, const char* failureLine, float& samples);
    bool tonemapInfoFilm(RenderPassesInfoTask& task, const InfoPassRequest& request);
};

// One new device per device handle of the driver, in handle order, each with its position as
// index. The handle list is read once per process; a failed driver start leaves it to the next
// call.
std::vector<std::unique_ptr<RenderDevice>> enumerateRenderDevices();
// Forgets the handle list so that the next enumeration reads the driver again (tests that
// reconfigure the driver).
void forgetRenderDeviceHandles();
