#pragma once
// One device's handle table of the loaded kernel module (entries, the parameter globals and
// the film textures) and every launch that turns a request into kernel launches: samples in
// screen-space bands sized by the render priority, prefix sums, colour tables, picking, tone
// mapping, post-processing and the environment sampling table. Only the owning device's
// render thread calls it, between binding the context and unbinding it.

#include "contract/KernelTiles.h"
#include "contract/PickRecord.h"
#include "cuda/CudaDevice.h"
#include "cuda/KernelParams.h"
#include "image/RenderPassCatalogue.h"
#include "render/ImagerParams.h"
#include "render/KernelSettingsData.h"
#include "render/PostProcSettingsData.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class BlendableImage;
class PmcHostBuffers;
class RenderDevice;
class RenderPassInterrupt;

class CudaKernelSet
{
public:
    // Positions in the entry table; the module's entry names and short names are in the source.
    enum Entry : int
    {
        INIT_SPECTRUM_1 = 0,
        INIT_SPECTRUM_2,
        CUMSUM_SCAN,
        CUMSUM_OFFSETS,
        PICK,
        WHITE_POINT_PICK,
        PATH_TRACING,
        DIRECT_LIGHTING,
        PMC,
        PMC_SCAN,
        PMC_OFFSETS,
        PMC_PICK,
        PMC_COPY,
        INFO,
        WIREFRAME,
        MATERIAL_PREVIEW,
        TEXTURE_PREVIEW,
        SIMPLE_TONEMAP,
        CAMERA_TONEMAP,
        POSTPROC_BLUR_X,
        POSTPROC_BLUR_Y,
        POSTPROC_GLARE_X,
        POSTPROC_GLARE_Y,
        POSTPROC_ADD,
        POSTPROC_HOT_PIXEL,
        POSTPROC_CONVERT,
        ENV_SAMPLE,
        ENV_MARGINAL,
        ENV_NORMALIZE,
        ENTRY_COUNT
    };

    static constexpr std::uint32_t tileUnit = kernelTiles::tileUnit;
    static constexpr std::uint32_t pickBufferBytes = ::pickBufferBytes;
    // The info channel whose launches draw the wireframe instead.
    static constexpr std::int32_t wireframeChannel = RENDER_PASS_WIREFRAME - RENDER_PASS_INFO_OFFSET;

    // Fills the table; no driver call.
    CudaKernelSet(CudaDevice& driver, RenderDevice& owner);
    CudaKernelSet(const CudaKernelSet&) = delete;
    CudaKernelSet& operator=(const CudaKernelSet&) = delete;

    // Right after the module load: optional entries as the module offers them, then every
    // required texture, global and entry, stopping at the first that fails.
    bool bind();
    // Before the module unload; always succeeds.
    void unbind();
    bool hasEntry(int entry) const;
    // The module's name of an entry of the table; null outside it.
    static const char* entryName(int entry);

    static std::uint64_t cumsumScratchSize(std::uint64_t count);
    // Exclusive prefix sum in place over count 32-bit values; the block sums go to the scratch.
    bool launchCumsum(std::uint64_t data, std::uint64_t dataOffset, std::uint64_t count, std::uint64_t sumsOffset,
                      const DeviceMemory& scratch);

    // The render launches: false only when a kernel is missing or a driver call fails; an
    // interruption (a null interrupt never interrupts) and an empty region return true.
    bool launchPathTracing(const RenderPassBufferView& view, const KernelJob& job, RenderPassInterrupt* interrupt);
    bool launchDirectLighting(const RenderPassBufferView& view, const KernelJob& job,
                              const DirectLightingKernelFields& block, RenderPassInterrupt* interrupt);
    bool launchInfo(const RenderPassBufferView& view, const KernelJob& job, const InfoKernelFields& block,
                    RenderPassInterrupt* interrupt);

    // The PMC batch: chains as the seeding last sized them, iterations of launches that each
    // give every chain thread one path. Samples receives the samples per pixel added. A device
    // of a compute model without PMC fails with a line.
    bool launchPmc(const RenderPassBufferView& view, const KernelJob& job, const PmcKernelFields& block,
                   float& samples, PmcHostBuffers& buffers, float samplesSoFar, RenderPassInterrupt* interrupt);

    static constexpr std::uint32_t pmcThreads = 32 * tileUnit;
    // How a new PMC render lays out its chains. Parallelism, multiprocessors and subsampling
    // below 1 count as 1, so that there is always one chain and nothing divides by zero.
    struct PmcPlan
    {
        std::uint32_t chains = 1;
        std::uint32_t seedingDivisor = 1;
        std::uint32_t syncEvery = 1;
    };
    static PmcPlan planPmc(std::uint64_t pixels, std::uint32_t subsample, std::int32_t parallelism,
                           std::uint32_t factor, std::int32_t multiprocessors, std::uint32_t priority);
    // The chains per multiprocessor and unit of parallelism of a compute major; 0: no PMC.
    static std::uint32_t pmcFactor(std::int32_t computeMajor);

    enum class RenderKind
    {
        PathTracing,
        DirectLighting,
        Info,
        Wireframe,
    };
    // One launch of a batch: its grid, block and shared bytes, and the pixel origin passed to
    // the kernel.
    struct BandLaunch
    {
        std::uint32_t grid[2] = {0, 0};
        std::uint32_t block[2] = {0, 0};
        std::uint32_t sharedBytes = 0;
        std::int32_t origin[2] = {0, 0};
    };
    // A batch's launches, band by band and column by column, none above the priority's number
    // of blocks; empty when the window yields no block.
    struct BandPlan
    {
        std::vector<BandLaunch> launches;
        std::uint32_t pauseFactor = 0;
    };
    static BandPlan planBands(RenderKind kind, const RenderWorkItem& window, std::uint32_t subsample,
                              std::uint32_t priority);

    // Several sample passes of the path tracing or direct lighting kernel in one launch per
    // band: every block renders its pixels for each pass in order, so the film takes the same
    // samples in the same order as from one launch per pass, and launch ends, where workers
    // wait for the last block, come that many times more rarely. The images are the passes'
    // own parameter blocks (pathTracingParams, directLightingParams), built after each pass's
    // random seed; job gives the window and the priority. The module offers runs of up to
    // passesPerLaunch passes: one on a module without the run block.
    std::uint32_t passesPerLaunch() const;
    void pathTracingParams(const RenderPassBufferView& view, const KernelJob& job, KernelParamsImage& image) const;
    void directLightingParams(const RenderPassBufferView& view, const KernelJob& job,
                              const DirectLightingKernelFields& block, KernelParamsImage& image) const;
    bool launchPasses(RenderKind kind, const std::vector<KernelParamsImage>& passes, const KernelJob& job,
                      RenderPassInterrupt* interrupt);

    // The colour tables, once per bind.
    bool launchInitSpectrum1(const DeviceMemory& input, std::int32_t count, std::uint32_t blockSize,
                             const std::array<DeviceMemory, 3>& outputs);
    bool launchInitSpectrum2(const DeviceMemory& first, const DeviceMemory& second, std::uint32_t blockSize,
                             const std::array<DeviceMemory, 7>& outputs);
    bool launchPick(const DeviceMemory& pickBuffer, const DeviceMemory& instanceMatrices, std::int32_t x,
                    std::int32_t y, std::uint8_t option, float rayEpsilon);
    bool launchWhitePointPick(const DeviceMemory& result, std::int32_t x, std::int32_t y,
                              const ImagerParams::Block& imager, const PitchedDeviceMemory& film,
                              const DeviceMemory& postProcessing, std::uint32_t filmWidth, std::uint32_t filmHeight);

    // A material or texture preview batch of 32 samples per pixel into a float4 buffer.
    struct PreviewRequest
    {
        PitchedDeviceMemory output;
        std::uint32_t widthTerm = 0;  // columns x 8
        std::uint32_t heightTerm = 0; // rows x 4
        std::uint32_t seed = 0;
        std::int32_t maxDiffuseDepth = 0;
        std::int32_t maxGlossyDepth = 0;
        PreviewKernelFields record{};
        float requestedWidthTerm = 0;  // requested width x 4
        float requestedHeightTerm = 0; // requested height x 2
        float weightedSamples = 0;
    };
    // "tprev" for a plane, "mprev" otherwise; false unless the module has both.
    bool launchPreview(const PreviewRequest& request);
    // The parameter block of a preview launch; bytes it does not name hold the filler.
    static KernelParamsImage previewParams(const PreviewRequest& request);

    struct TonemapRequest
    {
        RenderPassId pass = RENDER_PASS_BEAUTY;
        const ImagerParams::Block* imager = nullptr;
        PitchedDeviceMemory film;
        PitchedDeviceMemory weights;
        PitchedDeviceMemory alphaFilm;    // may be empty
        DeviceMemory postProcessing;      // may be empty
        PitchedDeviceMemory output;       // 4-byte elements
        std::uint32_t outputWidth = 0;
        std::uint32_t outputHeight = 0;
        std::int32_t subsample = 1;
        bool dither = false;
    };
    // Tone maps one pass image into the destination, which takes the output size.
    bool launchTonemap(const TonemapRequest& request, BlendableImage& destination);

    struct PostProcessRequest
    {
        const ImagerParams::Block* imager = nullptr;
        PostProcSettingsFields settings;
        std::uint32_t filmWidth = 0;
        std::uint32_t filmHeight = 0;
        std::int32_t stereoOutput = 0;
        PitchedDeviceMemory film;
        PitchedDeviceMemory environment;
        PitchedDeviceMemory alpha;
        std::array<DeviceMemory, 3> work;
    };
    bool postProcess(const PostProcessRequest& request);

    // The sampling table of a width x height environment: the rows' marginal values first,
    // then one value per pixel.
    bool launchEnvironmentCdf(std::uint32_t width, std::uint32_t height, const DeviceMemory& table);

    TextureBinding filmTexture;
    TextureBinding weightsTexture;
    TextureBinding alphaTexture;
    ModuleGlobal params;
    ModuleGlobal imagerParams;
    ModuleGlobal passParams; // bound when the module offers pass runs
    std::array<KernelEntry, ENTRY_COUNT> kernels;

    // How the launches pause between bands; tests put a recorder in its place.
    std::function<void(std::uint32_t milliseconds)> sleep;

private:
    CudaDevice& driver;
    RenderDevice& device;
    std::uint64_t lastParamsTicket = 0;
    std::uint64_t uploadedParamsTicket = 0; // 0: cuParams holds nothing of ours

    // A run stays in cuPassParams until cleared: every path tracing or direct lighting launch
    // after it clears it first, so that none of them takes an earlier run's passes for its own.
    bool passRunLeft = false;
    bool clearPassRun();

    // cuParams is shared by every launch, and a request served between the launches of a batch
    // (a pick asked for through the interrupt) fills it with its own block. So each launch
    // takes a ticket, and uploads its block whenever cuParams holds another ticket's.
    std::uint64_t newParamsTicket() { return ++lastParamsTicket; }
    bool uploadParams(const KernelParamsImage& image, std::uint64_t ticket);
    bool launchBands(RenderKind kind, const KernelParamsImage& image, std::uint64_t ticket, const KernelJob& job,
                     RenderPassInterrupt* interrupt);
    void pauseAfterLaunch(double launchSeconds, std::uint32_t factor);
    bool seedPmcChains(PmcHostBuffers& buffers, std::uint64_t launchIndex);
    // The job's priority; a device outside the priority scheme renders at the high one.
    std::uint32_t effectivePriority(const KernelJob& job) const;

    bool bindFilmTexture(TextureBinding& binding, const PitchedDeviceMemory& memory);
    void unbindFilmTextures();
    bool tonemapSlice(const TonemapRequest& request, std::uint32_t gx0, std::uint32_t gx1, std::uint32_t alphaFlag,
                      bool floatOutput, BlendableImage& destination, bool lastSlice);
    bool postProcessTile(const PostProcessRequest& request, std::uint32_t x0, std::uint32_t y0, std::uint32_t width,
                         std::uint32_t height);
};
