// The image kernels as the kernel set launches them: a known XYZ film tone-mapped into
// destination images (matrix RGB with neutral settings; gamma 2.2, response 99 and alpha as
// the block says), the post-processing glow showing around a bright spot, and the white point
// of a uniform film. Expected values are computed here from the colour system's matrix and the
// response preset's samples.
#include "cuda/CudaKernelSet.h"
#include "cuda/KernelSetTestSupport.h"
#include "cuda/standin/kernels/ImageKernelTestSupport.h"
#include "image/BlendableImage.h"
#include "render/ColourSystem.h"

#include <cmath>
#include <functional>

namespace imageKernelsTest {

using kernelFormats::FilmPixel;
using Xyz = std::array<float, 3>;
using imageKernelTest::matrixTimes;

// Smaller than the 64 by 48 arrays that fillFilm uploads, so code that confuses the film width
// with the row stride reads wrong pixels.
constexpr std::uint32_t filmWidth = 60, filmHeight = 40;

// X follows the column, Y the row and Z both, so swapped axes or channels change the colour. The
// values stay moderate: pixel (59, 39) has about 0.61, 0.635 and 0.642.
Xyz xyzAt(std::uint32_t x, std::uint32_t y)
{
    return {0.02f + 0.01f * x, 0.05f + 0.015f * y, 0.25f + 0.004f * (x + y)};
}

// Cycles through 0.5, 1, 1.5, 2 and 2.5, for example 1.5 at (2, 1). It is never zero, so dividing
// by it is defined, and a tone-mapper that forgets the division fails at most pixels.
float weightAt(std::uint32_t x, std::uint32_t y)
{
    return 0.5f + 0.5f * ((3 * x + y) % 5);
}

// The four left columns are fully transparent to exercise zero alpha. Elsewhere the coverage runs
// from 0.05 to 1 in steps of 0.05, for example 0.25 at (4, 0).
float coverageAt(std::uint32_t x, std::uint32_t y)
{
    return x < 4 ? 0.0f : 0.05f * ((x + 2 * y) % 20) + 0.05f;
}

// Adds an alpha film, an output buffer and lists of device resources to the base fixture. A test
// fills the films, prepares an imager block, and passes both to the kernel set through a request.
class ImageKernelsTest : public kernelSetTest::KernelSetFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines after it use its kernel set and bound
        // device.
        KernelSetFixture::SetUp();
        ASSERT_TRUE(set->bind());
        alpha = std::make_unique<RenderPassBuffers>(bound->device, 4);
        alpha->setSize(64, 48);
        ASSERT_TRUE(alpha->addPass(RENDER_PASS_BEAUTY));
        output = bound->device.allocPitchedMemory(4, kernelFormats::roundUp(filmWidth, 32), 48);
        ASSERT_FALSE(output.empty());
    }

    void TearDown() override
    {
        // Textures are unbound before the other buffers are freed, and the base tear-down comes
        // last because the calls here still need its device.
        for (auto& binding : responseBindings)
            bound->device.unbindTexture(*binding, true);
        responseBindings.clear();
        for (DeviceMemory& memory : memories)
            bound->device.freeMemory(memory);
        bound->device.freePitchedMemory(output);
        alpha.reset();
        KernelSetFixture::TearDown();
    }

    PitchedDeviceMemory beauty() const { return film->buffer(RENDER_PASS_BEAUTY); }

    // Film pixel (x, y) holds weight * XYZ * coverage, the alpha film weight * coverage.
    void fillFilm(const std::function<Xyz(std::uint32_t, std::uint32_t)>& xyz, bool withCoverage)
    {
        std::vector<FilmPixel> pixels(64 * 48);
        std::vector<float> coverage(64 * 48);
        for (std::uint32_t y = 0; y < filmHeight; ++y)
            for (std::uint32_t x = 0; x < filmWidth; ++x)
            {
                const float w = weightAt(x, y), a = withCoverage ? coverageAt(x, y) : 1.0f;
                const Xyz v = xyz(x, y);
                // The fourth component is the weight without coverage. At (4, 0) the weight is 1.5
                // and the coverage 0.25, so X is stored as 1.5 * 0.25 * 0.06 = 0.0225 and the
                // alpha film gets 0.375; dividing by the weight gives 0.015 and 0.25.
                pixels[y * 64 + x] = {w * a * v[0], w * a * v[1], w * a * v[2], w};
                coverage[y * 64 + x] = w * a;
            }
        ASSERT_TRUE(bound->device.copyPitchedMemory(pixels.data(), 64 * 16, beauty(), true));
        ASSERT_TRUE(bound->device.copyPitchedMemory(coverage.data(), 64 * 4, alpha->buffer(RENDER_PASS_BEAUTY), true));
    }

    // Builds the block from fresh parameters on each call, so nothing carries over from an earlier
    // one. A changed response curve is bound before the block is made, so its textures are in
    // place when a kernel is launched with that block.
    ImagerParams::Block prepare(const ImagerSettingsFields& fields, bool hdr, bool alphaChannel)
    {
        ImagerSettingsData settings;
        settings.setPayload(fields);
        ImagerParams params;
        params.update(settings, false, 0);
        KernelSettingsData kernel;
        kernel.alphaChannel = alphaChannel;
        if (params.responseCurveChanged())
            bindResponse(params);
        return params.prepare(0, hdr, true, kernel);
    }

    // The render device uploads the curves as data textures 22 to 24.
    void bindResponse(ImagerParams& params)
    {
        const float* curves[3];
        std::uint64_t length = 0;
        params.takeResponseCurve(curves[0], curves[1], curves[2], length);
        // A length of 0 skips the loop: no texture is bound and the curve pointers are not read.
        for (int c = 0; c < 3 && length > 0; ++c)
        {
            // Held by pointer so that the binding keeps its address while the vector grows; the
            // tear-down later unbinds the same object.
            responseBindings.push_back(std::make_unique<TextureBinding>(dataTextures[22 + c]));
            TextureBinding& binding = *responseBindings.back();
            DeviceMemory memory;
            ASSERT_TRUE(bound->device.uploadMemory(memory, curves[c], length * 4));
            ASSERT_TRUE(bound->device.initTexture(binding));
            ASSERT_TRUE(bound->device.bindTextureToMemory(binding, memory, 1));
        }
    }

    CudaKernelSet::TonemapRequest request(const ImagerParams::Block& imager, bool withAlpha)
    {
        CudaKernelSet::TonemapRequest r;
        // Only the address is stored, so the caller's block must stay alive until the launch is
        // done.
        r.imager = &imager;
        // One buffer serves as both colour and weights, since fillFilm puts the weight in the
        // fourth component of each film pixel.
        r.film = r.weights = beauty();
        if (withAlpha)
            r.alphaFilm = alpha->buffer(RENDER_PASS_BEAUTY);
        r.output = output;
        r.outputWidth = filmWidth;
        r.outputHeight = filmHeight;
        return r;
    }

    // Channel c of pixel (x, y) of a destination image, as a float (bytes as 0 to 255).
    static float channel(const BlendableImage& image, std::uint32_t x, std::uint32_t y, int c)
    {
        // Rows are found by the image's pitch, not its width. Within a row a pixel takes 16 bytes
        // as four floats in an HDR image and 4 bytes otherwise.
        const unsigned char* row = image.pixels() + std::size_t{y} * image.pitch();
        if (image.type() == HDR_RGBA)
        {
            float value;
            std::memcpy(&value, row + x * 16 + c * 4, 4);
            return value;
        }
        return row[x * 4 + c];
    }

    // Returns a cleared buffer and remembers it for the tear-down, so tests must not free it
    // themselves.
    DeviceMemory memory(std::uint64_t bytes)
    {
        memories.push_back(bound->device.allocMemory(bytes));
        bound->device.clearMemory(memories.back());
        return memories.back();
    }

    std::unique_ptr<RenderPassBuffers> alpha;
    PitchedDeviceMemory output;
    std::vector<DeviceMemory> memories;
    std::vector<std::unique_ptr<TextureBinding>> responseBindings;
};

TEST_F(ImageKernelsTest, AKnownXyzFilmTonemapsToTheMatrixRgb)
{
    // Coverage is 1 everywhere but the weights still vary, so the colours match only if the weight
    // is divided out.
    fillFilm(xyzAt, false);
    for (bool hdr : {false, true})
    {
        const ImagerParams::Block imager = prepare(imageKernelTest::neutralImager(), hdr, false);
        BlendableImage destination;
        ASSERT_TRUE(set->launchTonemap(request(imager, false), destination));
        ASSERT_EQ(destination.type(), hdr ? HDR_RGBA : LDR_RGBA);
        for (std::uint32_t y = 0; y < filmHeight; ++y)
            for (std::uint32_t x = 0; x < filmWidth; ++x)
            {
                const auto rgb = matrixTimes(xyzAt(x, y));
                for (int c = 0; c < 3; ++c)
                {
                    // The matrix can give negative channels, which are cut to 0 in both formats.
                    // Only the byte image is also limited to 1 and rounded: 0.5 gives 127.5 and so
                    // 128, while the HDR image keeps values above 1.
                    const float expected = std::max(0.0f, rgb[c]);
                    if (hdr)
                        ASSERT_NEAR(channel(destination, x, y, c), expected, 1e-5f) << x << "," << y << " " << c;
                    else
                        ASSERT_EQ(channel(destination, x, y, c), std::round(std::min(1.0f, expected) * 255.0f))
                            << x << "," << y << " " << c;
                }
            }
    }
}

TEST_F(ImageKernelsTest, GammaResponseAndAlphaAreAppliedAsTheBlockSays)
{
    // The film colour is multiplied by coverage here. The expected values below start from the
    // colour without it, so the curves must see the colour with coverage divided out.
    fillFilm(xyzAt, true);
    ImagerSettingsFields settings = imageKernelTest::neutralImager();
    settings.gamma = 2.2f;
    settings.response = 99;
    settings.premultipliedAlpha = 1;
    const ImagerParams::Block imager = prepare(settings, true, true);
    BlendableImage destination;
    ASSERT_TRUE(set->launchTonemap(request(imager, true), destination));
    const CameraResponsePreset* preset = cameraResponsePreset(99);
    ASSERT_NE(preset, nullptr);
    const float* curves[3] = {preset->red, preset->green, preset->blue};
    for (std::uint32_t y = 0; y < filmHeight; ++y)
        for (std::uint32_t x = 0; x < filmWidth; ++x)
        {
            const float a = coverageAt(x, y);
            ASSERT_NEAR(channel(destination, x, y, 3), a, 1e-6f);
            const auto rgb = matrixTimes(xyzAt(x, y));
            for (int c = 0; c < 3; ++c)
            {
                // Response sample k answers the input k / 1023, linear in between.
                const float position = std::clamp(rgb[c], 0.0f, 1.0f) * 1023.0f;
                // Capped at 1022 so that k + 1 stays within the 1024 samples. An input of 1 gives
                // position 1023, k = 1022 and a fraction of 1, which is exactly the last sample;
                // 0.5 lies halfway between samples 511 and 512.
                const int k = std::min(1022, static_cast<int>(position));
                const float response = curves[c][k] + (curves[c][k + 1] - curves[c][k]) * (position - k);
                // The order matters: response curve first, then gamma, then the multiplication by
                // alpha. A pixel without coverage must come out black.
                const float expected = a > 0 ? std::pow(response, 1.0f / 2.2f) * a : 0.0f;
                ASSERT_NEAR(channel(destination, x, y, c), expected, 2e-5f) << x << "," << y << " " << c;
            }
        }
}

TEST_F(ImageKernelsTest, PostProcessedGlowShowsAroundABrightSpot)
{
    // A single lit pixel on a black film: light found at any other pixel can only come from the
    // post-processing.
    fillFilm([](std::uint32_t x, std::uint32_t y) { return x == 30 && y == 20 ? Xyz{40, 40, 40} : Xyz{0, 0, 0}; },
             false);
    const ImagerParams::Block imager = prepare(imageKernelTest::neutralImager(), true, false);
    // 6144 bytes; the three work buffers take 6144, 6144 and 18432 bytes.
    const std::uint64_t d = 2ull * 64 * 48;
    CudaKernelSet::PostProcessRequest post;
    post.imager = &imager;
    post.settings.enabled = 1;
    post.settings.bloomPower = 0.05f;
    post.settings.glarePower = 0.05f;
    post.settings.glareRayAmount = 2;
    post.filmWidth = filmWidth;
    post.filmHeight = filmHeight;
    post.film = beauty();
    post.work = {memory(d), memory(d), memory(3 * d)};
    ASSERT_TRUE(set->postProcess(post));

    // Both images come from the same film and imager block and differ only in the post-processing
    // buffer. postProcess has to run first because the second launch reads the third work buffer
    // that it was given.
    BlendableImage plain, glowing;
    ASSERT_TRUE(set->launchTonemap(request(imager, false), plain));
    CudaKernelSet::TonemapRequest withGlow = request(imager, false);
    withGlow.postProcessing = post.work[2];
    ASSERT_TRUE(set->launchTonemap(withGlow, glowing));
    // Three pixels to the right of the spot, where the film itself is black; (30, 24) below checks
    // the vertical direction in the same way.
    EXPECT_EQ(channel(plain, 33, 20, 1), 0.0f);
    EXPECT_GT(channel(glowing, 33, 20, 1), 0.0f) << "bloom and the horizontal glare ray";
    EXPECT_GT(channel(glowing, 30, 24, 1), 0.0f) << "bloom and the vertical glare ray";
    EXPECT_GT(channel(glowing, 30, 20, 1), channel(plain, 30, 20, 1));
    // Columns 27 and 33 are both three pixels from the spot, so their glow may differ by no more
    // than one percent.
    EXPECT_NEAR(channel(glowing, 27, 20, 1), channel(glowing, 33, 20, 1), 0.01f * channel(glowing, 33, 20, 1))
        << "symmetric";
}

TEST_F(ImageKernelsTest, WhitePointOfAUniformFilmIsItsColour)
{
    const std::array<float, 3> rgb = {0.3f, 0.6f, 0.15f};
    const ColourSystem system(6);
    // XYZ = matrix^-1 * rgb, the inverse by cofactors.
    const auto& m = system.matrix;
    // The matrix is stored row by row and turns XYZ into RGB. Inverting it gives the film colour
    // whose RGB is the chosen one, so the expected result follows from rgb alone.
    const float det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                      m[2] * (m[3] * m[7] - m[4] * m[6]);
    const float inverse[9] = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
                              (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
                              (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                              (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
                              (m[0] * m[4] - m[1] * m[3]) / det};
    const Xyz xyz = {inverse[0] * rgb[0] + inverse[1] * rgb[1] + inverse[2] * rgb[2],
                     inverse[3] * rgb[0] + inverse[4] * rgb[1] + inverse[5] * rgb[2],
                     inverse[6] * rgb[0] + inverse[7] * rgb[1] + inverse[8] * rgb[2]};
    // Every pixel has the same colour but not the same weight, so the picked position does not
    // matter as long as the weight is divided out.
    fillFilm([&](std::uint32_t, std::uint32_t) { return xyz; }, false);
    const ImagerParams::Block imager = prepare(imageKernelTest::neutralImager(), false, false);
    const DeviceMemory result = memory(kernelFormats::whitePointBytes);
    ASSERT_TRUE(set->launchWhitePointPick(result, 12, 7, imager, beauty(), DeviceMemory{}, filmWidth, filmHeight));
    float colour[3];
    ASSERT_TRUE(bound->device.copyMemory(colour, result, false));
    // The result is scaled so that its largest channel is 1: 0.3 / 0.6 = 0.5, 0.6 / 0.6 = 1 and
    // 0.15 / 0.6 = 0.25.
    EXPECT_NEAR(colour[0], 0.5f, 1e-5f);
    EXPECT_NEAR(colour[1], 1.0f, 1e-5f);
    EXPECT_NEAR(colour[2], 0.25f, 1e-5f);
}

} // namespace imageKernelsTest
