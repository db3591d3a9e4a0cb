#include "cuda/CudaRenderThread.h"

#include "base/ThreadStop.h"
#include "cuda/CudaRenderDevice.h"
#include "cuda/DeviceDataTextures.h"
#include "cuda/KernelParams.h"
#include "image/RenderResult.h"
#include "nodes/NodeTypes.h"
#include "render/ImagerSettingsData.h"
#include "render/KernelSettingsData.h"
#include "render/RenderPassSettingsData.h"
#include "render/RenderPassesInfoTask.h"
#include "render/ResolutionSettings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

namespace cudaRenderThreadDetail {

// Failure codes of the device operations.
constexpr int previewFilmFailed = 1;
constexpr int launchFailed = 4;
constexpr int dataFailed = 7;
constexpr unsigned sceneDataContext = 0;
constexpr unsigned previewDataContext = 1;

using imagerFlags::infoCoordinate;
using imagerFlags::infoImage;
using imagerFlags::infoSigned;
// Per info channel, in channel order.
constexpr std::array<std::int32_t, 15> infoFlagTable = {
    infoImage | infoSigned, infoImage | infoSigned, infoImage | infoCoordinate, infoImage | infoSigned | infoCoordinate,
    infoImage, infoImage | infoSigned | infoCoordinate, infoImage | infoSigned, infoImage,
    infoImage | infoSigned, infoImage, infoImage, infoImage | infoSigned,
    infoImage, infoImage, infoImage};

// Z depth, texture coordinates and motion vectors are shown relative to their largest value.
// A range that is not positive would blow the exposure up to infinity: it leaves it alone.
void scaleInfoExposure(ImagerParams::Block& block, std::int32_t channel, float zDepthMax, float uvMax,
                       float maxSpeed)
{
    float range = 0;
    if (channel == RENDER_PASS_Z_DEPTH - RENDER_PASS_INFO_OFFSET)
        range = zDepthMax;
    else if (channel == RENDER_PASS_UV_COORD - RENDER_PASS_INFO_OFFSET)
        range = uvMax;
    else if (channel == RENDER_PASS_MOTION_VECTOR - RENDER_PASS_INFO_OFFSET)
        range = maxSpeed;
    if (range > 0)
        block.exposure /= range;
}

} // namespace cudaRenderThreadDetail

// Qualified rather than imported: the unity build puts other files' helpers beside these.
namespace crt = cudaRenderThreadDetail;

CudaRenderThread::CudaRenderThread(CudaRenderDevice& device, RenderTarget& target)
    : RenderThread("CUDA thread " + juce::String(device.index()), device, target), cudaDevice(device)
{
}

CudaRenderThread::~CudaRenderThread()
{
    stopThreadWithoutKill(*this);
}

void CudaRenderThread::run()
{
    cudaDevice.attachRenderThread(std::this_thread::get_id());
    RenderThread::run();
}

std::int32_t CudaRenderThread::infoFlags(std::int32_t channel)
{
    if (channel < 0 || std::size_t(channel) >= crt::infoFlagTable.size())
        return ImagerParams::unitExposureFlag;
    return crt::infoFlagTable[std::size_t(channel)];
}

CudaRenderThread::ToneMapSetup CudaRenderThread::toneMapSetup(ImagerParams& imager, const KernelSettingsData& kernel,
                                                              const RenderPassWipeData& passes, RenderPassId pass,
                                                              std::uint32_t tonemapType)
{
    const bool infoKernel = kernel.nodeType == NT_KERN_INFO;
    const std::int32_t flags = infoKernel ? infoFlags(kernel.info.infoChannel) : 0;
    ToneMapSetup setup;
    setup.imager = imager.prepare(flags, tonemapType != LDR_TONEMAP, tonemapType != HDR_TONEMAP_LINEAR, kernel);
    if (infoKernel && tonemapType != HDR_TONEMAP_LINEAR)
        crt::scaleInfoExposure(setup.imager, kernel.info.infoChannel, kernel.info.zDepthMax, kernel.info.uvMax,
                          kernel.info.maxSpeed);
    if (pass == RENDER_PASS_BEAUTY)
    {
        // With its own pass the post-processed image is shown there, not over the beauty.
        setup.withPostProcessing = !passes.passes.contains(RENDER_PASS_POST_PROC);
        return setup;
    }
    setup.imager.vignetting = 0.0f;
    if (isShadowPass(pass))
        setup.imager.exposure = 1.0f;
    setup.withPostProcessing = pass == RENDER_PASS_POST_PROC;
    return setup;
}

int CudaRenderThread::pickObjects(std::uint32_t x, std::uint32_t y, std::vector<PickHit>& hits)
{
    return cudaDevice.pick(x, y, noInstances(), hits, kernelData().rayEpsilon) ? 0 : crt::launchFailed;
}

int CudaRenderThread::pickWhitePoint(std::uint32_t x, std::uint32_t y, Zizuza::Vec3<float>& colour)
{
    const KernelSettingsData& kernel = kernelData();
    colour = Zizuza::Vec3<float>{1.0f, 1.0f, 1.0f};
    if (kernel.nodeType == NT_KERN_INFO || kernel.nodeType == NT_KERN_MATPREVIEW || totalSamples() <= 0)
        return 0;
    const ImagerParams::Block imager = imagerParams().prepare(0, false, true, kernel);
    float picked[3] = {1.0f, 1.0f, 1.0f};
    if (!cudaDevice.pickWhitePoint(imager, x, y, filmWidth(), filmHeight(), picked))
        return crt::launchFailed;
    colour = Zizuza::Vec3<float>{picked[0], picked[1], picked[2]};
    return 0;
}

KernelJob CudaRenderThread::sampleJob(const RenderWorkItem& item, const std::uint32_t* sampleRows, float value)
{
    const bool infoKernel = kernelData().nodeType == NT_KERN_INFO;
    KernelJob job;
    job.renderLayer = renderLayerData().payload();
    job.motionBlur = renderPassWipeData().motionBlur;
    job.subsample = subsamplingMode();
    job.clayMode = infoKernel ? 0 : clayMode();
    job.noInstances = noInstances() ? 1 : 0;
    if (!infoKernel)
    {
        job.emitterInfo[0] = emitterInfo()[0];
        job.emitterInfo[1] = emitterInfo()[1];
    }
    job.sampleBlock = sampleRows;
    job.workItem = item;
    job.rootSample = value;
    job.weightedSamples = totalSamples();
    job.priority = launchPriority();
    return job;
}

int CudaRenderThread::renderSamples(const RenderWorkItem& item, const std::uint32_t* sampleRows, float& samplesAdded,
                                    float value)
{
    const KernelSettingsData& kernel = kernelData();
    KernelJob job = sampleJob(item, sampleRows, value);
    samplesAdded = 0;
    bool rendered = true;
    switch (kernel.nodeType)
    {
    case NT_KERN_DIRECTLIGHTING:
        rendered = cudaDevice.renderDirectLighting(kernel, job, this, samplesAdded);
        break;
    case NT_KERN_PATHTRACING:
        rendered = cudaDevice.renderPathTracing(kernel, job, this, samplesAdded);
        break;
    case NT_KERN_INFO:
        rendered = cudaDevice.renderInfoChannels(kernel, job, this, samplesAdded);
        break;
    case NT_KERN_PMC:
        job.sampleBlock = nullptr;
        rendered = cudaDevice.renderPmc(kernel, job, this, samplesAdded);
        break;
    default:
        break;
    }
    return rendered ? 0 : crt::launchFailed;
}

std::uint32_t CudaRenderThread::samplePassesPerLaunch()
{
    const std::int32_t type = kernelData().nodeType;
    return type == NT_KERN_PATHTRACING || type == NT_KERN_DIRECTLIGHTING ? cudaDevice.samplePassesPerLaunch() : 1;
}

int CudaRenderThread::renderSamplePasses(const RenderWorkItem& item, const SamplePassRun& run, float& samplesAdded)
{
    samplesAdded = 0;
    const KernelJob job = sampleJob(item, run.sampleRows, 1.0f);
    return cudaDevice.renderSamplePasses(kernelData(), job, run, this, samplesAdded) ? 0 : crt::launchFailed;
}

int CudaRenderThread::toneMap(RenderPassId pass, std::uint32_t tonemapType, std::uint32_t subsampling,
                              RenderResult& output)
{
    const ToneMapSetup setup = toneMapSetup(imagerParams(), kernelData(), renderPassWipeData(), pass, tonemapType);
    if (postProcessPending() && subsampling == 1)
    {
        if (!cudaDevice.runPostProcessing(setup.imager, postProcData().payload(), filmWidth(), filmHeight(),
                                          kernelCamera().stereoOutputMode(),
                                          renderPassNoWipeData().postProcEnvironment != 0))
            return crt::launchFailed;
        setPostProcessPending(false);
        if (!shouldContinue())
            return 0;
    }
    return cudaDevice.runToneMapping(setup.imager, filmWidth(), filmHeight(), std::int32_t(subsampling), pass,
                                     setup.withPostProcessing, output)
               ? 0
               : crt::launchFailed;
}

int CudaRenderThread::renderInfoPassImage(RenderPassesInfoTask& task)
{
    const RenderPassNoWipeData& infoSettings = renderPassNoWipeData();
    const std::int32_t channel = task.passId - RENDER_PASS_INFO_OFFSET;

    KernelSettingsData kernel;
    kernel.setPayload(kernelData().payload());
    kernel.filterRadius = infoSettings.filterRadius;
    kernel.keepEnvironment = 0;

    // The info kernel's values lie in the pass record from the field after applyTonemapping on,
    // in the order of the info kernel's own block; the channel comes first.
    CudaRenderDevice::InfoPassRequest request;
    static_assert(sizeof(InfoKernelFields) == sizeof(RenderPassNoWipeFields) - offsetof(RenderPassNoWipeFields, reserved20),
                  "the info block ends the pass record");
    std::memcpy(&request.info, &infoSettings.reserved20, sizeof request.info);
    request.info.infoChannel = channel;

    const bool applyTonemapping = infoSettings.applyTonemapping != 0;
    ImagerParams::Block imager = imagerParams().prepare(infoFlags(channel), true, applyTonemapping, kernel);
    if (applyTonemapping)
        crt::scaleInfoExposure(imager, channel, infoSettings.zDepthMax, infoSettings.uvMax, infoSettings.maxSpeed);

    request.motionBlur = renderPassWipeData().motionBlur != 0;
    request.renderLayer = renderLayerData().payload();
    request.kernel = &kernel;
    request.imager = &imager;
    request.width = filmWidth();
    request.height = filmHeight();
    request.noInstances = noInstances();
    request.priority = launchPriority();
    return cudaDevice.renderInfoPass(task, request, this) ? 0 : crt::launchFailed;
}

int CudaRenderThread::setPreview(const ResolutionSettingsData* resolution)
{
    if (resolution == nullptr)
    {
        cudaDevice.freePreviewBuffers();
        return 0;
    }
    // A negative size asks for no film at all.
    const std::uint32_t width = std::uint32_t(std::max(resolution->width, 0));
    const std::uint32_t height = std::uint32_t(std::max(resolution->height, 0));
    if (!cudaDevice.setPreviewSize(width, height))
        return crt::previewFilmFailed;
    cudaDevice.clearPreview();
    return 0;
}

int CudaRenderThread::setPreviewShaderData(const ShaderData* shaders)
{
    return uploadPreviewShaderData(shaders);
}

int CudaRenderThread::activatePreviewContext()
{
    return cudaDevice.dataTextures().activateDataContext(crt::previewDataContext) ? 0 : crt::dataFailed;
}

int CudaRenderThread::activateSceneContext()
{
    return cudaDevice.dataTextures().activateDataContext(crt::sceneDataContext) ? 0 : crt::dataFailed;
}

int CudaRenderThread::renderPreviewSamples(const KernelSettingsData& kernel, std::uint32_t batch,
                                           std::uint32_t& samples)
{
    std::uint32_t added = 0;
    if (!cudaDevice.renderPreview(kernel, float(batch), added))
        return crt::launchFailed;
    samples += added;
    return 0;
}

int CudaRenderThread::toneMapPreview(const ImagerSettingsData& imager, const KernelSettingsData& kernel,
                                     RenderResult& image, float samples)
{
    // A block of its own: the scene's imager stays as the scene render left it.
    ImagerParams params;
    params.update(imager, false, 0);
    const ImagerParams::Block& block = params.prepare(0, false, true, kernel);
    if (!cudaDevice.runPreviewToneMapping(block, image))
        return crt::launchFailed;
    image.samples = samples >= 0 ? samples : 0.0f;
    return 0;
}
