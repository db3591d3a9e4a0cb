// The tone-mapping kernels launched slice by slice as the kernel set launches them, with imager
// blocks built by the host's ImagerParams. Expected values are computed here from the stated
// formulas: the colour system's matrix, white balance and exposure, the display steps, the
// response curve sampled at k / 1023, gamma and alpha.
#include "cuda/standin/kernels/ImageKernelTestSupport.h"
#include "cuda/standin/kernels/KernelFormats.h"
#include "render/CameraResponsePresets.h"
#include "render/ColourSystem.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>

namespace tonemapKernelsTest {

using kernelFormats::FilmPixel;
using Rgba = std::array<float, 4>;
using Xyz = std::array<float, 3>;
using imageKernelTest::matrixTimes;

using imageKernelTest::neutralImager;

// A distinct XYZ per pixel, mostly inside the displayable range.
Xyz xyzAt(std::uint32_t x, std::uint32_t y)
{
    // Over the 20 by 12 film X reaches 0.05 + 0.03 * 19 = 0.62, Y reaches 0.59 and Z reaches 0.6.
    // X follows the column and Y the row, so a pixel fetched from the wrong place gives a
    // different colour.
    return {0.05f + 0.03f * x, 0.04f + 0.05f * y, 0.3f + 0.01f * (x + y)};
}

// The 8-bit value expected for a channel. It is clamped before scaling, so negative colours give 0
// and overbright ones 255; 0.5 becomes 127.5 and rounds up to 128.
float byteValue(float v)
{
    return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

// Fixture holding one film, an optional alpha film and the imager block between calls. A test
// calls setFilm and setImager, and setAlpha if it wants coverage, before toneMap, which reads all
// three. They stay in place until replaced, so several launches can share one film.
class TonemapKernelsTest : public imageKernelTest::ImageKernelTest
{
protected:
    std::uint32_t width = 20, height = 12; // neither a whole tile wide nor high

    // The kernels are launched in tiles of 8 by 16 pixels, so films are allocated in whole tiles:
    // 20 by 12 becomes 24 by 16, three tiles across and one down.
    std::uint32_t paddedWidth() const { return kernelFormats::roundUp(width, 8); }
    std::uint32_t paddedHeight() const { return kernelFormats::roundUp(height, 16); }

    // The film: pixel (x, y) holds weight * XYZ with the given weight in w.
    void setFilm(const std::function<Xyz(std::uint32_t, std::uint32_t)>& xyz,
                 const std::function<float(std::uint32_t, std::uint32_t)>& weight)
    {
        // Pixels in the padding keep the vector's initial value; the loops below fill just the
        // picture itself.
        std::vector<FilmPixel> pixels(std::size_t{paddedWidth()} * paddedHeight());
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
            {
                const float w = weight(x, y);
                const Xyz v = xyz(x, y);
                // Rows are paddedWidth() apart here, while the image that toneMap returns has rows
                // of exactly width pixels.
                pixels[y * paddedWidth() + x] = {w * v[0], w * v[1], w * v[2], w};
            }
        film = uploadPitched<FilmPixel>(paddedWidth(), paddedHeight(), pixels);
    }

    // Coverage per pixel, stored as sum(w * alpha) with the film's weights.
    void setAlpha(const std::function<float(std::uint32_t, std::uint32_t)>& coverage,
                  const std::function<float(std::uint32_t, std::uint32_t)>& weight)
    {
        // Same padded layout as the film, so that a pixel has the same coordinates in both.
        std::vector<float> values(std::size_t{paddedWidth()} * paddedHeight());
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                values[y * paddedWidth() + x] = weight(x, y) * coverage(x, y);
        alphaFilm = uploadPitched<float>(paddedWidth(), paddedHeight(), values);
    }

    // Keeps the built block in the fixture: toneMap chooses the kernel and the output format from
    // it, and the bit-exact test reads its values back. Call it again after changing any setting.
    void setImager(const ImagerSettingsFields& fields, std::int32_t flags, bool hdr, bool tone, bool alphaChannel,
                   bool keepEnvironment = false)
    {
        // The qualified name reaches the base class's function, which this one hides.
        block = ImageKernelTest::setImager(fields, flags, hdr, tone, alphaChannel, keepEnvironment);
    }

    // The host's launch sequence: 4 column slices for float output, 1 for 8-bit, each
    // downloaded into its columns. Bytes come back as values of 0 to 255.
    std::vector<Rgba> toneMap(std::int32_t pass = 0, std::int32_t subsample = 1, bool dithering = false,
                              const DeviceMemory& glow = {})
    {
        // The film's fourth component is the weight, so the same memory is bound as colour and as
        // weights.
        EXPECT_TRUE(bindFilm(filmTexture, film) && bindFilm(weightsTexture, film));
        // An alpha film left from an earlier setAlpha still counts. A test that wants opaque
        // output afterwards has to empty alphaFilm first.
        const bool withAlpha = !alphaFilm.empty();
        if (withAlpha)
        {
            EXPECT_TRUE(bindFilm(alphaFilmTexture, alphaFilm));
        }
        const bool floatOutput = block.hdrOutput != 0;
        const bool infoImage = (block.flags & imagerFlags::infoImage) != 0;
        // The buffer is measured in 32-bit words and holds one slice at a time. With 20 pixels it
        // is 32 words wide: enough for a float slice of 8 pixels at 4 words each, and for the 24
        // padded pixels of 8-bit output at one word each.
        const PitchedDeviceMemory output = uploadPitched<std::uint32_t>(kernelFormats::roundUp(width, 32), paddedHeight());
        const std::uint32_t slices = floatOutput ? 4 : 1, bpp = floatOutput ? 16 : 4;
        const std::uint32_t gridX = paddedWidth() / 8, gridY = paddedHeight() / 16;
        std::vector<unsigned char> image(std::size_t{width} * height * bpp);
        for (std::uint32_t k = 0; k < slices; ++k)
        {
            // Slices are cut at whole tiles. With 3 tiles and 4 slices the bounds are 0-0, 0-1,
            // 1-2 and 2-3, so the first slice is empty and is skipped rather than launched with a
            // grid of no width.
            const std::uint32_t gx0 = gridX * k / slices, gx1 = gridX * (k + 1) / slices;
            if (gx1 == gx0)
                continue;
            const std::uint32_t columnOffset = gx0 * 8;
            imageKernelTest::Arguments arguments;
            // Flags are passed as 32-bit integers. The kernel is looked up by name and its
            // arguments are packed by hand, so the compiler can't check the order and types below
            // against the kernel's parameters.
            const std::uint32_t alphaFlag = withAlpha ? 1 : 0;
            if (infoImage)
                arguments.add(output).add(output.pitch).add(paddedWidth()).add(columnOffset).add(subsample).add(alphaFlag);
            else
                arguments.add(pass).add(output).add(output.pitch).add(glow).add(paddedWidth()).add(paddedHeight())
                    .add(width).add(height).add(columnOffset).add(subsample).add(1.0f / static_cast<float>(subsample))
                    .add(std::uint32_t{dithering}).add(alphaFlag);
            EXPECT_TRUE(launch(infoImage ? "do_simpletonemap" : "do_cameratonemap", gx1 - gx0, gridY, 8, 16, arguments));
            // The last slice ends at the picture's edge, not the tile's: from column 16 of a 20
            // pixel film it copies 4 columns instead of 8. Copying the padding too would spill
            // into the start of the next row and, on the last row, past the end of the image.
            const std::uint32_t columns = k + 1 == slices ? width - columnOffset : (gx1 - gx0) * 8;
            // The copy has to come before the next launch, which reuses the same output buffer.
            // The column count is in words, hence 4 a pixel for float output, and the height
            // leaves out the padding rows.
            EXPECT_TRUE(device().copyPitchedMemory(image.data() + columnOffset * bpp, width * bpp, output, false, 0, 0,
                                                   columns * (floatOutput ? 4 : 1), height));
        }
        std::vector<Rgba> pixels(std::size_t{width} * height);
        for (std::size_t i = 0; i < pixels.size(); ++i)
        {
            // Float channels are copied as bytes, keeping their exact bits for the tests that
            // compare with memcmp. 8-bit channels are widened to floats from 0 to 255, which hold
            // them exactly.
            for (int c = 0; c < 4; ++c)
            {
                if (floatOutput)
                    std::memcpy(&pixels[i][c], image.data() + i * 16 + c * 4, 4);
                else
                    pixels[i][c] = image[i * 4 + c];
            }
        }
        return pixels;
    }

    Rgba at(const std::vector<Rgba>& image, std::uint32_t x, std::uint32_t y) { return image[y * width + x]; }

    PitchedDeviceMemory film, alphaFilm;
    ImagerParams::Block block{};
};

// With a weight of 1 the film stores the XYZ itself, for tests that are not about the division by
// the weight.
const auto unitWeight = [](std::uint32_t, std::uint32_t) { return 1.0f; };
// Weights that differ per pixel, so that a missing division shows.
const auto varyingWeight = [](std::uint32_t x, std::uint32_t y) { return 0.5f + 0.25f * ((x + 2 * y) % 7); };

// The colour pass steps of one pixel as plainly as they are stated, every value read from the
// block where it is used and no step skipped: the kernel's shortcuts must give these bits.
Rgba plainCameraPixel(const unsigned char* b, const FilmPixel& film, const float* alphaSum, std::uint32_t x,
                      std::uint32_t y, std::uint32_t width, std::uint32_t height, const CameraResponsePreset& curves)
{
    // Works on the block's raw bytes, the same values the launch was given, so the derived ones
    // such as inverseGamma are not worked out a second time with a different rounding.
    const ImagerBlock imager = imagerBlockFrom(b);
    float xyz[3], rgb[3];
    // The division by the weight and the matrix come from kernelFormats and are not written out
    // here. Tests that start from matrixTimes give those two steps a separate expectation.
    kernelFormats::resolvePixel(film, film.w, xyz);
    kernelFormats::xyzToRgb(b, xyz, rgb);
    // Exposure and white balance are multiplied together first and the product is applied once.
    // Scaling the colour by one and then the other can round differently, which a bit comparison
    // would show.
    for (int c = 0; c < 3; ++c)
        rgb[c] *= imager.exposure * imager.whiteBalance[c];
    const float alpha = alphaSum != nullptr ? kernelFormats::resolveAlpha(*alphaSum, film.w) : 1.0f;
    // The colour is divided by coverage just when there is an alpha channel and the environment is
    // not kept. The same condition guards the multiplication at the end, so a colour is not
    // multiplied by an alpha it was never divided by.
    const bool weighted = alphaSum != nullptr && imager.keepEnvironment == 0;
    // A pixel without coverage becomes black instead of dividing by zero. An alpha that is not a
    // number fails the comparison too and also gives black.
    for (float& c : rgb)
        c = weighted ? (alpha > 0.0f ? c / alpha : 0.0f) : c;
    // Without tone mapping the colour goes straight to the alpha step, so exposure, white balance
    // and coverage still apply and negative values are kept.
    if (imager.applyToneMapping != 0)
    {
        const float halfWidth = 0.5f * static_cast<float>(width), halfHeight = 0.5f * static_cast<float>(height);
        const float dx = static_cast<float>(x) + 0.5f - halfWidth, dy = static_cast<float>(y) + 0.5f - halfHeight;
        // Squared distance of the pixel's centre from the image's centre, as a share of the
        // squared half diagonal. Pixel (0, 0) of 20 by 12 gives (9.5² + 5.5²) / (10² + 6²) = 120.5
        // / 136, about 0.886. The clamp below stops strong vignetting from turning colours
        // negative.
        const float r2 = (dx * dx + dy * dy) / (halfWidth * halfWidth + halfHeight * halfHeight);
        const float vignette = std::max(0.0f, 1.0f - imager.vignetting * r2);
        for (float& c : rgb)
            c *= vignette;
        // Moves each channel towards or away from the luminance. At a saturation of 1 the result
        // equals c on paper, but adding luma back can round to a neighbouring float, so leaving
        // the step out may change bits. With 0 as the first argument of max, negative values,
        // negative zero and not-a-number all come out as plain 0.
        const float luma = 0.2126f * rgb[0] + 0.7152f * rgb[1] + 0.0722f * rgb[2];
        for (float& c : rgb)
            c = std::max(0.0f, luma + (c - luma) * imager.saturation);
        const float compression = imager.highlightCompression;
        // A channel equal to the compression value lands on 1: at 4 the knee is 0.75, and 4 / (1 +
        // 4 * 0.75) = 1. At 1 or below the knee is 0 and dividing by 1 changes nothing. The
        // channels were clipped at 0 above, so the divisor can't fall below 1.
        const float knee = compression > 1.0f ? 1.0f - 1.0f / compression : 0.0f;
        for (float& c : rgb)
            c = c / (1.0f + c * knee);
        // Taken once before the loop, since the channels change inside it. With a strength of 0.5
        // and a brightest channel of 2 the others move half way to it: 0.4 becomes 0.4 + 1.6 * 0.5
        // = 1.2. From 3 upwards the share is held at 1 and the pixel turns an even white.
        const float brightest = std::max({rgb[0], rgb[1], rgb[2]});
        const float toWhite = imager.saturateToWhite;
        if (brightest > 1.0f && toWhite > 0.0f)
            for (float& c : rgb)
                c += (brightest - c) * std::min(1.0f, toWhite * (brightest - 1.0f));
        const float* curve[3] = {curves.red, curves.green, curves.blue};
        for (int c = 0; c < 3 && imager.responsePresent != 0; ++c)
        {
            const float position = std::clamp(rgb[c], 0.0f, 1.0f) * static_cast<float>(curves.sampleCount - 1);
            // The lower sample stops at the last but one, so that the read of below + 1 stays
            // inside the curve. For 1024 samples an input of 1 gives position 1023, below 1022 and
            // t = 1, which picks the last sample exactly; 0.5 gives 511.5, half way between
            // samples 511 and 512.
            const auto below = std::min(static_cast<std::size_t>(position), std::size_t{curves.sampleCount - 2});
            const float t = position - static_cast<float>(below);
            rgb[c] = curve[c][below] * (1.0f - t) + curve[c][below + 1] * t;
        }
        // Zero skips the power, and a value that is not a number fails the comparison and becomes
        // 0 as well.
        for (float& c : rgb)
            c = c > 0.0f ? std::pow(c, imager.inverseGamma) : 0.0f;
    }
    // Comes after gamma, so alpha scales the finished display value and not the linear light.
    if (weighted && imager.premultipliedAlpha != 0)
        for (float& c : rgb)
            c *= alpha;
    return {rgb[0], rgb[1], rgb[2], alpha};
}

TEST_F(TonemapKernelsTest, NeutralSettingsGiveTheMatrixRgbAsFloatsAndBytes)
{
    setFilm(xyzAt, varyingWeight);
    // Float output is compared within a tolerance; for bytes the rounded level has to match
    // exactly.
    for (bool hdr : {true, false})
    {
        setImager(neutralImager(), 0, hdr, true, false);
        const std::vector<Rgba> image = toneMap();
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
            {
                // The expectation starts from the plain XYZ, without the weight. Forgetting to
                // divide by it would show at any pixel whose weight isn't 1.
                const auto rgb = matrixTimes(xyzAt(x, y));
                const Rgba pixel = at(image, x, y);
                for (int c = 0; c < 3; ++c)
                {
                    // The matrix can give negative channels, which the display steps clip at 0;
                    // byteValue clamps for the 8-bit case.
                    if (hdr)
                        EXPECT_NEAR(pixel[c], std::max(0.0f, rgb[c]), 1e-5f) << x << "," << y << " " << c;
                    else
                        EXPECT_EQ(pixel[c], byteValue(rgb[c])) << x << "," << y << " " << c;
                }
                EXPECT_EQ(pixel[3], hdr ? 1.0f : 255.0f) << "no alpha: opaque";
            }
    }
}

TEST_F(TonemapKernelsTest, GammaResponseAndAlphaFollowTheBlock)
{
    // Column 0 has no coverage; elsewhere it runs from 0.1 to 1 in steps of 0.1, for example 1 at
    // (4, 5).
    const auto coverage = [](std::uint32_t x, std::uint32_t y) { return x == 0 ? 0.0f : 0.1f * ((x + y) % 10) + 0.1f; };
    // Without the environment the film holds coverage-weighted colour.
    setFilm([&](std::uint32_t x, std::uint32_t y) {
                Xyz v = xyzAt(x, y);
                for (float& c : v)
                    c *= coverage(x, y);
                return v;
            },
            varyingWeight);
    // Uses the film's weights, so that the weight cancels when the kernel divides both sums by it.
    setAlpha(coverage, varyingWeight);
    // The same preset number goes into settings.response below, so the expectation and the kernel
    // use one curve.
    const CameraResponsePreset* preset = cameraResponsePreset(99);
    ASSERT_NE(preset, nullptr);
    const float* curves[3] = {preset->red, preset->green, preset->blue};
    // Written as a + (b - a) * t, where plainCameraPixel uses a * (1 - t) + b * t. The two may
    // differ in the last bits, which the tolerance of this test allows for.
    auto response = [&](int c, float v) {
        const float position = std::clamp(v, 0.0f, 1.0f) * 1023.0f;
        const int k = std::min(1022, static_cast<int>(position));
        return curves[c][k] + (curves[c][k + 1] - curves[c][k]) * (position - static_cast<float>(k));
    };
    for (bool premultiplied : {false, true})
    {
        ImagerSettingsFields settings = neutralImager();
        settings.gamma = 2.2f;
        settings.response = 99;
        settings.premultipliedAlpha = premultiplied;
        setImager(settings, 0, true, true, true);
        const std::vector<Rgba> image = toneMap();
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
            {
                const float a = coverage(x, y);
                const auto rgb = matrixTimes(xyzAt(x, y)); // the straight colour
                const Rgba pixel = at(image, x, y);
                EXPECT_NEAR(pixel[3], a, 1e-6f);
                for (int c = 0; c < 3; ++c)
                {
                    // The curve comes before gamma and coverage last. Column 0 expects black, so a
                    // division by its zero coverage would show here.
                    float expected = a > 0 ? std::pow(response(c, std::max(0.0f, rgb[c])), 1.0f / 2.2f) : 0.0f;
                    if (premultiplied)
                        expected *= a;
                    EXPECT_NEAR(pixel[c], expected, 2e-5f) << x << "," << y << " " << c << " " << premultiplied;
                }
            }
    }

    // The curves read through the driver's sampling give the same image to the bit.
    ImagerSettingsFields settings = neutralImager();
    settings.gamma = 2.2f;
    settings.response = 99;
    setImager(settings, 0, true, true, true);
    const std::vector<Rgba> plain = toneMap();
    // Film, coverage and settings stay as they were and the block is built again, so this flag is
    // the one difference between the two images.
    curvesNormalised = true;
    setImager(settings, 0, true, true, true);
    const std::vector<Rgba> sampled = toneMap();
    // Stops the test on a size mismatch, since memcmp would otherwise read past the shorter image.
    ASSERT_EQ(plain.size(), sampled.size());
    EXPECT_EQ(std::memcmp(plain.data(), sampled.data(), plain.size() * sizeof(Rgba)), 0);
}

TEST_F(TonemapKernelsTest, EachImagerValueActsAsTheBlockSays)
{
    const Xyz grey = {0.2f, 0.2f, 0.2f};
    const Xyz bright = {0.9f, 1.6f, 0.4f};
    // One setting changed from neutral, the film's uniform colour, the pixel looked at and a
    // function from the matrix RGB to the colour expected there. Negative results are clipped by
    // the test loop, so these functions may return them.
    const struct Case
    {
        const char* name;
        std::function<void(ImagerSettingsFields&)> set;
        Xyz xyz;
        std::uint32_t x, y;
        std::function<std::array<float, 3>(std::array<float, 3>)> expected;
    } cases[] = {
        {"exposure", [](ImagerSettingsFields& s) { s.exposure = 2.5f; }, grey, 3, 4,
         [](std::array<float, 3> c) { return std::array<float, 3>{c[0] * 2.5f, c[1] * 2.5f, c[2] * 2.5f}; }},
        {"white balance", [](ImagerSettingsFields& s) { s.whiteBalance[0] = 0.5f; s.whiteBalance[2] = 2.0f; }, grey, 3, 4,
         [](std::array<float, 3> c) { return std::array<float, 3>{c[0] * 0.5f, c[1], c[2] * 2.0f}; }},
        {"saturation 0 leaves the luminance", [](ImagerSettingsFields& s) { s.saturation = 0; }, bright, 3, 4,
         [](std::array<float, 3> c) {
             // The three weights add up to 1, so a grey keeps its value.
             const float l = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
             return std::array<float, 3>{l, l, l};
         }},
        {"highlight compression", [](ImagerSettingsFields& s) { s.highlightCompression = 10.0f; }, bright, 3, 4,
         [](std::array<float, 3> c) {
             // Clipping at 0 comes first because the saturation step before the knee does it. The
             // 0.9 is 1 - 1 / 10 for a compression of 10.
             for (float& v : c)
                 v = std::max(0.0f, v) / (1.0f + std::max(0.0f, v) * 0.9f);
             return c;
         }},
        {"saturate to white", [](ImagerSettingsFields& s) { s.saturateToWhite = 0.5f; }, bright, 3, 4,
         [](std::array<float, 3> c) {
             const float m = std::max({c[0], c[1], c[2]});
             // Valid just for a colour whose brightest channel is above 1. Below that this t would
             // be negative, while the step leaves such colours as they are.
             const float t = std::min(1.0f, 0.5f * (m - 1.0f));
             for (float& v : c)
                 v = std::max(0.0f, v) + (m - std::max(0.0f, v)) * t;
             return c;
         }},
        {"vignetting darkens the corner", [](ImagerSettingsFields& s) { s.vignetting = 0.5f; }, grey, 0, 0,
         [](std::array<float, 3> c) {
             // Written for pixel (0, 0) of the default 20 by 12 film, whose centre is (10, 6). The
             // factor is 1 - 0.5 * 120.5 / 136, about 0.557; a change to the fixture's size has to
             // be carried over here.
             const float dx = 0.5f - 10.0f, dy = 0.5f - 6.0f;
             const float f = 1.0f - 0.5f * (dx * dx + dy * dy) / (100.0f + 36.0f);
             return std::array<float, 3>{c[0] * f, c[1] * f, c[2] * f};
         }},
    };
    for (const Case& c : cases)
    {
        // The colour is the same in the whole film while the weight varies, so the pixel chosen
        // matters just for vignetting.
        setFilm([&](std::uint32_t, std::uint32_t) { return c.xyz; }, varyingWeight);
        ImagerSettingsFields settings = neutralImager();
        c.set(settings);
        setImager(settings, 0, true, true, false);
        const Rgba pixel = at(toneMap(), c.x, c.y);
        const auto expected = c.expected(matrixTimes(c.xyz));
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixel[channel], std::max(0.0f, expected[channel]), 1e-5f) << c.name << " " << channel;
    }
}

TEST_F(TonemapKernelsTest, SettingsThatChangeNothingGiveTheBitsOfEveryStepWorkedOut)
{
    // Colours up to about 5 (knee, saturation to white, clamps), a negative one, empty pixels.
    const auto xyz = [](std::uint32_t x, std::uint32_t y) {
        // Column 3 holds the negative X, and its result depends on where the clipping happens.
        return Xyz{x == 3 ? -0.2f : 0.05f + 0.25f * x, 0.04f + 0.4f * y, 0.3f + 0.1f * (x + y)};
    };
    // Every ninth diagonal of pixels has no weight, which also makes its stored colour and alpha
    // sum 0.
    const auto weight = [](std::uint32_t x, std::uint32_t y) { return (x + y) % 9 == 4 ? 0.0f : varyingWeight(x, y); };
    const auto coverage = [](std::uint32_t x, std::uint32_t y) { return x == 0 ? 0.0f : 0.1f * ((x + y) % 10) + 0.1f; };
    const auto everyStep = [](ImagerSettingsFields& s) {
        s.exposure = 1.7f;
        s.whiteBalance[0] = 0.8f;
        s.whiteBalance[2] = 1.3f;
        s.gamma = 2.2f;
        s.highlightCompression = 4.0f;
        s.vignetting = 0.6f;
        s.saturation = 0.4f;
        s.saturateToWhite = 0.5f;
        s.response = 99;
    };
    const auto identities = [](ImagerSettingsFields&) {}; // saturation and gamma 1, no knee, vignetting or curve
    // Each case runs at two widths and in both output formats. Settings that change nothing sit
    // beside ones that use each step, so a shortcut taken for the first kind is held to the same
    // bits as the full calculation.
    const struct Case
    {
        const char* name;
        std::function<void(ImagerSettingsFields&)> set;
        bool tone, alphaChannel, keepEnvironment, premultiplied;
        std::int32_t subsample;
    } cases[] = {
        {"identities", identities, true, false, false, false, 1},
        {"every step", everyStep, true, false, false, false, 1},
        {"identities with coverage", identities, true, true, false, true, 1},
        {"every step with coverage, premultiplied", everyStep, true, true, false, true, 1},
        {"every step with coverage and environment", everyStep, true, true, true, false, 1},
        {"every step subsampled", everyStep, true, true, false, false, 2},
        {"linear output", everyStep, false, true, false, false, 1},
    };
    const CameraResponsePreset* curves = cameraResponsePreset(99);
    ASSERT_NE(curves, nullptr);
    // 20 pixels wide the kernel works out every pixel four at a time; 22 wide the last two of
    // each row one at a time, and they must give the bits of the same steps.
    for (const std::uint32_t filmWidth : {20u, 22u})
    {
        // Has to be set before setFilm, which sizes and fills the film from it.
        width = filmWidth;
        setFilm(xyz, weight);
        for (const Case& c : cases)
        {
            // Without this the coverage of the previous case would stay bound and toneMap would
            // report an alpha channel to the kernel.
            alphaFilm = {};
            if (c.alphaChannel)
                setAlpha(coverage, weight);
            for (bool hdr : {true, false})
            {
                ImagerSettingsFields settings = neutralImager();
                c.set(settings);
                settings.premultipliedAlpha = c.premultiplied;
                setImager(settings, 0, hdr, c.tone, c.alphaChannel, c.keepEnvironment);
                const std::vector<Rgba> image = toneMap(0, c.subsample);
                for (std::uint32_t y = 0; y < height; ++y)
                    for (std::uint32_t x = 0; x < width; ++x)
                    {
                        // Colour, weight and coverage come from the block's origin, for example
                        // column 4 for x = 5 at a subsample of 2. The pixel's own x and y still go
                        // to plainCameraPixel, because vignetting follows the place on screen.
                        const std::uint32_t xs = x - x % c.subsample, ys = y - y % c.subsample;
                        const float w = weight(xs, ys);
                        const Xyz v = xyz(xs, ys);
                        const float alphaSum = w * coverage(xs, ys);
                        Rgba expected =
                            plainCameraPixel(imagerBlockBytes(block), {w * v[0], w * v[1], w * v[2], w},
                                             c.alphaChannel ? &alphaSum : nullptr, x, y, width, height, *curves);
                        // Rounds by adding a half and taking the floor, then clamps. Alpha goes
                        // through it as well, so 1 becomes 255.
                        if (!hdr)
                            for (float& channel : expected)
                                channel =
                                    static_cast<float>(std::clamp(std::floor(channel * 255.0f + 0.5f), 0.0f, 255.0f));
                        const Rgba pixel = at(image, x, y);
                        // Compares bits and not values, so a zero of the wrong sign or a
                        // difference in the last place fails.
                        EXPECT_EQ(std::memcmp(pixel.data(), expected.data(), sizeof pixel), 0)
                            << c.name << (hdr ? " float " : " 8-bit ") << width << " wide " << x << "," << y << ": "
                            << pixel[0] << " " << pixel[1] << " " << pixel[2] << " " << pixel[3] << " instead of "
                            << expected[0] << " " << expected[1] << " " << expected[2] << " " << expected[3];
                    }
            }
        }
    }
}

// The kernel works out four pixels of a row at once where it can and single pixels elsewhere
// (here the last two of each row, 22 pixels wide): in a film whose rows each hold one value,
// not a number, infinite, signed zero, denormal, overflowing or of a weight that is none, every
// pixel of a row must come out with the same bits.
TEST_F(TonemapKernelsTest, HostileValuesGiveTheSameBitsWhereverThePixelLies)
{
    width = 22;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // One row of the film. The rows are indexed by y, so their number has to equal the fixture's
    // height of 12, which the assertion below pins down.
    const struct Row
    {
        Xyz xyz;
        float weight, coverage;
    } rows[] = {
        {{nan, 0.5f, 0.5f}, 1.0f, 1.0f},      {{inf, 0.2f, 0.2f}, 1.0f, 0.5f},
        {{-inf, 0.3f, 0.1f}, 1.0f, 1.0f},     {{-0.0f, -0.0f, -0.0f}, 1.0f, -1.0f},
        {{3e38f, 3e38f, 3e38f}, 0.5f, 2.0f},  {{1e-40f, 1e-40f, 1e-40f}, 1.0f, 1e-40f},
        {{-2.0f, 5.0f, 0.3f}, 1.0f, 0.25f},   {{0.5f, 0.5f, 0.5f}, 0.0f, 1.0f},
        {{0.5f, 0.5f, 0.5f}, -1.0f, 1.0f},    {{0.5f, 0.5f, 0.5f}, nan, nan},
        {{0.5f, 0.5f, 0.5f}, inf, 1.0f},      {{8.0f, 9.0f, 10.0f}, 1e-30f, 0.0f},
    };
    static_assert(std::size(rows) == 12, "a value a row");
    const auto rowXyz = [&](std::uint32_t, std::uint32_t y) { return rows[y].xyz; };
    const auto rowWeight = [&](std::uint32_t, std::uint32_t y) { return rows[y].weight; };
    // Leaves out vignetting, which depends on the column and would rightly make the pixels of a
    // row differ.
    const auto allSteps = [](ImagerSettingsFields& s) {
        s.exposure = 1.7f;
        s.whiteBalance[2] = 1.3f;
        s.highlightCompression = 4.0f;
        s.saturation = 0.4f;
        s.saturateToWhite = 0.5f;
        s.response = 99;
    };
    const struct Case
    {
        const char* name;
        std::function<void(ImagerSettingsFields&)> set;
        bool tone, alphaChannel, premultiplied, glowing;
    } cases[] = {
        {"identities", [](ImagerSettingsFields&) {}, true, false, false, false},
        {"every step but vignetting", allSteps, true, false, false, false},
        {"every step with gamma, coverage, premultiplied",
         [&](ImagerSettingsFields& s) {
             allSteps(s);
             s.gamma = 2.2f;
         },
         true, true, true, false},
        {"every step with glow", allSteps, true, true, false, true},
        {"linear output", allSteps, false, true, false, false},
    };
    setFilm(rowXyz, rowWeight);
    // Three half floats a pixel with one value throughout, so that glow gives no column of its own
    // a different result.
    std::vector<kernelFormats::Half> glow(std::size_t{paddedWidth()} * paddedHeight() * 3, kernelFormats::Half(0.25f));
    glow[1] = kernelFormats::Half(nan); // the first pixel's green: its row shows it, and only there
    const DeviceMemory glowMemory = upload(glow);
    for (const Case& c : cases)
    {
        alphaFilm = {};
        if (c.alphaChannel)
            setAlpha([&](std::uint32_t, std::uint32_t y) { return rows[y].coverage; }, rowWeight);
        for (bool hdr : {true, false})
        {
            ImagerSettingsFields settings = neutralImager();
            c.set(settings);
            settings.premultipliedAlpha = c.premultiplied;
            setImager(settings, 0, hdr, c.tone, c.alphaChannel);
            // An empty memory object means no glow for this launch.
            const std::vector<Rgba> image = toneMap(0, 1, false, c.glowing ? glowMemory : DeviceMemory{});
            // Stops before the last pixel, which is the one the others are compared with. In the
            // glowing case row 0 starts at column 1, past the pixel whose glow is not a number.
            for (std::uint32_t y = 0; y < height; ++y)
                for (std::uint32_t x = c.glowing && y == 0 ? 1 : 0; x + 1 < width; ++x)
                {
                    const Rgba pixel = at(image, x, y), last = at(image, width - 1, y);
                    // Bits are compared because a value that is not a number is unequal even to
                    // itself, so a comparison of floats would fail on rows that agree.
                    EXPECT_EQ(std::memcmp(pixel.data(), last.data(), sizeof pixel), 0)
                        << c.name << (hdr ? " float " : " 8-bit ") << width << " wide " << x << "," << y << ": " << pixel[0] << " "
                        << pixel[1] << " " << pixel[2] << " " << pixel[3] << " where the row ends in " << last[0]
                        << " " << last[1] << " " << last[2] << " " << last[3];
                }
        }
    }
}

TEST_F(TonemapKernelsTest, LinearOutputSkipsTheDisplayStepsButKeepsExposure)
{
    const Xyz bright = {0.9f, 1.6f, 0.4f};
    setFilm([&](std::uint32_t, std::uint32_t) { return bright; }, unitWeight);
    ImagerSettingsFields settings = neutralImager();
    // Just the exposure should reach the output. Gamma, saturation and the curve are set away from
    // neutral, so applying one of them by mistake would move the result.
    settings.exposure = 2;
    settings.gamma = 2.2f;
    settings.saturation = 0.3f;
    settings.response = 99;
    setImager(settings, 0, true, false, false);
    const auto rgb = matrixTimes(bright);
    const Rgba pixel = at(toneMap(), 5, 5);
    // No clipping at 0 in the expectation, unlike the display tests, since linear output may keep
    // negative channels.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixel[c], 2 * rgb[c], 1e-5f) << c;
}

TEST_F(TonemapKernelsTest, SubsampledFilmsShowTheBlockOriginEverywhereInTheBlock)
{
    setFilm(xyzAt, varyingWeight);
    setImager(neutralImager(), 0, true, true, false);
    // Subsampling is a launch argument and not part of the block, so one film and one block serve
    // both sizes.
    for (std::int32_t s : {2, 4})
    {
        const std::vector<Rgba> image = toneMap(0, s);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
            {
                // Pixel (7, 5) at a subsample of 4 should show the colour of (4, 4). The film
                // holds a different colour at each pixel, so a fetch from inside the block would
                // show.
                const auto rgb = matrixTimes(xyzAt(x - x % s, y - y % s));
                EXPECT_NEAR(at(image, x, y)[0], std::max(0.0f, rgb[0]), 1e-5f) << s << " " << x << "," << y;
            }
    }
}

TEST_F(TonemapKernelsTest, DitheringSpreadsAValueBetweenTwoLevelsKeepingItsMean)
{
    // Green of 100.3 / 255 after the matrix: solve for the XYZ of grey (1, 1, 1) * v.
    const float v = 100.3f / 255.0f;
    setFilm([&](std::uint32_t, std::uint32_t) { return Xyz{v, v, v}; }, unitWeight);
    ImagerSettingsFields settings = neutralImager();
    for (bool dithering : {false, true})
    {
        setImager(settings, 0, false, true, false);
        const std::vector<Rgba> image = toneMap(0, 1, dithering);
        // Sums the green bytes and counts how many pixels have each level, to check both the mean
        // and the spread.
        double sum = 0;
        int levels[256] = {};
        for (const Rgba& pixel : image)
        {
            sum += pixel[1];
            ++levels[static_cast<int>(pixel[1])];
        }
        const double mean = sum / static_cast<double>(image.size());
        // The matrix need not turn equal XYZ into exactly v, so the expected green level is worked
        // out instead of assumed.
        const float expected = matrixTimes({v, v, v})[1] * 255.0f;
        if (!dithering)
        {
            // Without dithering the uniform film has to give one level, the nearest, in all
            // pixels.
            EXPECT_EQ(levels[static_cast<int>(std::round(expected))], static_cast<int>(image.size()));
            continue;
        }
        // Both neighbouring levels must occur and no other. A target of 100.3, say, would mix 100s
        // and 101s, with enough 101s to bring the mean near 100.3. The tolerance of 0.2 leaves
        // room for a small image that can't hit the mean exactly.
        const int low = static_cast<int>(std::floor(expected));
        EXPECT_EQ(levels[low] + levels[low + 1], static_cast<int>(image.size())) << "only the two nearest levels";
        EXPECT_GT(levels[low], 0);
        EXPECT_GT(levels[low + 1], 0);
        EXPECT_NEAR(mean, expected, 0.2);
    }
}

TEST_F(TonemapKernelsTest, InfoImagesMapByTheirFlags)
{
    // Pixel values (before weighting): (-1, 0.5, 1) scaled by the exposure the host set.
    const Xyz value = {-1.0f, 0.5f, 1.0f};
    // The left ten columns are fully covered and the rest half covered, so one launch shows
    // whether a flag divides by coverage.
    const auto coverage = [](std::uint32_t x, std::uint32_t) { return x < 10 ? 1.0f : 0.5f; };
    setFilm([&](std::uint32_t x, std::uint32_t y) {
                return Xyz{value[0] * coverage(x, y), value[1] * coverage(x, y), value[2] * coverage(x, y)};
            },
            varyingWeight);
    setAlpha(coverage, varyingWeight);
    const struct
    {
        std::int32_t flags;
        bool tone;
        // With 0x21, v becomes v * 0.5 + 0.5 and coverage is not divided out: the half covered
        // -0.5, 0.25 and 0.5 turn into 0.25, 0.625 and 0.75. With 0x22 and 0x23 both columns give
        // the same values because the division by coverage restores -1, 0.5 and 1. The colour
        // matrix plays no part in any of these.
        std::array<float, 3> inside, edge; // expected at x = 2 (full coverage) and x = 15 (half)
    } cases[] = {
        {0x20, true, {-1, 0.5f, 1}, {-0.5f, 0.25f, 0.5f}},          // as is
        {0x21, true, {0, 0.75f, 1}, {0.25f, 0.625f, 0.75f}},       // signed to [0, 1]
        {0x23, true, {0, 0.5f, 1}, {0, 0.5f, 1}},                   // coordinate, clamped to [0, 1]
        {0x22, true, {-1, 0.5f, 1}, {-1, 0.5f, 1}},                 // coordinate: divided by coverage
        {0x21, false, {-1, 0.5f, 1}, {-0.5f, 0.25f, 0.5f}},         // tone mapping off: raw
    };
    for (const auto& c : cases)
    {
        // Float output is needed, as bytes could not hold the expected negative values.
        setImager(neutralImager(), c.flags, true, c.tone, true);
        const std::vector<Rgba> image = toneMap();
        for (int channel = 0; channel < 3; ++channel)
        {
            EXPECT_NEAR(at(image, 2, 3)[channel], c.inside[channel], 1e-6f) << c.flags << " " << channel;
            EXPECT_NEAR(at(image, 15, 3)[channel], c.edge[channel], 1e-6f) << c.flags << " " << channel;
        }
        // Alpha is the coverage itself whatever the flags do to the colour.
        EXPECT_NEAR(at(image, 15, 3)[3], 0.5f, 1e-6f);
    }
}

TEST_F(TonemapKernelsTest, GlowIsAddedAndShadowPassesAreBlackWithTheirAlpha)
{
    setFilm([](std::uint32_t, std::uint32_t) { return Xyz{0.2f, 0.2f, 0.2f}; }, unitWeight);
    setAlpha([](std::uint32_t, std::uint32_t) { return 0.25f; }, unitWeight);
    // keep environment: the colour is not divided by the coverage.
    setImager(neutralImager(), 0, true, true, true, true);
    std::vector<kernelFormats::Half> glow(std::size_t{paddedWidth()} * paddedHeight() * 3, kernelFormats::Half(0.0f));
    // Lights the green channel of pixel (4, 5) alone. The index is worked out from the picture's
    // width, not the padded one. A half float holds 0.5 exactly.
    glow[kernelFormats::postProcessingSumIndex(4, 5, width, 1)] = kernelFormats::Half(0.5f);
    const DeviceMemory glowMemory = upload(glow);
    const auto rgb = matrixTimes({0.2f, 0.2f, 0.2f});
    const std::vector<Rgba> image = toneMap(0, 1, false, glowMemory);
    EXPECT_NEAR(at(image, 4, 5)[1], rgb[1] + 0.5f, 1e-5f);
    // The pixel one row down has no glow, so a wrong row or stride in the lookup would show here
    // or above.
    EXPECT_NEAR(at(image, 4, 6)[1], rgb[1], 1e-5f);

    const std::vector<Rgba> shadows = toneMap(12); // LAYER_BLACK_SHADOWS
    // Compared exactly: black is a true zero, and 0.25 at a weight of 1 passes through the
    // division unchanged.
    EXPECT_EQ(at(shadows, 4, 5), (Rgba{0, 0, 0, 0.25f}));
}

// The tone mapping leaves out powf at a gamma of 1, which holds only while the library's
// powf(x, 1) is x for every non-negative float: checked over a spread of them, every binade,
// denormals and infinity included.
TEST(TonemapUnitGamma, PowerOneLeavesEveryNonNegativeFloatAsItIs)
{
    // Read at run time, as the kernel reads the gamma: the compiler would fold a constant 1 away.
    volatile float one = 1.0f;
    // Counts mismatches so that a failure reports how many values differ instead of one message
    // for each.
    int differing = 0;
    // Steps through the bit patterns of the non-negative floats, which rise in the same order as
    // their values. A step of 977 takes about 8,600 samples from each binade of 8,388,608 floats,
    // some two million in all.
    for (std::uint64_t bits = 0; bits <= 0x7f800000u; bits += 977)
    {
        float x;
        const auto word = std::uint32_t(bits);
        std::memcpy(&x, &word, sizeof x);
        const float raised = std::pow(x, float(one));
        differing += std::memcmp(&raised, &x, sizeof x) != 0;
    }
    // Checked separately because the loop steps over it: 0x7f800000 is not a multiple of 977.
    const float infinity = INFINITY, raised = std::pow(infinity, float(one));
    differing += std::memcmp(&raised, &infinity, sizeof raised) != 0;
    EXPECT_EQ(differing, 0);
}

} // namespace tonemapKernelsTest
