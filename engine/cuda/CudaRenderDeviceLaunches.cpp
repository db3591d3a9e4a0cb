// The launches a render thread drives on its device: sample batches, post-processing and tone
// mapping, info passes, and picking of surfaces and of the white point. Each gathers the
// device buffers it needs, hands them to the kernel set and turns a failure into one line.
#include "cuda/CudaRenderDevice.h"

#include "base/Log.h"
#include "base/MonotonicClock.h"
#include "cuda/CudaKernelSet.h"
#include "cuda/DeviceDataTextures.h"
#include "cuda/PmcHostBuffers.h"
#include "cuda/RenderPassBuffers.h"
#include "image/RenderResult.h"
#include "nodes/NodeTypes.h"
#include "render/RenderPassInterrupt.h"
#include "render/RenderPassesInfoTask.h"

#include "contract/DataTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Slot of the instance matrices, looked up in the active data context both when a pass buffer view
// is built and when a surface is picked.
constexpr int instanceMatricesTexture = dataTexture::instanceMatrices;

} // namespace

// Bundles what the sampling kernels write to and read from. The view stores plain pointers to the
// two tables, so they must outlive it. Sample batches pass the device's film and alpha, while info
// passes hand in infoFilm and infoAlpha and so leave the main film alone.
RenderPassBufferView CudaRenderDevice::passBufferView(RenderPassBuffers& filmTable,
                                                      RenderPassBuffers& alphaTable) const
{
    RenderPassBufferView view;
    view.film = &filmTable;
    view.alpha = &alphaTable;
    // The matrices are fetched anew for each view because the active data context can differ from
    // one launch to the next, so a view should not be kept across a context change.
    view.instanceMatrices = textures->linearMemory(int(textures->activeDataContext()), instanceMatricesTexture);
    return view;
}

// Shared first half of a sample batch. The job's weightedSamples must be set before this call,
// because the seed renewal is decided from it: a count of 0 starts a new render and draws a new
// seed, while 3 or NaN keeps the present one.
void CudaRenderDevice::prepareBatch(const KernelSettingsData& settings, KernelJob& job)
{
    renewRandomSeed(job.weightedSamples);
    job.setCommon(settings);
}

// Shared second half of a sample batch. One launch counts as exactly one sample, and a failed one
// as 0, so the caller's total does not grow for work that was not done. The failure line must
// contain a single %u, which takes the device index.
bool CudaRenderDevice::finishBatch(bool launched, const char* failureLine, float& samples)
{
    samples = launched ? 1.0f : 0.0f;
    if (!launched)
        Log::error(failureLine, index());
    return launched;
}

// The job is taken by value, so the settings written into it by prepareBatch do not reach the
// caller's copy.
bool CudaRenderDevice::renderPathTracing(const KernelSettingsData& settings, KernelJob job,
                                         RenderPassInterrupt* interrupt, float& samples)
{
    prepareBatch(settings, job);
    const bool launched = kernels->launchPathTracing(passBufferView(*film, *alpha), job, interrupt);
    return finishBatch(launched, "device %u: path tracing failed", samples);
}

bool CudaRenderDevice::renderDirectLighting(const KernelSettingsData& settings, KernelJob job,
                                            RenderPassInterrupt* interrupt, float& samples)
{
    prepareBatch(settings, job);
    const bool launched =
        kernels->launchDirectLighting(passBufferView(*film, *alpha), job, settings.directLighting, interrupt);
    return finishBatch(launched, "device %u: direct lighting failed", samples);
}

// Runs several sample passes as one launch. It first records one parameter image per pass, reusing
// a single job whose per-pass fields are overwritten each time, then submits all images together.
// Success or failure therefore holds for the whole run: samples becomes run.count() or 0, with no
// partial count.
bool CudaRenderDevice::renderSamplePasses(const KernelSettingsData& settings, KernelJob job, const SamplePassRun& run,
                                          RenderPassInterrupt* interrupt, float& samples)
{
    const bool pathTracing = settings.nodeType == NT_KERN_PATHTRACING;
    const RenderPassBufferView view = passBufferView(*film, *alpha);
    std::vector<KernelParamsImage> passes(run.count());
    for (std::uint32_t pass = 0; pass < run.count(); ++pass)
    {
        // Each pass owns wordsPerPass consecutive entries of sampleRows, so pass 2 starts at 2 *
        // wordsPerPass. Without rows the pointer stays null rather than becoming an offset from
        // null.
        job.sampleBlock =
            run.sampleRows != nullptr ? run.sampleRows + std::size_t(RenderWorkRequest::wordsPerPass) * pass : nullptr;
        job.rootSample = run.rootValues[pass];
        // Must be assigned before prepareBatch, which reads this count to decide on a new seed. A
        // run whose first pass has a count of 0 and whose later ones are above it therefore renews
        // the seed only once.
        job.weightedSamples = run.weightedSamples[pass];
        prepareBatch(settings, job);
        if (pathTracing)
            kernels->pathTracingParams(view, job, passes[pass]);
        else
            kernels->directLightingParams(view, job, settings.directLighting, passes[pass]);
    }
    const auto kind = pathTracing ? CudaKernelSet::RenderKind::PathTracing : CudaKernelSet::RenderKind::DirectLighting;
    // After the loop the job still holds the values of the last pass. What differs between passes
    // is carried by the images in passes, not by this job.
    const bool launched = kernels->launchPasses(kind, passes, job, interrupt);
    samples = launched ? float(run.count()) : 0.0f;
    if (!launched)
        Log::error(pathTracing ? "device %u: path tracing failed" : "device %u: direct lighting failed", index());
    return launched;
}

// Callable before the kernel set exists; the answer is then 1, meaning one pass per launch.
std::uint32_t CudaRenderDevice::samplePassesPerLaunch() const
{
    return kernels != nullptr ? kernels->passesPerLaunch() : 1;
}

bool CudaRenderDevice::renderInfoChannels(const KernelSettingsData& settings, KernelJob job,
                                          RenderPassInterrupt* interrupt, float& samples)
{
    prepareBatch(settings, job);
    const bool launched = kernels->launchInfo(passBufferView(*film, *alpha), job, settings.info, interrupt);
    return finishBatch(launched, "device %u: info kernel failed", samples);
}

// Unlike the other batches, this one does not go through prepareBatch, so no seed is renewed here,
// and the sample count comes from launchPmc instead of being fixed at 1.
bool CudaRenderDevice::renderPmc(const KernelSettingsData& settings, KernelJob job, RenderPassInterrupt* interrupt,
                                 float& samples)
{
    job.setCommon(settings);
    samples = 0.0f;
    // Without buffers the PMC kernel was never selected on this device: nothing to launch into.
    const bool launched = pmc != nullptr && kernels->launchPmc(passBufferView(*film, *alpha), job, settings.pmc,
                                                               samples, *pmc, job.weightedSamples, interrupt);
    // Runs after failures too, so the memory figures are up to date whichever way the launch
    // ended.
    refreshMemoryFigures();
    if (!launched)
    {
        // launchPmc was given this variable by reference, so a count it may have written before
        // failing is discarded.
        samples = 0.0f;
        Log::error("device %u: PMC failed", index());
    }
    return launched;
}

// Post-processes the beauty film into the device's postProcessing buffers. Tone mapping with
// post-processing and the white point pick later read entry 2 of those same buffers, so this has
// to run before them for their input to match the current film.
bool CudaRenderDevice::runPostProcessing(const ImagerParams::Block& imager, const PostProcSettingsFields& settings,
                                         std::uint32_t width, std::uint32_t height, std::int32_t stereoOutput,
                                         bool postProcEnvironment)
{
    CudaKernelSet::PostProcessRequest request;
    request.imager = &imager;
    request.settings = settings;
    request.filmWidth = width;
    request.filmHeight = height;
    request.stereoOutput = stereoOutput;
    request.film = film->buffer(RENDER_PASS_BEAUTY);
    // The two lookups fill locals first, and the request receives them only if both succeed. It
    // thus holds either environment and alpha together or neither, for example when the film was
    // set up without an alpha buffer.
    PitchedDeviceMemory environment, beautyAlpha;
    if (postProcEnvironment && film->find(RENDER_PASS_ENVIRONMENT, environment) &&
        alpha->find(RENDER_PASS_BEAUTY, beautyAlpha))
    {
        request.environment = environment;
        request.alpha = beautyAlpha;
    }
    request.work = postProcessing;
    if (kernels->postProcess(request))
        return true;
    Log::error("device %u: failed to run post-processing", index());
    return false;
}

// Chooses the alpha that belongs to a pass. Environment, colour shadows and reflections get an
// empty buffer, the two plain shadow layers look up their own, and everything else shares the
// beauty alpha. The result is also empty when the film has no alpha at all, so callers must accept
// an empty buffer.
PitchedDeviceMemory CudaRenderDevice::alphaBufferFor(RenderPassId pass) const
{
    switch (pass)
    {
    case RENDER_PASS_ENVIRONMENT:
    case RENDER_PASS_LAYER_COLOR_SHADOWS:
    case RENDER_PASS_LAYER_REFLECTIONS: return {};
    case RENDER_PASS_LAYER_SHADOWS:
    case RENDER_PASS_LAYER_BLACK_SHADOWS: return alpha->buffer(pass);
    default: return alpha->buffer(RENDER_PASS_BEAUTY);
    }
}

bool CudaRenderDevice::runToneMapping(const ImagerParams::Block& imager, std::uint32_t width, std::uint32_t height,
                                      std::int32_t subsample, RenderPassId pass, bool withPostProcessing,
                                      BlendableImage& destination)
{
    CudaKernelSet::TonemapRequest request;
    request.pass = pass;
    request.imager = &imager;
    // The post-processed pass has no film of its own to read: it is the beauty film with the
    // post-processing buffer added through the request.
    request.film = film->buffer(pass == RENDER_PASS_POST_PROC ? RENDER_PASS_BEAUTY : pass);
    // The weights come from the beauty buffer whichever pass is shown, so beauty has to be part of
    // the film even when another pass is tone mapped.
    request.weights = film->buffer(RENDER_PASS_BEAUTY);
    request.alphaFilm = alphaBufferFor(pass);
    if (withPostProcessing)
        request.postProcessing = postProcessing[2];
    request.output = output;
    request.outputWidth = width;
    request.outputHeight = height;
    request.subsample = subsample;
    request.dither = imager.dithering != 0;
    if (kernels->launchTonemap(request, destination))
        return true;
    Log::error("device %u: railed to run tone mapping", index());
    return false;
}

// Renders one info pass from start to end into its own film: clear, launch each sample, tone map,
// then fill in the result. A stop counts as a regular outcome and returns true with status
// STOPPED; only a failed launch or tone mapping returns false. Callers need the status to tell
// finished from stopped.
bool CudaRenderDevice::renderInfoPass(RenderPassesInfoTask& task, const InfoPassRequest& request,
                                      RenderPassInterrupt* interrupt)
{
    // Both buffers are reused by successive info passes, so the previous pass's samples must be
    // wiped before the first launch adds to them.
    infoFilm->clear();
    infoAlpha->clear();
    std::uint64_t clock = monotonicClockTicks();
    KernelJob job;
    job.renderLayer = request.renderLayer;
    job.motionBlur = request.motionBlur ? 1 : 0;
    job.noInstances = request.noInstances ? 1 : 0;
    job.priority = request.priority;
    if (request.kernel != nullptr)
        job.setCommon(*request.kernel);
    RenderWorkItem& work = job.workItem;
    // The maxima are inclusive: a width of 64 gives 63. The test for 0 keeps the unsigned
    // subtraction from wrapping round to a huge region.
    work.regionMax[0] = work.windowMax[0] = request.width > 0 ? request.width - 1 : 0;
    work.regionMax[1] = work.windowMax[1] = request.height > 0 ? request.height - 1 : 0;
    work.windowSize[0] = float(request.width);
    work.windowSize[1] = float(request.height);
    InfoKernelFields info = request.info;
    // The kernel numbers its channels from 0, so the offset of the info passes is taken off: the
    // pass RENDER_PASS_INFO_OFFSET + 1 becomes channel 1.
    info.infoChannel = task.passId - RENDER_PASS_INFO_OFFSET;
    const RenderPassBufferView view = passBufferView(*infoFilm, *infoAlpha);
    for (std::uint32_t sample = 0; sample < task.samples; ++sample)
    {
        job.weightedSamples = float(sample);
        // Fourth root of the one-based sample number: 1 for the first sample, 2 for the sixteenth.
        job.rootSample = std::pow(float(sample) + 1.0f, 0.25f);
        if (!kernels->launchInfo(view, job, info, interrupt))
        {
            Log::error("CUDA device %d: Failed to info channel for info pass", handle());
            task.status = RenderPassesInfoTask::FAILED;
            return false;
        }
        // Checked after the launch, so a task that was cancelled beforehand still renders one
        // sample. The interrupt may be null, in which case only the task's own flag can stop the
        // loop.
        if ((interrupt != nullptr && !interrupt->shouldContinue()) || task.cancelled)
        {
            task.status = RenderPassesInfoTask::STOPPED;
            return true;
        }
    }
    const std::uint64_t rendered = monotonicClockTicks();
    task.renderClock = rendered - clock;
    clock = rendered;
    // This must come before the result is dereferenced below, since tonemapInfoFilm is what
    // rejects a task without one.
    if (!tonemapInfoFilm(task, request))
    {
        Log::error("CUDA device %d: Failed to run tonemapping for info pass", handle());
        task.status = RenderPassesInfoTask::FAILED;
        return false;
    }
    task.status = RenderPassesInfoTask::FINISHED;
    task.tonemapClock = monotonicClockTicks() - clock;
    RenderResult& result = *task.result;
    result.samples = float(task.samples);
    result.alphaChannel = request.kernel != nullptr && request.kernel->alphaChannel != 0;
    result.keepEnvironment = request.kernel != nullptr && request.kernel->keepEnvironment != 0;
    return true;
}

// Turns the info film into the task's image. A missing imager or result is reported as false
// before anything is launched, and renderInfoPass relies on that check.
bool CudaRenderDevice::tonemapInfoFilm(RenderPassesInfoTask& task, const InfoPassRequest& request)
{
    if (request.imager == nullptr || task.result == nullptr)
        return false;
    CudaKernelSet::TonemapRequest tonemap;
    // The info film keeps its samples in the beauty slot whatever channel was rendered, so beauty
    // is named here instead of the task's pass, and the same buffer supplies the weights.
    tonemap.pass = RENDER_PASS_BEAUTY;
    tonemap.imager = request.imager;
    tonemap.film = infoFilm->buffer(RENDER_PASS_BEAUTY);
    tonemap.weights = tonemap.film;
    tonemap.alphaFilm = infoAlpha->buffer(RENDER_PASS_BEAUTY);
    tonemap.output = output;
    tonemap.outputWidth = request.width;
    tonemap.outputHeight = request.height;
    tonemap.dither = request.imager->dithering != 0;
    return kernels->launchTonemap(tonemap, *task.result);
}

// Launches the pick kernel for one pixel and copies its raw buffer to the host. On false the
// content must not be read, as the steps before the copy leave it untouched.
bool CudaRenderDevice::pickAtPixel(std::uint32_t x, std::uint32_t y, bool noInstances, float rayEpsilon,
                                   std::array<std::uint8_t, pickBufferBytes>& content)
{
    // Allocated on the first pick and then kept, so later picks skip this step. A failed
    // allocation leaves the buffer empty and the next pick tries again.
    if (pickBuffer.empty())
    {
        pickBuffer = allocMemory(pickBufferBytes);
        refreshMemoryFigures();
        if (pickBuffer.empty())
        {
            Log::error("device %u: failed to allocate pick data", index());
            return false;
        }
    }
    const DeviceMemory instances = textures->linearMemory(int(textures->activeDataContext()), instanceMatricesTexture);
    if (!kernels->launchPick(pickBuffer, instances, std::int32_t(x), std::int32_t(y), noInstances ? 1 : 0,
                             rayEpsilon))
    {
        Log::error("device %u: picking failed", index());
        return false;
    }
    if (!copyMemory(content.data(), pickBuffer, false))
    {
        Log::error("device %u: failed to fetch pick data", index());
        return false;
    }
    return true;
}

bool CudaRenderDevice::pick(std::uint32_t x, std::uint32_t y, bool noInstances, std::vector<PickRecord>& hits,
                            float rayEpsilon)
{
    // Cleared before anything can fail, so hits of an earlier pick never survive a failed one.
    hits.clear();
    std::array<std::uint8_t, pickBufferBytes> content;
    if (!pickAtPixel(x, y, noInstances, rayEpsilon, content))
        return false;
    hits = pickRecordsOf(content);
    return true;
}

std::vector<PickRecord> CudaRenderDevice::pickRecordsOf(const std::array<std::uint8_t, pickBufferBytes>& content)
{
    std::uint32_t count = 0;
    // The buffer starts with a 4-byte count, directly followed by the records. Copying bytes
    // avoids any demand on the alignment of the array.
    std::memcpy(&count, content.data(), sizeof count);
    // The buffer holds no more records than this, whatever count the kernel wrote.
    count = std::min(count, maxPickRecords);
    std::vector<PickRecord> records(count);
    // Skipped for 0 records because the data pointer of an empty vector may be null, which memcpy
    // does not allow even for a size of 0.
    if (count > 0)
        std::memcpy(records.data(), content.data() + 4, count * sizeof(PickRecord));
    return records;
}

// Reads the colour under a pixel from the beauty film and the post-processing buffer. The caller's
// array must have room for three floats, and it is written only by the final copy, so a failed
// allocation or launch leaves it unchanged.
bool CudaRenderDevice::pickWhitePoint(const ImagerParams::Block& imager, std::uint32_t x, std::uint32_t y,
                                      std::uint32_t width, std::uint32_t height, float colour[3])
{
    constexpr std::uint64_t whitePointBytes = 3 * sizeof(float);
    // As with picking, the 12-byte buffer is allocated on first use and kept for later calls.
    if (whitePointBuffer.empty())
    {
        whitePointBuffer = allocMemory(whitePointBytes);
        refreshMemoryFigures();
        if (whitePointBuffer.empty())
        {
            Log::error("device %u: failed to allocate white point pick data", index());
            return false;
        }
    }
    if (!kernels->launchWhitePointPick(whitePointBuffer, std::int32_t(x), std::int32_t(y), imager,
                                       film->buffer(RENDER_PASS_BEAUTY), postProcessing[2], width, height))
    {
        Log::error("device %u: white point picking failed", index());
        return false;
    }
    if (!copyMemory(colour, whitePointBuffer, false))
    {
        Log::error("device %u: failed to fetch pick data", index());
        return false;
    }
    return true;
}
