#pragma once
// What the info, wireframe and pick kernels share: the batch values read from cuParams, the
// screen-space walk over a launch's samples, per-sample random numbers, film accumulation into
// the BEAUTY slot buffers and the colours that stand for ids.

#include <cstdint>
#include <cstring>

#include "contract/LaunchParams.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/kernels/CameraRays.h"
#include "cuda/standin/kernels/KernelFormats.h"

namespace cudaStandIn {

namespace traceKernels {

template <typename T>
T read(const unsigned char* block, std::size_t offset)
{
    T value;
    std::memcpy(&value, block + offset, sizeof(T));
    return value;
}

// The batch as cuParams describes it.
struct BatchParams
{
    float rayEpsilon = 0.0f;
    float filterRadius = 0.5f;
    std::uint32_t filmWidth = 0, filmHeight = 0;
    std::uint32_t seed = 0;
    std::uint32_t subsample = 1;
    std::uint32_t windowMin[2] = {0, 0}, windowMax[2] = {0, 0};
    float sampleIndex = 0.0f;
    bool motionBlur = true;
    bool renderLayerEnabled = false;
    std::uint16_t renderLayerId = 0;
    bool renderLayerInvert = false;
    bool renderLayerVisibilityOnly = false;
    CUdeviceptr film = 0, alpha = 0;
    std::uint32_t filmPitch = 0, alphaPitch = 0;

    // The info block.
    std::int32_t infoChannel = 0;
    float aoDistance = 0.0f;
    std::int32_t uvSet = 0;
    bool highlightBackfaces = false;
    bool distributedTracing = false;
    bool aoAlphaShadows = false;
    bool bump = false;

    static BatchParams read(const unsigned char* cuParams);
};

inline BatchParams BatchParams::read(const unsigned char* p)
{
    namespace kp = kernelParams;
    BatchParams b;
    b.rayEpsilon = traceKernels::read<float>(p, kp::rayEpsilon);
    b.filterRadius = traceKernels::read<float>(p, kp::filterRadius);
    b.filmWidth = traceKernels::read<std::uint32_t>(p, kp::filmWidth);
    b.filmHeight = traceKernels::read<std::uint32_t>(p, kp::filmHeight);
    b.seed = traceKernels::read<std::uint32_t>(p, kp::randomSeed);
    const std::uint32_t s = traceKernels::read<std::uint32_t>(p, kp::subsample);
    b.subsample = s == 2 || s == 4 ? s : 1;
    for (int axis = 0; axis < 2; ++axis)
    {
        b.windowMin[axis] = traceKernels::read<std::uint32_t>(p, kp::windowMin + 4 * axis);
        b.windowMax[axis] = traceKernels::read<std::uint32_t>(p, kp::windowMax + 4 * axis);
    }
    b.sampleIndex = traceKernels::read<float>(p, kp::weightedSamples);
    b.motionBlur = traceKernels::read<std::uint32_t>(p, kp::motionBlur) != 0;
    b.renderLayerId = traceKernels::read<std::uint16_t>(p, kp::renderLayerId);
    b.renderLayerEnabled = b.renderLayerId != 0;
    b.renderLayerInvert = p[kp::renderLayerInvert] != 0;
    b.renderLayerVisibilityOnly = p[kp::renderLayerVisibilityOnly] != 0;
    // The BEAUTY pass has kernel slot 0 in both buffer sets.
    b.film = traceKernels::read<std::uint64_t>(p, kp::float4Buffers);
    b.alpha = traceKernels::read<std::uint64_t>(p, kp::floatBuffers);
    b.filmPitch = traceKernels::read<std::uint32_t>(p, kp::float4Pitch);
    b.alphaPitch = traceKernels::read<std::uint32_t>(p, kp::floatPitch);
    b.infoChannel = traceKernels::read<std::int32_t>(p, kp::infoChannel);
    b.aoDistance = traceKernels::read<float>(p, kp::infoAoDistance);
    b.uvSet = traceKernels::read<std::int32_t>(p, kp::infoUvSet);
    b.highlightBackfaces = p[kp::infoHighlightBackfaces] != 0;
    b.distributedTracing = p[kp::infoDistributedTracing] != 0;
    b.aoAlphaShadows = p[kp::infoAoAlphaShadows] != 0;
    b.bump = p[kp::infoBump] != 0;
    return b;
}

// A small hash generator: independent streams per seed, pixel and sample.
class SampleRandom
{
public:
    SampleRandom(std::uint32_t seed, std::uint32_t x, std::uint32_t y, std::uint32_t sample)
        : state(mix(seed ^ mix(x + mix(y + mix(sample + 0x9E3779B9u)))))
    {
    }

    float next()
    {
        state = mix(state + 0x6D2B79F5u);
        return float(state >> 8) * (1.0f / 16777216.0f);
    }

    static std::uint32_t mix(std::uint32_t v)
    {
        v ^= v >> 16;
        v *= 0x7FEB352Du;
        v ^= v >> 15;
        v *= 0x846CA68Bu;
        v ^= v >> 16;
        return v;
    }

private:
    std::uint32_t state;
};

// A colour in [0.15, 1] per id, the same wherever the id shows; id 0 is black.
inline void idColour(std::uint32_t id, float rgb[3])
{
    if (id == 0)
    {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        return;
    }
    const std::uint32_t h = SampleRandom::mix(id * 0x9E3779B9u + 0x632BE5ABu);
    for (int c = 0; c < 3; ++c)
        rgb[c] = 0.15f + 0.85f * float((h >> (8 * c)) & 0xFFu) / 255.0f;
}

// The top-left pixels of the samples a launch covers: thread (tx, ty) of block (bx, by) takes
// the s × s block at (offsetX, offsetY) + s (global thread index); samples outside the batch's
// window or the film are skipped, so a launch grid that overshoots draws nothing extra.
template <typename OnSample>
void forEachSample(const BlockContext& block, const BatchParams& batch, std::int32_t offsetX, std::int32_t offsetY,
                   unsigned threadsPerSampleX, OnSample onSample)
{
    const std::int64_t s = batch.subsample;
    for (unsigned ty = 0; ty < block.blockDim.y; ++ty)
        for (unsigned tx = 0; tx < block.blockDim.x; tx += threadsPerSampleX)
        {
            const std::int64_t gx = (std::int64_t(block.blockIdx.x) * block.blockDim.x + tx) / threadsPerSampleX;
            const std::int64_t gy = std::int64_t(block.blockIdx.y) * block.blockDim.y + ty;
            const std::int64_t x = offsetX + s * gx, y = offsetY + s * gy;
            if (x < 0 || y < 0 || x >= std::int64_t(batch.filmWidth) || y >= std::int64_t(batch.filmHeight) ||
                x > std::int64_t(batch.windowMax[0]) || y > std::int64_t(batch.windowMax[1]) ||
                x + s <= std::int64_t(batch.windowMin[0]) || y + s <= std::int64_t(batch.windowMin[1]))
                continue;
            onSample(std::uint32_t(x), std::uint32_t(y));
        }
}

// Adds one sample to the BEAUTY slot pixels of its s × s block (inside the film): the value with
// its weight in the float4 buffer, the coverage in the float buffer. A buffer address that is not
// device memory fails the launch.
inline void accumulate(const BlockContext& block, const BatchParams& batch, std::uint32_t x, std::uint32_t y,
                       const float value[3], float coverage)
{
    for (std::uint32_t dy = 0; dy < batch.subsample && y + dy < batch.filmHeight; ++dy)
        for (std::uint32_t dx = 0; dx < batch.subsample && x + dx < batch.filmWidth; ++dx)
        {
            if (batch.film != 0)
            {
                auto* pixel = block.deviceArray<kernelFormats::FilmPixel>(
                    batch.film + std::uint64_t(y + dy) * batch.filmPitch + std::uint64_t(x + dx) * 16, 1);
                if (pixel == nullptr)
                    return;
                kernelFormats::accumulateSample(*pixel, value, 1.0f, true);
            }
            if (batch.alpha != 0)
            {
                float* alpha = block.deviceArray<float>(
                    batch.alpha + std::uint64_t(y + dy) * batch.alphaPitch + std::uint64_t(x + dx) * 4, 1);
                if (alpha == nullptr)
                    return;
                *alpha += coverage;
            }
        }
}

// The camera sample of a pixel block: its centre, or with distributed tracing a point spread
// over the filter, the lens and the shutter.
inline CameraSample cameraSample(const BatchParams& batch, std::uint32_t x, std::uint32_t y, SampleRandom& random)
{
    CameraSample sample;
    const float s = float(batch.subsample);
    sample.filmX = float(x) + 0.5f * s;
    sample.filmY = float(y) + 0.5f * s;
    sample.lensU = 0.0f;
    sample.eyeChoice = std::uint32_t(batch.sampleIndex) & 1u;
    if (batch.distributedTracing)
    {
        sample.filmX += (2.0f * random.next() - 1.0f) * batch.filterRadius * s;
        sample.filmY += (2.0f * random.next() - 1.0f) * batch.filterRadius * s;
        sample.lensU = random.next();
        sample.lensV = random.next();
        if (batch.motionBlur)
            sample.time = random.next();
    }
    return sample;
}

} // namespace traceKernels

} // namespace cudaStandIn
