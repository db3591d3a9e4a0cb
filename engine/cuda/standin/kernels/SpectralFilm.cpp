#include "cuda/standin/kernels/SpectralFilm.h"

#include <algorithm>
#include <cmath>

#include "cuda/standin/kernels/KernelFormats.h"

namespace cudaStandIn {

namespace spectralFilmDetail {

using namespace kernelFormats;

constexpr kernelGlobal::Id droppedGlobal = kernelGlobal::droppedSamples;

// Adds to the alpha buffer of a slot, when it has one; false when its address is not device
// memory.
bool addAlpha(const BlockContext& block, const PathTraceBatch& batch, int slot, std::uint64_t row,
              std::uint64_t column, float value)
{
    if (batch.alphaBuffers[slot] == 0)
        return true;
    float* alpha = block.deviceArray<float>(batch.alphaBuffers[slot] + row * batch.alphaPitch + column * 4, 1);
    if (alpha == nullptr)
        return false;
    *alpha += value;
    return true;
}

} // namespace spectralFilmDetail

using namespace spectralFilmDetail;

XyzTransfer::XyzTransfer(const BlockContext& block)
{
    for (int table = 0; table < 3; ++table)
    {
        std::size_t bytes = 0;
        const unsigned char* global = block.global(kernelGlobal::transferTables[table], &bytes);
        if (global == nullptr || bytes < transferTableBytes)
        {
            tables[0] = tables[1] = tables[2] = nullptr;
            return;
        }
        tables[table] = reinterpret_cast<const float*>(global);
    }
}

void XyzTransfer::toXyz(const float* values, const float* wavelengthsNm, int count, float xyz[3]) const
{
    Bins bins;
    binsOf(wavelengthsNm, count, bins);
    toXyz(values, bins, xyz);
}

void countDroppedSample(const BlockContext& block)
{
    std::size_t bytes = 0;
    if (unsigned char* global = block.global(droppedGlobal, &bytes); global != nullptr && bytes >= 8)
        __atomic_fetch_add(reinterpret_cast<std::uint64_t*>(global), std::uint64_t{1}, __ATOMIC_RELAXED);
}

std::uint64_t droppedSampleCount(const BlockContext& block)
{
    std::size_t bytes = 0;
    const unsigned char* global = block.global(droppedGlobal, &bytes);
    if (global == nullptr || bytes < sizeof(std::uint64_t))
        return 0;
    return __atomic_load_n(reinterpret_cast<const std::uint64_t*>(global), __ATOMIC_RELAXED);
}

void prefetchSplat(const PathTraceBatch& batch, std::uint32_t x, std::uint32_t y)
{
    for (std::uint32_t slots = batch.filmSlots; slots != 0; slots &= slots - 1)
        BlockContext::prefetch(batch.passBuffers[__builtin_ctz(slots)] + std::uint64_t{y} * batch.passPitch +
                               std::uint64_t{x} * sizeof(FilmPixel));
    for (int slot : {passSlot::beauty, passSlot::layerShadows})
        if (batch.alphaBuffers[slot] != 0)
            BlockContext::prefetch(batch.alphaBuffers[slot] + std::uint64_t{y} * batch.alphaPitch +
                                   std::uint64_t{x} * sizeof(float));
}

bool splat(const BlockContext& block, const PathTraceBatch& batch, std::uint32_t x, std::uint32_t y,
           const FilmSample& sample)
{
    if (!sample.isFinite())
    {
        std::size_t bytes = 0;
        if (unsigned char* global = block.global(droppedGlobal, &bytes); global != nullptr && bytes >= 8)
            __atomic_fetch_add(reinterpret_cast<std::uint64_t*>(global), std::uint64_t{1}, __ATOMIC_RELAXED);
        return true;
    }
    const std::uint32_t s = batch.screen.subsample;
    for (std::uint32_t dy = 0; dy < s && y + dy < batch.screen.filmHeight; ++dy)
        for (std::uint32_t dx = 0; dx < s && x + dx < batch.screen.filmWidth; ++dx)
        {
            const std::uint64_t row = std::uint64_t(y + dy), column = std::uint64_t(x + dx);
            for (std::uint32_t slots = batch.filmSlots; slots != 0; slots &= slots - 1)
            {
                const int slot = __builtin_ctz(slots);
                const CUdeviceptr buffer = batch.passBuffers[slot];
                auto* pixel = block.deviceArray<FilmPixel>(buffer + row * batch.passPitch + column * 16, 1);
                if (pixel == nullptr)
                    return false;
                accumulateSample(*pixel, sample.value[slot], 1.0f, slot == passSlot::beauty);
            }
            if (!addAlpha(block, batch, passSlot::beauty, row, column, sample.alpha) ||
                !addAlpha(block, batch, passSlot::layerShadows, row, column, sample.layerShadowAlpha))
                return false;
        }
    return true;
}

} // namespace cudaStandIn
