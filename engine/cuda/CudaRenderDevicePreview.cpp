// The preview film of a render device: a float4 colour buffer the preview kernels add their
// samples to and a 4-byte output buffer tone mapping writes, both sized for whole kernel blocks.
#include "cuda/CudaRenderDevice.h"

#include "base/Log.h"
#include "cuda/CudaKernelSet.h"
#include "image/BlendableImage.h"
#include "render/KernelSettingsData.h"

#include <algorithm>

namespace cudaRenderDevicePreview {

constexpr std::uint32_t tileUnit = CudaKernelSet::tileUnit;
constexpr std::uint32_t rowMultiple = 16;
constexpr std::uint32_t samplesPerBatch = 32;

// Rounds up to a multiple, which must not be zero: 50 with 4 gives 53 / 4 * 4 = 52, and 0 stays 0.
// The sum is taken in 64 bits so it can't wrap near the top of the range. A result that doesn't
// fit becomes the largest multiple that does, 0xFFFFFFF0 for 16.
std::uint32_t roundUpTo(std::uint32_t value, std::uint32_t multiple)
{
    const std::uint64_t rounded = (std::uint64_t{value} + multiple - 1) / multiple * multiple;
    return rounded > 0xFFFFFFFFull ? 0xFFFFFFFFu / multiple * multiple : std::uint32_t(rounded);
}

} // namespace cudaRenderDevicePreview

namespace crdp = cudaRenderDevicePreview;

// Asking for the size already held keeps the film and its samples. A size with a zero side frees
// the film and counts as success.
bool CudaRenderDevice::setPreviewSize(std::uint32_t width, std::uint32_t height)
{
    if (width != previewRequested[0] || height != previewRequested[1])
    {
        // Has to come before the new sizes are stored, because it resets them to zero. It also
        // gives the old film's memory back before the new one is allocated.
        freePreviewBuffers();
        previewRequested = {{width, height}};
        previewStored = {{crdp::roundUpTo(width, crdp::tileUnit), crdp::roundUpTo(height, crdp::tileUnit)}};
        if (width != 0 && height != 0)
        {
            // Buffers are wider than the stored size: with a tile unit of 4, a width of 50 is
            // stored as 52 but gets 56 columns, and a height of 50 gets 64 rows.
            const std::uint32_t columns = crdp::roundUpTo(width, 2 * crdp::tileUnit);
            const std::uint32_t rows = std::max(previewStored[1], crdp::roundUpTo(height, crdp::rowMultiple));
            previewColour = allocPitchedMemory(16, columns, rows);
            previewOutput = allocPitchedMemory(4, columns, rows);
            // One missing buffer drops both, so a film is either complete or absent. The requested
            // size goes back to zero as well, so the same request tries again next time.
            if (previewColour.empty() || previewOutput.empty())
            {
                Log::error("device %u: failed to allocate preview buffer", index());
                freePreviewBuffers();
            }
        }
        refreshMemoryFigures();
    }
    return !previewColour.empty() || width == 0 || height == 0;
}

void CudaRenderDevice::freePreviewBuffers()
{
    if (!previewColour.empty())
        freePitchedMemory(previewColour);
    if (!previewOutput.empty())
        freePitchedMemory(previewOutput);
    previewColour = PitchedDeviceMemory();
    previewOutput = PitchedDeviceMemory();
    previewRequested = {{0, 0}};
    previewStored = {{0, 0}};
}

// Clears the colour buffer alone, since that is where samples add up. Without a film it does
// nothing.
void CudaRenderDevice::clearPreview()
{
    if (!previewColour.empty())
        clearPitchedMemory(previewColour);
}

bool CudaRenderDevice::renderPreview(const KernelSettingsData& settings, float sampleValue,
                                     std::uint32_t& samplesAdded)
{
    const KernelSettingsFields& fields = settings.payload();
    CudaKernelSet::PreviewRequest request;
    request.output = previewColour;
    // Both terms come from rounded sizes: a 21 x 30 preview gives 24 * 8 = 192 and 32 * 4 = 128.
    // The requested terms further down use the unrounded size and give 84 and 60.
    request.widthTerm = previewStored[0] * 8;
    request.heightTerm = crdp::roundUpTo(previewRequested[1], crdp::rowMultiple) * 4;
    request.seed = randomSeed;
    request.maxDiffuseDepth = fields.maxDiffuseDepth;
    request.maxGlossyDepth = fields.maxGlossyDepth;
    request.record = fields.preview;
    request.requestedWidthTerm = float(previewRequested[0]) * 4.0f;
    request.requestedHeightTerm = float(previewRequested[1]) * 2.0f;
    request.weightedSamples = sampleValue;
    // Without a film there is nothing to render into: that is a failed batch, not an empty one.
    if (!previewColour.empty() && kernels->launchPreview(request))
    {
        samplesAdded = crdp::samplesPerBatch;
        return true;
    }
    Log::error("device %u: preview failed", index());
    samplesAdded = 0;
    return false;
}

bool CudaRenderDevice::runPreviewToneMapping(const ImagerParams::Block& imager, BlendableImage& destination)
{
    CudaKernelSet::TonemapRequest request;
    request.pass = RENDER_PASS_BEAUTY;
    request.imager = &imager;
    request.film = previewColour;
    // The colour buffer is passed as film and as weights, so a preview has no weight buffer of its
    // own.
    request.weights = previewColour;
    request.output = previewOutput;
    // The image gets the requested size, which leaves out the columns and rows added by rounding.
    request.outputWidth = previewRequested[0];
    request.outputHeight = previewRequested[1];
    request.subsample = 1;
    request.dither = imager.dithering != 0;
    // Without a film the launch is skipped and the destination stays as the caller passed it.
    if (!previewColour.empty() && kernels->launchTonemap(request, destination))
        return true;
    Log::error("device %u: preview tone mapping failed", index());
    return false;
}
