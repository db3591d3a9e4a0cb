#pragma once
// What the image kernels (tone mapping, post-processing, white point) share: the pixels a
// block covers, film texels, the imager block and the linear colour of a film pixel.

#include "contract/DeviceMemory.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/kernels/KernelFormats.h"

#include <algorithm>
#include <cstring>
#include <array>

namespace cudaStandIn {
namespace imageKernels {

using Rgb = std::array<float, 3>;

constexpr unsigned memoryArgument = sizeof(DeviceMemory);
constexpr unsigned pitchedArgument = sizeof(PitchedDeviceMemory);

// The pixel rectangle of one block of a (tileWidth x tileHeight) launch whose first block
// starts at (originX, originY); inclusive bounds, clipped to (limitX, limitY) inclusive. False
// when the block covers nothing.
struct BlockPixels
{
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

inline bool blockPixels(const BlockContext& block, std::uint32_t originX, std::uint32_t originY, std::uint32_t limitX,
                        std::uint32_t limitY, BlockPixels& pixels)
{
    pixels.x0 = originX + block.blockIdx.x * block.blockDim.x;
    pixels.y0 = originY + block.blockIdx.y * block.blockDim.y;
    if (pixels.x0 > limitX || pixels.y0 > limitY)
        return false;
    pixels.x1 = std::min(limitX, pixels.x0 + block.blockDim.x - 1);
    pixels.y1 = std::min(limitY, pixels.y0 + block.blockDim.y - 1);
    return true;
}

// The texels of a float film texture, read straight from its memory when a point-sampled read
// at a texel's centre is that element as it is (the films' own binding: unnormalised
// coordinates, point filtering, inside the texture), else through the driver's sampling. Worked
// out once for a texture, so that each read only checks its bounds.
class FilmTexels
{
public:
    FilmTexels(const TextureView& texture, unsigned channels) : texture(&texture), channels(channels)
    {
        const bool twoDimensional =
            texture.kind == TextureView::Kind::Pitched2D || texture.kind == TextureView::Kind::Array2D;
        if (twoDimensional && texture.format == CU_AD_FORMAT_FLOAT && texture.channels == channels &&
            texture.filterMode == CU_TR_FILTER_MODE_POINT && !texture.normalisedCoordinates)
            data = texture.data;
    }

    // Null when the read needs the driver's sampling.
    const unsigned char* element(std::uint32_t x, std::uint32_t y) const
    {
        if (data == nullptr || x >= texture->width || y >= texture->height)
            return nullptr;
        return data + std::size_t{y} * texture->pitch + std::size_t{x} * channels * sizeof(float);
    }

    // Starts loading the texels x0 to x1 of row y that are read straight from memory.
    void prefetch(std::uint32_t x0, std::uint32_t x1, std::uint32_t y) const
    {
        const unsigned char* first = element(x0, y);
        const unsigned char* last = element(std::uint32_t(std::min<std::size_t>(x1, texture->width - 1)), y);
        if (first == nullptr || last == nullptr)
            return;
        constexpr std::uintptr_t line = 64;
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(last) + channels * sizeof(float);
        for (std::uintptr_t at = reinterpret_cast<std::uintptr_t>(first) & ~(line - 1); at < end; at += line)
            __builtin_prefetch(reinterpret_cast<const void*>(at));
    }

    // A texel as a point-sampled, border-addressed 2D read.
    kernelFormats::FilmPixel pixel(std::uint32_t x, std::uint32_t y) const
    {
        if (const unsigned char* at = element(x, y))
        {
            float values[4];
            std::memcpy(values, at, sizeof values);
            return {values[0], values[1], values[2], values[3]};
        }
        const Texel texel = sample2D(*texture, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        return {texel.f[0], texel.f[1], texel.f[2], texel.f[3]};
    }

    // The first channel of a texel.
    float value(std::uint32_t x, std::uint32_t y) const
    {
        if (const unsigned char* at = element(x, y))
        {
            float v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
        return sample2D(*texture, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f).f[0];
    }

    // True when both read the same texels straight from the same memory.
    bool sameTexelsAs(const FilmTexels& other) const
    {
        return data != nullptr && data == other.data && channels == other.channels &&
               texture->pitch == other.texture->pitch && texture->width == other.texture->width &&
               texture->height == other.texture->height;
    }

private:
    const TextureView* texture;
    unsigned channels;
    const unsigned char* data = nullptr;
};

inline kernelFormats::FilmPixel filmTexel(const TextureView& texture, std::uint32_t x, std::uint32_t y)
{
    return FilmTexels(texture, 4).pixel(x, y);
}

inline float alphaTexel(const TextureView& texture, std::uint32_t x, std::uint32_t y)
{
    return FilmTexels(texture, 1).value(x, y);
}

// The module's copy of the imager block (all zero when the module lacks it).
inline const unsigned char* imagerBlock(const BlockContext& block)
{
    static const unsigned char none[sizeof(ImagerBlock)] = {};
    std::size_t bytes = 0;
    const unsigned char* data = block.global(kernelGlobal::imagerParams, &bytes);
    return data != nullptr && bytes >= sizeof(ImagerBlock) ? data : none;
}

// Linear RGB of a film pixel given its weight sum: the imager's matrix applied to the mean XYZ.
inline Rgb linearRgb(const kernelFormats::ColourMatrix& matrix, const kernelFormats::FilmPixel& pixel, float weightSum)
{
    float xyz[3];
    kernelFormats::resolvePixel(pixel, weightSum, xyz);
    Rgb rgb;
    matrix.apply(xyz, rgb.data());
    return rgb;
}

inline Rgb linearRgb(const unsigned char* imager, const kernelFormats::FilmPixel& pixel, float weightSum)
{
    return linearRgb(kernelFormats::ColourMatrix(imager), pixel, weightSum);
}

// White balance and exposure, the scale every displayed and glowing colour gets.
inline Rgb exposureScale(const unsigned char* imager)
{
    const ImagerBlock block = imagerBlockFrom(imager);
    Rgb scale;
    for (int c = 0; c < 3; ++c)
        scale[c] = block.exposure * block.whiteBalance[c];
    return scale;
}

// A post-processing buffer: its halves, or none when the record is empty.
struct HalfBuffer
{
    kernelFormats::Half* data = nullptr;
    std::uint64_t count = 0;
    bool holds(std::uint64_t index) const { return data != nullptr && index < count; }
};

inline HalfBuffer halfBuffer(const BlockContext& block, const DeviceMemory& memory)
{
    HalfBuffer buffer;
    const std::uint64_t count = memory.size / sizeof(kernelFormats::Half);
    if (memory.empty() || count == 0)
        return buffer;
    buffer.data = block.deviceArray<kernelFormats::Half>(memory.ptr, count);
    buffer.count = buffer.data != nullptr ? count : 0;
    return buffer;
}

} // namespace imageKernels
} // namespace cudaStandIn
