// Post-processing of one tile, one colour channel at a time: the channel is converted into a
// half buffer, cleared of hot pixels, spread by three-tap filters whose taps move apart as the
// radius doubles (bloom: horizontal then vertical; glare: along a slanted direction) and added,
// weighted, into the glow that the camera tone mapping adds to the image. Every filter reads
// one buffer and writes another, so blocks never see each other's writes; taps outside the
// tile are left out and the remaining weights renormalised, so a uniform tile stays uniform.
#include "cuda/standin/kernels/ImageKernelSupport.h"

#include <cmath>
#include <limits>

namespace cudaStandIn {

namespace {

using namespace kernelFormats;
using namespace imageKernels;

constexpr unsigned u32 = 4;
constexpr float largestHalf = 65504.0f;

// The tile of a post-processing launch: inclusive bounds and the film width that sets the rows.
struct Tile
{
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::uint32_t filmWidth = 0;
    bool contains(long long x, long long y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    std::uint64_t index(long long x, long long y) const
    {
        return postProcessingIndex(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), filmWidth);
    }
};

// Reads the tile from the launch arguments starting at index first (x0, y0, x1, y1, width).
Tile tileArguments(void* const* arguments, int first)
{
    Tile tile;
    tile.x0 = argument<std::uint32_t>(arguments, first);
    tile.y0 = argument<std::uint32_t>(arguments, first + 1);
    tile.x1 = argument<std::uint32_t>(arguments, first + 2);
    tile.y1 = argument<std::uint32_t>(arguments, first + 3);
    tile.filmWidth = argument<std::uint32_t>(arguments, first + 4);
    return tile;
}

// Calls function(y, x0, x1) for each row segment of the tile that the block covers.
template <typename RowFunction>
void forBlockRows(const BlockContext& block, const Tile& tile, RowFunction function)
{
    BlockPixels pixels;
    if (tile.x1 < tile.x0 || tile.y1 < tile.y0 || !blockPixels(block, tile.x0, tile.y0, tile.x1, tile.y1, pixels))
        return;
    for (std::uint32_t y = pixels.y0; y <= pixels.y1; ++y)
        function(y, pixels.x0, pixels.x1);
}

template <typename PixelFunction>
void forBlockPixels(const BlockContext& block, const Tile& tile, PixelFunction function)
{
    forBlockRows(block, tile, [&](std::uint32_t y, std::uint32_t x0, std::uint32_t x1) {
        for (std::uint32_t x = x0; x <= x1; ++x)
            function(x, y);
    });
}

float readHalf(const HalfBuffer& buffer, std::uint64_t index)
{
    return buffer.holds(index) ? static_cast<float>(buffer.data[index]) : 0.0f;
}

void writeHalf(HalfBuffer& buffer, std::uint64_t index, float value)
{
    if (buffer.holds(index))
        buffer.data[index] = Half(std::clamp(value, -largestHalf, largestHalf));
}

// The pixels [x0, x1] of row y of pitched film memory (float4 or float), or null.
template <typename T>
const T* filmRow(const BlockContext& block, const PitchedDeviceMemory& memory, std::uint64_t rowBytes, std::uint32_t y,
                 std::uint32_t x0, std::uint32_t x1)
{
    if (memory.empty())
        return nullptr;
    return block.deviceArray<T>(memory.ptr + std::uint64_t{y} * rowBytes + std::uint64_t{x0} * sizeof(T), x1 - x0 + 1);
}

// "do_postprocconvert": channel c of the displayed linear colour (white balance and exposure
// applied); with an environment input, the environment shows through where the beauty pass
// left it out (keep environment off), by the missing coverage.
void convertChannel(BlockContext& block, void* const* arguments)
{
    const auto film = argument<PitchedDeviceMemory>(arguments, 0);
    const auto environment = argument<PitchedDeviceMemory>(arguments, 1);
    const auto alpha = argument<PitchedDeviceMemory>(arguments, 2);
    const Tile tile = tileArguments(arguments, 3);
    const auto pitchElements = argument<std::uint32_t>(arguments, 8);
    const auto channel = std::min<std::uint32_t>(argument<std::uint32_t>(arguments, 9), 2);
    HalfBuffer output = halfBuffer(block, argument<DeviceMemory>(arguments, 10));
    const unsigned char* imager = imagerBlock(block);
    const float scale = exposureScale(imager)[channel];
    const bool addEnvironment = !environment.empty() && !alpha.empty() &&
                                imagerBlockFrom(imager).keepEnvironment == 0;
    const std::uint64_t filmRowBytes = std::uint64_t{pitchElements} * sizeof(FilmPixel);
    forBlockRows(block, tile, [&](std::uint32_t y, std::uint32_t x0, std::uint32_t x1) {
        const FilmPixel* pixels = filmRow<FilmPixel>(block, film, filmRowBytes, y, x0, x1);
        if (pixels == nullptr)
            return;
        const FilmPixel* background =
            addEnvironment ? filmRow<FilmPixel>(block, environment, environment.pitch, y, x0, x1) : nullptr;
        const float* coverage = addEnvironment ? filmRow<float>(block, alpha, alpha.pitch, y, x0, x1) : nullptr;
        for (std::uint32_t x = x0; x <= x1; ++x)
        {
            const FilmPixel& pixel = pixels[x - x0];
            float value = linearRgb(imager, pixel, pixel.w)[channel];
            if (background != nullptr && coverage != nullptr)
                value += linearRgb(imager, background[x - x0], pixel.w)[channel] *
                         (1.0f - resolveAlpha(coverage[x - x0], pixel.w));
            writeHalf(output, tile.index(x, y), std::max(0.0f, value * scale));
        }
    });
}

// "do_postprochotpixel": a pixel brighter than (1 + threshold) times the mean of its neighbours
// in the tile takes that mean; the threshold is +infinity when the removal is off.
void removeHotPixels(BlockContext& block, void* const* arguments)
{
    const HalfBuffer input = halfBuffer(block, argument<DeviceMemory>(arguments, 0));
    const Tile tile = tileArguments(arguments, 1);
    HalfBuffer output = halfBuffer(block, argument<DeviceMemory>(arguments, 6));
    const float threshold = imagerBlockFrom(imagerBlock(block)).hotPixelThreshold;
    forBlockPixels(block, tile, [&](std::uint32_t x, std::uint32_t y) {
        const float value = readHalf(input, tile.index(x, y));
        float sum = 0;
        int count = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const long long nx = static_cast<long long>(x) + dx, ny = static_cast<long long>(y) + dy;
                if ((dx != 0 || dy != 0) && tile.contains(nx, ny))
                {
                    sum += readHalf(input, tile.index(nx, ny));
                    ++count;
                }
            }
        const float mean = count > 0 ? sum / static_cast<float>(count) : value;
        const bool hot = std::isfinite(threshold) && value > 0.0f && value > (1.0f + threshold) * mean;
        writeHalf(output, tile.index(x, y), hot ? mean : value);
    });
}

// Weights 1, 2, 1 at offsets -step, 0, +step, renormalised over the taps inside the tile.
void threeTapFilter(BlockContext& block, void* const* arguments, const Tile& tile, int outputArgument,
                    long long stepX, long long stepY)
{
    const HalfBuffer input = halfBuffer(block, argument<DeviceMemory>(arguments, 0));
    HalfBuffer output = halfBuffer(block, argument<DeviceMemory>(arguments, outputArgument));
    forBlockPixels(block, tile, [&](std::uint32_t x, std::uint32_t y) {
        float sum = 2.0f * readHalf(input, tile.index(x, y));
        float weight = 2.0f;
        for (int side : {-1, 1})
        {
            const long long tx = x + side * stepX, ty = y + side * stepY;
            if (tile.contains(tx, ty))
            {
                sum += readHalf(input, tile.index(tx, ty));
                weight += 1.0f;
            }
        }
        writeHalf(output, tile.index(x, y), sum / weight);
    });
}

long long radiusArgument(void* const* arguments, int index)
{
    return static_cast<long long>(argument<std::uint32_t>(arguments, index));
}

// The other axis' offset of a slanted tap: slope * r, rounded; a non-finite slope moves nothing.
long long slantedOffset(float slope, long long radius)
{
    const double offset = std::round(static_cast<double>(slope) * static_cast<double>(radius));
    return std::isfinite(offset) && std::fabs(offset) < 1e9 ? static_cast<long long>(offset) : 0;
}

void blurAlongX(BlockContext& block, void* const* arguments)
{
    threeTapFilter(block, arguments, tileArguments(arguments, 1), 7, radiusArgument(arguments, 6), 0);
}

void blurAlongY(BlockContext& block, void* const* arguments)
{
    threeTapFilter(block, arguments, tileArguments(arguments, 1), 7, 0, radiusArgument(arguments, 6));
}

// Mostly vertical directions: r rows away, slope * r columns aside.
void glareSteep(BlockContext& block, void* const* arguments)
{
    const long long radius = radiusArgument(arguments, 7);
    threeTapFilter(block, arguments, tileArguments(arguments, 1), 8,
                   slantedOffset(argument<float>(arguments, 6), radius), radius);
}

// Mostly horizontal directions: r columns away, slope * r rows aside.
void glareFlat(BlockContext& block, void* const* arguments)
{
    const long long radius = radiusArgument(arguments, 7);
    threeTapFilter(block, arguments, tileArguments(arguments, 1), 8, radius,
                   slantedOffset(argument<float>(arguments, 6), radius));
}

// "do_postprocadd": glow channel c += weight * input.
void addToGlow(BlockContext& block, void* const* arguments)
{
    const HalfBuffer input = halfBuffer(block, argument<DeviceMemory>(arguments, 0));
    const Tile tile = tileArguments(arguments, 1);
    const auto weight = argument<float>(arguments, 6);
    const auto channel = std::min<std::uint32_t>(argument<std::uint32_t>(arguments, 7), 2);
    HalfBuffer glow = halfBuffer(block, argument<DeviceMemory>(arguments, 8));
    forBlockPixels(block, tile, [&](std::uint32_t x, std::uint32_t y) {
        const std::uint64_t target = postProcessingSumIndex(x, y, tile.filmWidth, channel);
        writeHalf(glow, target, readHalf(glow, target) + weight * readHalf(input, tile.index(x, y)));
    });
}

constexpr unsigned memory = memoryArgument;
constexpr unsigned pitched = pitchedArgument;

[[maybe_unused]] const bool registered =
    registerKernel({"do_postprocconvert",
                    {pitched, pitched, pitched, u32, u32, u32, u32, u32, u32, u32, memory},
                    {0, 0, 0},
                    0,
                    convertChannel}) &&
    registerKernel({"do_postprochotpixel", {memory, u32, u32, u32, u32, u32, memory}, {0, 0, 0}, 0, removeHotPixels}) &&
    registerKernel({"do_postprocblurx", {memory, u32, u32, u32, u32, u32, u32, memory}, {0, 0, 0}, 0, blurAlongX}) &&
    registerKernel({"do_postprocblury", {memory, u32, u32, u32, u32, u32, u32, memory}, {0, 0, 0}, 0, blurAlongY}) &&
    registerKernel(
        {"do_postprocglarex", {memory, u32, u32, u32, u32, u32, u32, u32, memory}, {0, 0, 0}, 0, glareSteep}) &&
    registerKernel(
        {"do_postprocglarey", {memory, u32, u32, u32, u32, u32, u32, u32, memory}, {0, 0, 0}, 0, glareFlat}) &&
    registerKernel({"do_postprocadd", {memory, u32, u32, u32, u32, u32, u32, u32, memory}, {0, 0, 0}, 0, addToGlow});

} // namespace

} // namespace cudaStandIn
