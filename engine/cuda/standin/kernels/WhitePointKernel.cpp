// The white point pick: the colour of the picked pixel that the white balance should make
// white. It averages the 3 x 3 pixels around the pick (inside the film) in linear RGB before
// white balance and exposure, glow included, and scales the result so that its largest channel
// is 1; where the film holds nothing, or the pick misses the film, the answer is white.
#include "cuda/standin/kernels/ImageKernelSupport.h"

namespace cudaStandIn {

namespace {

using namespace kernelFormats;
using namespace imageKernels;

// The glow is stored with white balance and exposure applied: take them off again.
void addGlow(const unsigned char* imager, const HalfBuffer& glow, std::uint64_t index, Rgb& rgb)
{
    if (!glow.holds(index + 2))
        return;
    const Rgb scale = exposureScale(imager);
    for (int c = 0; c < 3; ++c)
        if (scale[c] > 0.0f)
            rgb[c] += static_cast<float>(glow.data[index + c]) / scale[c];
}

void pickWhitePoint(BlockContext& block, void* const* arguments)
{
    float* result = block.deviceArray<float>(argument<DeviceMemory>(arguments, 0).ptr, 3);
    if (result == nullptr)
        return;
    const auto x = argument<std::int32_t>(arguments, 1);
    const auto y = argument<std::int32_t>(arguments, 2);
    const HalfBuffer glow = halfBuffer(block, argument<DeviceMemory>(arguments, 3));
    const auto filmWidth = static_cast<long long>(argument<std::uint32_t>(arguments, 6));
    const auto filmHeight = static_cast<long long>(argument<std::uint32_t>(arguments, 7));
    const unsigned char* imager = imagerBlock(block);
    const TextureView& film = block.texture(filmTexture);

    Rgb sum = {0, 0, 0};
    int count = 0;
    const bool insideFilm = x >= 0 && y >= 0 && x < filmWidth && y < filmHeight;
    for (long long py = y - 1; insideFilm && py <= y + 1; ++py)
        for (long long px = x - 1; px <= x + 1; ++px)
        {
            if (px < 0 || py < 0 || px >= filmWidth || py >= filmHeight)
                continue;
            const auto ux = static_cast<std::uint32_t>(px), uy = static_cast<std::uint32_t>(py);
            const FilmPixel pixel = filmTexel(film, ux, uy);
            if (!(pixel.w > 0))
                continue;
            Rgb rgb = linearRgb(imager, pixel, pixel.w);
            addGlow(imager, glow, postProcessingSumIndex(ux, uy, static_cast<std::uint32_t>(filmWidth), 0), rgb);
            for (int c = 0; c < 3; ++c)
                sum[c] += std::max(0.0f, rgb[c]);
            ++count;
        }
    const float brightest = std::max({sum[0], sum[1], sum[2]});
    for (int c = 0; c < 3; ++c)
        result[c] = count > 0 && brightest > 0.0f ? sum[c] / brightest : 1.0f;
}

[[maybe_unused]] const bool registered = registerKernel(
    {"do_pick_white_point", {memoryArgument, 4, 4, memoryArgument, 4, 4, 4, 4}, {0, 0, 0}, 0, pickWhitePoint});

} // namespace

} // namespace cudaStandIn
