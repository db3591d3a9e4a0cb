/*
 * Flattens the state of a batch into the byte image that the kernels read as their parameter
 * block. KernelJob::setCommon takes one run of bytes out of the settings; buildKernelParams later
 * lays that run, the rest of the job, the device's seed and the buffer addresses over a filler at
 * fixed offsets. Some writes overlay or read back earlier ones, so the order of the steps matters.
 * Nothing is kept between calls.
 */
#include "cuda/KernelParams.h"

#include "cuda/RenderPassBuffers.h"
#include "render/RenderDevice.h"

static_assert(offsetof(KernelSettingsFields, coherentRatio) + sizeof(float) -
                      offsetof(KernelSettingsFields, rayEpsilon) ==
                  kernelParams::commonBytes,
              "the shared kernel values are one run of the settings payload");

void KernelJob::setCommon(const KernelSettingsFields& settings)
{
    // Reads on past rayEpsilon through coherentRatio, padding included, which holds only as long
    // as the assertion above does.
    std::memcpy(common.data(), &settings.rayEpsilon, common.size());
}

namespace {

using namespace kernelParams;

void putPair(KernelParamsImage& image, std::size_t offset, const std::uint32_t pair[2])
{
    putKernelParam(image, offset, pair[0]);
    putKernelParam(image, offset + 4, pair[1]);
}

void putWorkItem(KernelParamsImage& image, const RenderWorkItem& item)
{
    putPair(image, regionMin, item.regionMin);
    putPair(image, regionMax, item.regionMax);
    putPair(image, windowMin, item.windowMin);
    putPair(image, windowMax, item.windowMax);
    putKernelParam(image, margin, item.margin);
    putKernelParam(image, windowWidth, item.windowSize[0]);
    putKernelParam(image, windowHeight, item.windowSize[1]);
}

void putRenderLayer(KernelParamsImage& image, const RenderLayerSettingsFields& layer)
{
    const bool enabled = layer.enabled != 0;
    // The value's type sets how many bytes are written, so the id keeps its low 16 bits: 0x12345
    // becomes 0x2345.
    putKernelParam(image, renderLayerId, enabled ? static_cast<std::uint16_t>(layer.layerId) : std::uint16_t{0});
    putKernelParam(image, renderLayerInvert, enabled ? layer.invert : std::uint8_t{0});
    putKernelParam(image, renderLayerVisibilityOnly, enabled ? layer.visibilityOnly : std::uint8_t{0});
}

// The buffer of every pass with a kernel slot goes to that slot; shared buffers fill several.
void putPassBuffers(KernelParamsImage& image, const RenderPassBuffers* buffers, std::size_t table,
                    std::size_t pitchOffset)
{
    // Returning here leaves the zeroes the caller wrote and keeps front() below off an empty list.
    if (buffers == nullptr || buffers->empty())
        return;
    for (const auto& pass : buffers->passes())
    {
        std::uint32_t slot = 0;
        // Passes without a slot are skipped; slot 10 lands 80 bytes into the table.
        if (RenderPassBuffers::findSlot(pass.first, slot))
            putKernelParam(image, table + 8 * slot, buffers->buffers()[pass.second].ptr);
    }
    putKernelParam(image, pitchOffset, buffers->buffers().front().pitch);
}

} // namespace

void buildKernelParams(const RenderDevice& device, const RenderPassBufferView& view, const KernelJob& job,
                       KernelParamsImage& image)
{
    image.fill(filler);
    std::memcpy(image.data(), job.common.data(), commonBytes);
    // Must follow the copy above, which brings the settings' padding byte along.
    putKernelParam(image, commonPadding, std::uint8_t{0});

    const RenderPassBuffers* film = view.film;
    putKernelParam(image, filmWidth, film != nullptr ? film->width() : 0u);
    putKernelParam(image, filmHeight, film != nullptr ? film->height() : 0u);
    putKernelParam(image, randomSeed, device.randomSeed);
    putKernelParam(image, subsample, job.subsample);
    putKernelParam(image, clayMode, job.clayMode);
    putKernelParam(image, emitterInfo, job.emitterInfo[0]);
    putKernelParam(image, emitterInfo + 4, job.emitterInfo[1]);
    putKernelParam(image, instanceMatrices, view.instanceMatrices.ptr);
    putWorkItem(image, job.workItem);
    putKernelParam(image, rootSample, job.rootSample);
    putKernelParam(image, weightedSamples, job.weightedSamples);
    putKernelParam(image, passMask, film != nullptr ? film->passMask() : 0u);
    putRenderLayer(image, job.renderLayer);
    // Reads back what the common run put into the image, so it cannot move above that copy.
    putKernelParam(image, coherentRatioCopy, kernelParam<float>(image, coherentRatio));
    // Widened to four bytes; a one-byte write would leave filler in the other three.
    putKernelParam(image, motionBlur, std::uint32_t{job.motionBlur});
    putKernelParam(image, noInstances, std::uint32_t{job.noInstances});

    // Clears both tables and the float4 pitch before any address goes in, so unused slots read as
    // null, not as filler.
    std::memset(image.data() + float4Buffers, 0, floatPitch - float4Buffers);
    putKernelParam(image, floatPitch, std::uint32_t{0});
    putPassBuffers(image, film, float4Buffers, float4Pitch);
    putPassBuffers(image, view.alpha, floatBuffers, floatPitch);

    if (job.sampleBlock != nullptr)
        std::memcpy(image.data() + sampleBlock, job.sampleBlock, sampleBlockWords * 4);
}
