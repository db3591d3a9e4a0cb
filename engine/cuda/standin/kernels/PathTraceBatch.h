#pragma once
// What the path tracing and direct lighting kernels read of cuParams beyond the screen-space
// batch: the transport settings, the pass buffers of every kernel slot with the pass mask, the
// emitter counts, the sample block and the direct lighting block (the render layer is read with
// the screen-space batch).

#include <cstdint>

#include "contract/LaunchParams.h"
#include "contract/PassSlots.h"
#include "cuda/standin/kernels/TraceKernelSupport.h"

namespace cudaStandIn {

struct PathTraceBatch
{
    traceKernels::BatchParams screen;
    float pathTermPower = 0.3f;
    float causticBlur = 0.0f;
    float giClamp = 1e30f;
    std::int32_t maxDiffuseDepth = 0;
    std::int32_t maxGlossyDepth = 0;
    bool alphaChannel = false;
    bool alphaShadows = false;
    bool keepEnvironment = true;
    float coherentRatio = 0.0f;
    std::uint32_t clayMode = 0;
    std::int32_t emitterCount = 0;
    std::int32_t emitterMeshCount = 0;
    std::uint32_t passMask = 0;
    std::uint64_t passBuffers[kernelParams::passSlots] = {};
    std::uint32_t passPitch = 0;
    std::uint64_t alphaBuffers[kernelParams::passSlots] = {};
    std::uint32_t alphaPitch = 0;
    // The slots a sample is added to (bit per slot): BEAUTY and every other slot whose buffer is
    // given and whose pass the mask holds.
    std::uint32_t filmSlots = 0;
    // The batch's point of the sample sequence, when the host gave one.
    bool hasSampleBlock = false;
    std::uint32_t sampleBlock[kernelParams::sampleBlockWords] = {};

    // The direct lighting block.
    std::int32_t specularDepth = 0;
    std::int32_t glossyDepth = 0;
    std::int32_t diffuseDepth = 0;
    std::int32_t giMode = 0;
    float aoDistance = 0.0f;

    static PathTraceBatch read(const unsigned char* cuParams, bool directLighting);
};

inline PathTraceBatch PathTraceBatch::read(const unsigned char* p, bool directLighting)
{
    namespace kp = kernelParams;
    using traceKernels::read;
    PathTraceBatch b;
    b.screen = traceKernels::BatchParams::read(p);
    // The path tracer always spreads its samples over the filter, the lens and the shutter.
    b.screen.distributedTracing = true;
    b.pathTermPower = read<float>(p, kp::pathTermPower);
    b.causticBlur = read<float>(p, kp::causticBlur);
    b.giClamp = read<float>(p, kp::giClamp);
    b.maxDiffuseDepth = read<std::int32_t>(p, kp::maxDiffuseDepth);
    b.maxGlossyDepth = read<std::int32_t>(p, kp::maxGlossyDepth);
    b.alphaChannel = p[kp::alphaChannel] != 0;
    b.alphaShadows = p[kp::alphaShadows] != 0;
    b.keepEnvironment = p[kp::keepEnvironment] != 0;
    b.coherentRatio = read<float>(p, kp::coherentRatio);
    b.clayMode = read<std::uint32_t>(p, kp::clayMode);
    b.emitterCount = read<std::int32_t>(p, kp::emitterInfo);
    b.emitterMeshCount = read<std::int32_t>(p, kp::emitterInfo + 4);
    b.passMask = read<std::uint32_t>(p, kp::passMask);
    for (std::size_t slot = 0; slot < kp::passSlots; ++slot)
    {
        b.passBuffers[slot] = read<std::uint64_t>(p, kp::float4Buffers + 8 * slot);
        b.alphaBuffers[slot] = read<std::uint64_t>(p, kp::floatBuffers + 8 * slot);
    }
    b.passPitch = read<std::uint32_t>(p, kp::float4Pitch);
    for (int slot = 0; slot < passSlot::count; ++slot)
        if (b.passBuffers[slot] != 0 && (slot == passSlot::beauty || (b.passMask & passMaskOfSlot(slot)) != 0))
            b.filmSlots |= 1u << slot;
    b.alphaPitch = read<std::uint32_t>(p, kp::floatPitch);
    // Bytes nobody wrote keep the filler: a block of filler words is no block.
    b.hasSampleBlock = false;
    for (std::size_t word = 0; word < kp::sampleBlockWords; ++word)
    {
        b.sampleBlock[word] = read<std::uint32_t>(p, kp::sampleBlock + 4 * word);
        b.hasSampleBlock = b.hasSampleBlock || b.sampleBlock[word] != 0xCECECECEu;
    }
    if (directLighting)
    {
        b.specularDepth = read<std::int32_t>(p, kp::dlSpecularDepth);
        b.glossyDepth = read<std::int32_t>(p, kp::dlGlossyDepth);
        b.diffuseDepth = read<std::int32_t>(p, kp::dlDiffuseDepth);
        b.giMode = read<std::int32_t>(p, kp::dlGiMode);
        b.aoDistance = read<float>(p, kp::dlAoDistance);
    }
    // Settings that would make no sense in a loop bound or a weight are read as their nearest
    // sound value.
    if (!(b.giClamp > 0.0f))
        b.giClamp = 1e30f;
    if (!(b.causticBlur >= 0.0f))
        b.causticBlur = 0.0f;
    if (!(b.pathTermPower >= 0.0f))
        b.pathTermPower = 0.0f;
    return b;
}

} // namespace cudaStandIn
