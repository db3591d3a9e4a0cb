#pragma once
// The render thread of one CUDA device: the device operations the render thread's loop calls,
// carried out by the device's launches. The only thread on which that device's context exists.

#include "cuda/KernelParams.h"
#include "image/RenderPassCatalogue.h"
#include "render/ImagerParams.h"
#include "render/RenderThread.h"

#include <cstdint>

class CudaRenderDevice;
class KernelSettingsData;
class RenderPassWipeData;

class CudaRenderThread : public RenderThread
{
public:
    // Named after the device's index; started by the device, not here.
    CudaRenderThread(CudaRenderDevice& device, RenderTarget& target);
    // Ends the thread cooperatively: the loop sees the exit flag within one launch or wait.
    ~CudaRenderThread() override;

    // Makes this thread the one the device lets bind it, then runs the render loop.
    void run() override;

    // The tonemap types of toneMap.
    enum TonemapType : std::uint32_t
    {
        LDR_TONEMAP = 0,
        HDR_TONEMAP = 1,
        HDR_TONEMAP_LINEAR = 2,
    };

    // The flags word of the imager block for an info channel: 0x20 marks an info image (unit
    // exposure), bits 0x01 and 0x02 tell the tone-mapping kernel how to show the channel.
    // Channels outside the table count as plain info images.
    static std::int32_t infoFlags(std::int32_t channel);

    // What one tone mapping hands the device: the imager block and whether the post-processed
    // image takes the pass's place.
    struct ToneMapSetup
    {
        ImagerParams::Block imager{};
        bool withPostProcessing = false;
    };
    static ToneMapSetup toneMapSetup(ImagerParams& imager, const KernelSettingsData& kernel,
                                     const RenderPassWipeData& passes, RenderPassId pass, std::uint32_t tonemapType);

protected:
    int pickObjects(std::uint32_t x, std::uint32_t y, std::vector<PickHit>& hits) override;
    int pickWhitePoint(std::uint32_t x, std::uint32_t y, Zizuza::Vec3<float>& colour) override;
    int renderSamples(const RenderWorkItem& item, const std::uint32_t* sampleRows, float& samplesAdded,
                      float value) override;
    std::uint32_t samplePassesPerLaunch() override;
    int renderSamplePasses(const RenderWorkItem& item, const SamplePassRun& run, float& samplesAdded) override;
    int toneMap(RenderPassId pass, std::uint32_t tonemapType, std::uint32_t subsampling,
                RenderResult& output) override;
    int renderInfoPassImage(RenderPassesInfoTask& task) override;

    int setPreview(const ResolutionSettingsData* resolution) override;
    int setPreviewShaderData(const ShaderData* shaders) override;
    int activatePreviewContext() override;
    int activateSceneContext() override;
    int renderPreviewSamples(const KernelSettingsData& kernel, std::uint32_t batch, std::uint32_t& samples) override;
    int toneMapPreview(const ImagerSettingsData& imager, const KernelSettingsData& kernel, RenderResult& image,
                       float samples) override;

private:
    CudaRenderDevice& cudaDevice;

    // The job of a sample batch over the item, as the applied data describe it.
    KernelJob sampleJob(const RenderWorkItem& item, const std::uint32_t* sampleRows, float value);
};
