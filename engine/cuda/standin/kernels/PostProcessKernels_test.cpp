// The post-processing kernels and the white point pick on small films: conversion of a channel
// with white balance, exposure and the environment, hot pixel removal, blur that keeps a spot's
// energy while it stays inside the tile, glare taps along the slope, the weighted glow sum, and
// the white point of a uniform film.
#include "cuda/standin/kernels/ImageKernelTestSupport.h"
#include "cuda/standin/kernels/KernelFormats.h"
#include "render/ColourSystem.h"

#include <cmath>
#include <functional>
#include <numeric>

namespace postProcessKernelsTest {

using kernelFormats::FilmPixel;
using kernelFormats::Half;

// At 64 x 48 the film splits into exactly 8 x 3 blocks of 8 x 16 pixels, so launches over the
// whole film have no partly filled block.
constexpr std::uint32_t width = 64, height = 48;

// XYZ of a linear RGB under the imager's matrix, by solving with the colour system's matrix.
std::array<float, 3> xyzOf(const std::array<float, 3>& rgb)
{
    const ColourSystem system(6);
    // Cramer's rule on the 3 x 3 system matrix * xyz = rgb.
    const auto& m = system.matrix;
    // The nine arguments are read row by row and expanded along the first row. The matrix is taken
    // as row-major, m[0] to m[2] being its first row.
    auto det = [](float a, float b, float c, float d, float e, float f, float g, float h, float i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const float d = det(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
    // Each numerator is the matrix determinant with one column replaced by rgb: the first column
    // for X, the second for Y, the third for Z. A singular matrix would divide by zero, as d is
    // not checked.
    return {det(rgb[0], m[1], m[2], rgb[1], m[4], m[5], rgb[2], m[7], m[8]) / d,
            det(m[0], rgb[0], m[2], m[3], rgb[1], m[5], m[6], rgb[2], m[8]) / d,
            det(m[0], m[1], rgb[0], m[3], m[4], rgb[1], m[6], m[7], rgb[2]) / d};
}

class PostProcessKernelsTest : public imageKernelTest::ImageKernelTest
{
protected:
    // Starts from the neutral settings on each call, so nothing carries over from an earlier one.
    // The default hotpixelRemoval of 1 leaves bright single pixels alone, which the tests with a
    // lone spot depend on.
    void setImager(float exposure, const std::array<float, 3>& whiteBalance, float hotpixelRemoval = 1.0f,
                   bool keepEnvironment = true)
    {
        ImagerSettingsFields s = imageKernelTest::neutralImager();
        s.exposure = exposure;
        s.hotpixelRemoval = hotpixelRemoval;
        for (int c = 0; c < 3; ++c)
            s.whiteBalance[c] = whiteBalance[c];
        // The qualified name is needed because the overload in this class hides the one in the
        // base class.
        ImageKernelTest::setImager(s, 0, false, true, true, keepEnvironment);
    }

    // A work buffer of one half per pixel, filled from a function of the pixel.
    DeviceMemory workBuffer(const std::function<float(std::uint32_t, std::uint32_t)>& value = {})
    {
        // Without a function the buffer stays at zero, which is how the tests get an output whose
        // untouched pixels can be told apart.
        std::vector<Half> halves(std::size_t{width} * height, Half(0.0f));
        if (value)
            for (std::uint32_t y = 0; y < height; ++y)
                for (std::uint32_t x = 0; x < width; ++x)
                    halves[kernelFormats::postProcessingIndex(x, y, width)] = Half(value(x, y));
        return upload(halves);
    }

    // The values come back in buffer order, so look them up with postProcessingIndex, or with
    // postProcessingSumIndex for a glow buffer, not with y * width + x.
    std::vector<float> read(const DeviceMemory& buffer)
    {
        std::vector<float> values;
        for (Half h : download<Half>(buffer))
            values.push_back(static_cast<float>(h));
        return values;
    }

    // One launch over the tile [x0, x1] x [y0, y1] as the host shapes it; the arguments after the
    // input buffer's tile and film width come from extra.
    bool launchTile(const char* entry, imageKernelTest::Arguments& arguments, std::uint32_t tileWidth,
                    std::uint32_t tileHeight)
    {
        // Rounds up to whole blocks of 8 x 16 threads: a tile 24 wide takes 3 blocks across, one
        // 25 wide would take 4. Threads beyond the tile's edge are then the kernel's to reject.
        return launch(entry, (tileWidth + 7) / 8, (tileHeight + 15) / 16, 8, 16, arguments);
    }

    // Runs one blur or glare pass over the full film. The tile's corners are inclusive, hence
    // width - 1 and height - 1. The slope is a pointer because 0 is a valid slope that must still
    // be passed; null leaves the argument out, as the blur kernels expect, and shifts radius and
    // output forward.
    bool filter(const char* entry, const DeviceMemory& input, const DeviceMemory& output, std::uint32_t radius,
                const float* slope = nullptr)
    {
        imageKernelTest::Arguments arguments;
        arguments.add(input).add(0u).add(0u).add(width - 1).add(height - 1).add(width);
        if (slope != nullptr)
            arguments.add(*slope);
        arguments.add(radius).add(output);
        return launchTile(entry, arguments, width, height);
    }

    // The start value must be a float: with a plain 0 the running sum would be an int and lose its
    // fraction at every addition.
    static float sum(const std::vector<float>& values) { return std::accumulate(values.begin(), values.end(), 0.0f); }
};

TEST_F(PostProcessKernelsTest, ConversionTakesOneChannelWithBalanceExposureAndEnvironment)
{
    const std::array<float, 3> rgb = {0.5f, 0.25f, 2.0f}, background = {0.1f, 0.2f, 0.4f};
    const auto xyz = xyzOf(rgb), backgroundXyz = xyzOf(background);
    // The film holds sums rather than means, so colours are stored multiplied by the weight. The
    // alpha plane follows suit: 4 * 0.25 = 1 stands for a coverage of a quarter.
    const float weight = 4.0f, coverage = 0.25f;
    std::vector<FilmPixel> film(std::size_t{width} * height, {weight * xyz[0], weight * xyz[1], weight * xyz[2], weight});
    // The fourth component is 0 here, so the weight to divide by has to come from the film pixel.
    std::vector<FilmPixel> environment(film.size(),
                                       {weight * backgroundXyz[0], weight * backgroundXyz[1], weight * backgroundXyz[2], 0});
    const std::vector<float> alpha(film.size(), weight * coverage);
    const PitchedDeviceMemory filmMemory = uploadPitched(width, height, film);
    const PitchedDeviceMemory environmentMemory = uploadPitched(width, height, environment);
    const PitchedDeviceMemory alphaMemory = uploadPitched(width, height, alpha);
    const std::array<float, 3> balance = {0.5f, 1.0f, 2.0f};
    // The environment is absent, present but kept out of the result, or present and added behind
    // the film. In the last case channel 0 gives (0.5 + 0.1 * 0.75) * 3 * 0.5 = 0.8625.
    const struct
    {
        bool withEnvironment;
        bool keepEnvironment;
    } cases[] = {{false, false}, {true, true}, {true, false}};
    for (const auto& c : cases)
    {
        setImager(3.0f, balance, 1.0f, c.keepEnvironment);
        for (std::uint32_t channel = 0; channel < 3; ++channel)
        {
            // A fresh zeroed output for each launch, so that a kernel that writes nothing cannot
            // pass on the values of the launch before.
            const DeviceMemory output = workBuffer();
            imageKernelTest::Arguments arguments;
            // Empty memories stand for a missing environment and alpha plane. The film's pitch
            // goes in as pixels, at 16 bytes for the four floats of each.
            arguments.add(filmMemory)
                .add(c.withEnvironment ? environmentMemory : PitchedDeviceMemory{})
                .add(c.withEnvironment ? alphaMemory : PitchedDeviceMemory{})
                .add(0u).add(0u).add(width - 1).add(height - 1).add(width)
                .add(filmMemory.pitch / 16).add(channel).add(output);
            ASSERT_TRUE(launchTile("do_postprocconvert", arguments, width, height));
            float expected = rgb[channel];
            if (c.withEnvironment && !c.keepEnvironment)
                expected += background[channel] * (1.0f - coverage);
            expected *= 3.0f * balance[channel];
            const std::vector<float> values = read(output);
            // The tolerance is relative because the output is in halves, whose rounding error
            // grows with the value.
            EXPECT_NEAR(values[kernelFormats::postProcessingIndex(7, 9, width)], expected, expected * 2e-3f)
                << channel << " " << c.withEnvironment << c.keepEnvironment;
        }
    }
}

TEST_F(PostProcessKernelsTest, HotPixelsTakeTheirNeighboursMeanOnlyAboveTheThreshold)
{
    const auto spots = [](std::uint32_t x, std::uint32_t y) {
        if (x == 10 && y == 10)
            return 50.0f; // a firefly
        if (x == 30 && y == 20)
            return 1.8f; // bright, but under twice its surroundings
        if (x == 0 && y == 0)
            return 40.0f; // a firefly in the tile's corner
        return 1.0f;
    };
    const DeviceMemory input = workBuffer(spots);
    for (float removal : {0.5f, 1.0f})
    {
        setImager(1.0f, {1, 1, 1}, removal);
        const DeviceMemory output = workBuffer();
        imageKernelTest::Arguments arguments;
        arguments.add(input).add(0u).add(0u).add(width - 1).add(height - 1).add(width).add(output);
        ASSERT_TRUE(launchTile("do_postprochotpixel", arguments, width, height));
        const std::vector<float> values = read(output);
        const bool on = removal < 1.0f; // 0.5 is a threshold of 1: twice the mean
        EXPECT_EQ(values[kernelFormats::postProcessingIndex(10, 10, width)], on ? 1.0f : 50.0f);
        // The corner has fewer neighbours inside the tile. A result of exactly 1 means that
        // positions outside do not enter the mean as zeros.
        EXPECT_EQ(values[kernelFormats::postProcessingIndex(0, 0, width)], on ? 1.0f : 40.0f);
        // 1.8 has no exact half, so this pixel is compared with a tolerance while 1, 40 and 50 are
        // compared exactly.
        EXPECT_NEAR(values[kernelFormats::postProcessingIndex(30, 20, width)], 1.8f, 1e-3f);
        // This pixel has the firefly as a neighbour, which raises its surroundings' mean well
        // above 1. It must keep its own value, since only pixels brighter than their surroundings
        // are replaced.
        EXPECT_EQ(values[kernelFormats::postProcessingIndex(11, 10, width)], 1.0f);
    }
}

TEST_F(PostProcessKernelsTest, BloomBlurKeepsASpotsEnergyAndAUniformTileUniform)
{
    const DeviceMemory spot = workBuffer([](std::uint32_t x, std::uint32_t y) { return x == 32 && y == 24 ? 64.0f : 0.0f; });
    const DeviceMemory scratch = workBuffer();
    // The bloom steps r = 1, 2, 4 keep every tap of the spread spot inside the 64 x 48 tile.
    for (std::uint32_t radius : {1u, 2u, 4u})
        for (int twice = 0; twice < 2; ++twice)
        {
            // The horizontal pass writes to scratch and the vertical pass back to spot, so every
            // pair works on the result of the one before and the final image ends up in spot.
            ASSERT_TRUE(filter("do_postprocblurx", spot, scratch, radius));
            ASSERT_TRUE(filter("do_postprocblury", scratch, spot, radius));
        }
    const std::vector<float> spread = read(spot);
    EXPECT_NEAR(sum(spread), 64.0f, 64.0f * 0.01f);
    // A pixel that still held most of the 64 would pass the energy check above, so the centre must
    // also have dropped below 3.2.
    EXPECT_LT(spread[kernelFormats::postProcessingIndex(32, 24, width)], 64.0f * 0.05f);
    EXPECT_GT(spread[kernelFormats::postProcessingIndex(38, 24, width)], 0.0f);

    const DeviceMemory uniform = workBuffer([](std::uint32_t, std::uint32_t) { return 2.0f; });
    // With a radius of 16 many taps near the border fall outside the tile. Dropping them without
    // rescaling the rest would darken the edges below 2.
    ASSERT_TRUE(filter("do_postprocblurx", uniform, scratch, 16));
    ASSERT_TRUE(filter("do_postprocblury", scratch, uniform, 16));
    for (float value : read(uniform))
        ASSERT_EQ(value, 2.0f);
}

TEST_F(PostProcessKernelsTest, GlareSpreadsAlongItsSlope)
{
    const DeviceMemory spot = workBuffer([](std::uint32_t x, std::uint32_t y) { return x == 32 && y == 24 ? 4.0f : 0.0f; });
    // The slopes and radii are chosen so that slope * radius is a whole number, such as -1.25 * 4
    // = -5. The taps then land on single pixels and can be compared exactly.
    const struct
    {
        const char* entry;
        float slope;
        std::uint32_t radius;
        int dx, dy; // the tap offset
    } cases[] = {
        {"do_postprocglarex", 0.5f, 4, 2, 4},   // steep: r rows, slope * r columns
        {"do_postprocglarex", -1.25f, 4, -5, 4},
        {"do_postprocglarey", 0.0f, 8, 8, 0},   // flat: r columns, slope * r rows
        {"do_postprocglarey", -0.5f, 2, 2, -1},
    };
    for (const auto& c : cases)
    {
        const DeviceMemory output = workBuffer();
        ASSERT_TRUE(filter(c.entry, spot, output, c.radius, &c.slope));
        const std::vector<float> values = read(output);
        // The centre tap weighs a half and the two outer ones a quarter each, so the spot of 4
        // becomes 2, 1 and 1.
        EXPECT_EQ(values[kernelFormats::postProcessingIndex(32, 24, width)], 2.0f) << c.entry << c.slope;
        EXPECT_EQ(values[kernelFormats::postProcessingIndex(32 + c.dx, 24 + c.dy, width)], 1.0f) << c.entry << c.slope;
        EXPECT_EQ(values[kernelFormats::postProcessingIndex(32 - c.dx, 24 - c.dy, width)], 1.0f) << c.entry << c.slope;
        EXPECT_EQ(sum(values), 4.0f) << "three taps, nothing else";
    }
}

TEST_F(PostProcessKernelsTest, AddingWeighsIntoOneChannelOfTheGlowInsideTheTile)
{
    // The columns checked outside the tile, 5 and 33, hold 1 in the input. A zero there in the
    // glow therefore shows that the kernel left them alone, not that it added nothing.
    const DeviceMemory input = workBuffer([](std::uint32_t x, std::uint32_t) { return static_cast<float>(x % 4); });
    const DeviceMemory glow = upload(std::vector<Half>(std::size_t{width} * height * 3, Half(0.0f)));
    // The second launch shows that the kernel adds to the glow instead of overwriting it: column
    // 11 gets 0.5 * 3 twice, which makes 3.
    for (int repeat = 0; repeat < 2; ++repeat)
    {
        imageKernelTest::Arguments arguments;
        // The tile covers columns 8 to 31 inclusive, 24 in all, yet the film width passed is still
        // the full 64, because it sets the row length of the buffers.
        arguments.add(input).add(8u).add(0u).add(31u).add(height - 1).add(width).add(0.5f).add(2u).add(glow);
        ASSERT_TRUE(launchTile("do_postprocadd", arguments, 24, height));
    }
    const std::vector<float> sums = read(glow);
    EXPECT_EQ(sums[kernelFormats::postProcessingSumIndex(9, 3, width, 2)], 1.0f) << "twice 0.5 * 1";
    EXPECT_EQ(sums[kernelFormats::postProcessingSumIndex(11, 3, width, 2)], 3.0f);
    EXPECT_EQ(sums[kernelFormats::postProcessingSumIndex(11, 3, width, 1)], 0.0f) << "other channel";
    EXPECT_EQ(sums[kernelFormats::postProcessingSumIndex(5, 3, width, 2)], 0.0f) << "left of the tile";
    EXPECT_EQ(sums[kernelFormats::postProcessingSumIndex(33, 3, width, 2)], 0.0f) << "right of the tile";
}

// The settings of one post-processing run, as the post-processing record gives them.
struct GlowSettings
{
    float bloomPower = 0, glarePower = 0;
    std::int32_t glareRays = 0;
    // The angle is in degrees and the blur in radians. The shift counts in steps, as it is added
    // to the step number, and an intensity of 0 gives all steps and channels the same weight.
    float glareAngle = 0, glareBlur = 0, spectralIntensity = 0, spectralShift = 0;
};

// Drives the kernels in sequence to check their combined result. Call setImager before glow, since
// the conversion and the hot pixel pass depend on the imager settings.
class PostProcessChainTest : public PostProcessKernelsTest
{
protected:
    // The whole tile sequence of the host for the full film: conversion, hot pixels, ten bloom
    // steps and the glare rays per channel. Returns the glow buffer's values.
    std::vector<float> glow(const PitchedDeviceMemory& film, const GlowSettings& g)
    {
        const DeviceMemory w1 = workBuffer(), w2 = workBuffer();
        // Has three values per pixel and must start at zero, because every add pass of all
        // channels, bloom and glare accumulates into it.
        const DeviceMemory w3 = upload(std::vector<Half>(std::size_t{width} * height * 3, Half(0.0f)));
        auto tile = [&](imageKernelTest::Arguments& a) -> imageKernelTest::Arguments& {
            return a.add(0u).add(0u).add(width - 1).add(height - 1).add(width);
        };
        // Appends the input, the tile and then the remaining arguments in the order given, so
        // callers must list them in the kernel's own order: weight, channel and glow for the add
        // pass, slope before radius for glare.
        auto run = [&](const char* entry, const DeviceMemory& in, auto... rest) {
            imageKernelTest::Arguments a;
            tile(a.add(in));
            (a.add(rest), ...);
            EXPECT_TRUE(launchTile(entry, a, width, height)) << entry;
        };
        // Puts a fresh copy of channel c into w1, going through w2, and so overwrites both work
        // buffers.
        auto convert = [&](std::uint32_t c) {
            imageKernelTest::Arguments a;
            tile(a.add(film).add(PitchedDeviceMemory{}).add(PitchedDeviceMemory{})).add(film.pitch / 16).add(c).add(w2);
            EXPECT_TRUE(launchTile("do_postprocconvert", a, width, height));
            run("do_postprochotpixel", w2, w1);
        };
        // The factor 1.57 is about a quarter turn, so weights repeat roughly every four steps and
        // each channel runs one step ahead of the last. With intensity 0.5, power 0.1 and no
        // shift, channel 0 gets 0.15, about 0.1 and then 0.05 in steps 0 to 2.
        auto weight = [&](int step, std::uint32_t c, float power) {
            return (std::cos((static_cast<float>(step + static_cast<int>(c)) + g.spectralShift) * 1.57f) *
                        g.spectralIntensity + 1.0f) * power;
        };
        for (std::uint32_t c = 0; c < 3; ++c)
        {
            convert(c);
            for (int step = 0; step < 10; ++step)
            {
                // The radius doubles from 1 to 512, far past the 64 x 48 film, so the late steps
                // have outer taps that lie outside it.
                const std::uint32_t r = 1u << step;
                for (int twice = 0; twice < 2; ++twice)
                {
                    run("do_postprocblurx", w1, r, w2);
                    run("do_postprocblury", w2, r, w1);
                }
                // w1 is added but not reset, so the next step blurs an already blurred image and
                // the glow sums ten ever wider versions of it.
                run("do_postprocadd", w1, weight(step, c, g.bloomPower), c, w3);
            }
            for (std::int32_t j = 0; j < g.glareRays; ++j)
            {
                // The bloom steps or the previous ray have left w1 smeared, so each ray starts
                // again from the converted film.
                convert(c);
                // Rays are spread over half a turn, as each pass already reaches both ways along
                // its line. Three rays at angle 0 point to 0, 60 and 120 degrees.
                const float a = static_cast<float>(j) * 3.14159265f / static_cast<float>(g.glareRays) +
                                g.glareAngle * 0.017453292f;
                const float directions[2] = {a - g.glareBlur, a + g.glareBlur};
                const char* kernels[2];
                float slopes[2];
                for (int d = 0; d < 2; ++d)
                {
                    // Picks the axis the line follows more closely and divides by the larger of
                    // sine and cosine. The slope thus stays within about -1 to 1 and the divisor
                    // is never near zero.
                    const bool steep = std::fabs(std::sin(directions[d])) > std::fabs(std::cos(directions[d]));
                    kernels[d] = steep ? "do_postprocglarex" : "do_postprocglarey";
                    slopes[d] = steep ? std::cos(directions[d]) / std::sin(directions[d])
                                      : std::sin(directions[d]) / std::cos(directions[d]);
                }
                for (int step = 0; step < 10; ++step)
                {
                    const std::uint32_t r = 1u << step;
                    // The two directions run one after the other on the same image, so a blur
                    // other than 0 widens the ray into a narrow fan. With no blur both passes
                    // follow the same line.
                    run(kernels[0], w1, slopes[0], r, w2);
                    run(kernels[1], w2, slopes[1], r, w1);
                    run("do_postprocadd", w1, weight(step, c, g.glarePower), c, w3);
                }
            }
        }
        return read(w3);
    }

    // A film that is black but for one grey spot of the given energy at (20, 20).
    PitchedDeviceMemory spotFilm(float energy)
    {
        const auto xyz = xyzOf({energy, energy, energy});
        // The black pixels carry weight 1, so they count as sampled and black rather than as
        // empty.
        std::vector<FilmPixel> pixels(std::size_t{width} * height, {0, 0, 0, 1});
        pixels[20 * width + 20] = {xyz[0], xyz[1], xyz[2], 1};
        return uploadPitched(width, height, pixels);
    }

    static float at(const std::vector<float>& glow, std::uint32_t x, std::uint32_t y, std::uint32_t c)
    {
        return glow[kernelFormats::postProcessingSumIndex(x, y, width, c)];
    }
};

TEST_F(PostProcessChainTest, BloomSpreadsASpotEvenlyKeepingRoughlyItsEnergyPerStep)
{
    // Hot pixel removal is left off here. A lone spot on black is just what it would take out, and
    // no glow would be left to measure.
    setImager(1.0f, {1, 1, 1});
    GlowSettings settings;
    settings.bloomPower = 0.1f;
    const std::vector<float> values = glow(spotFilm(8.0f), settings);
    for (std::uint32_t c = 0; c < 3; ++c)
    {
        float total = 0;
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                total += at(values, x, y, c);
        // Ten steps of weight 0.1, each a blur of the spot's 8.
        EXPECT_NEAR(total, 8.0f, 8.0f * 0.15f) << c;
        // The spot sits nearer to the left and top edges than to the others, so the sides are
        // compared with a small tolerance instead of exactly.
        EXPECT_NEAR(at(values, 23, 20, c), at(values, 17, 20, c), 0.02f) << c;
        EXPECT_NEAR(at(values, 20, 23, c), at(values, 20, 17, c), 0.02f) << c;
        EXPECT_GT(at(values, 20, 20, c), at(values, 26, 20, c)) << c;
    }
}

TEST_F(PostProcessChainTest, AHorizontalGlareRayStreaksAlongItsRowOnly)
{
    setImager(1.0f, {1, 1, 1});
    GlowSettings settings;
    settings.glarePower = 0.1f;
    settings.glareRays = 1; // angle 0, no blur: one flat direction of slope 0
    const std::vector<float> values = glow(spotFilm(8.0f), settings);
    EXPECT_GT(at(values, 28, 20, 1), 0.0f);
    EXPECT_GT(at(values, 12, 20, 1), 0.0f);
    // Exact zeros hold because a slope of 0 never leaves the row, and the bloom steps that still
    // run are added with weight 0.
    EXPECT_EQ(at(values, 20, 28, 1), 0.0f);
    EXPECT_EQ(at(values, 21, 21, 1), 0.0f);
}

TEST_F(PostProcessChainTest, NoPowersLeaveNoGlow)
{
    setImager(1.0f, {1, 1, 1});
    GlowSettings settings;
    settings.glareRays = 3;
    // A non-zero intensity checks that the power scales the whole weight, including its spectral
    // part, so that zero power still gives zero.
    settings.spectralIntensity = 0.5f;
    for (float value : glow(spotFilm(8.0f), settings))
        ASSERT_EQ(value, 0.0f);
}

TEST_F(PostProcessKernelsTest, WhitePointOfAUniformFilmIsItsColourScaledToOne)
{
    const std::array<float, 3> rgb = {0.5f, 0.4f, 0.2f};
    const auto xyz = xyzOf(rgb);
    const float weight = 3.0f;
    std::vector<FilmPixel> film(std::size_t{width} * height, {weight * xyz[0], weight * xyz[1], weight * xyz[2], weight});
    film[0] = {}; // one empty pixel beside the corner pick: left out of the mean
    const PitchedDeviceMemory filmMemory = uploadPitched(width, height, film);
    // The film reaches this kernel through the bound texture and is not among its arguments, so it
    // must be bound before the launch.
    ASSERT_TRUE(bindFilm(filmTexture, filmMemory));
    // The exposure of 2 must not show in the result: the colour is divided by its largest channel,
    // so 0.5, 0.4, 0.2 become 1, 0.8, 0.4 either way.
    setImager(2.0f, {1, 1, 1});
    // Room for three floats, shared by all cases. The picks outside the film come last and so must
    // write white over the colour left there.
    const DeviceMemory result = allocate(12);
    const struct
    {
        // Signed, so that a pick can lie left of the film. Valid columns end at 63, which makes 64
        // the first one outside on the right.
        std::int32_t x, y;
        std::array<float, 3> expected;
    } cases[] = {
        {10, 10, {1.0f, 0.8f, 0.4f}},
        {1, 0, {1.0f, 0.8f, 0.4f}},
        {-5, 3, {1, 1, 1}},          // outside: white
        {64, 3, {1, 1, 1}},
    };
    for (const auto& c : cases)
    {
        imageKernelTest::Arguments arguments;
        arguments.add(result).add(c.x).add(c.y).add(DeviceMemory{}).add(width).add(height).add(width).add(height);
        ASSERT_TRUE(launch("do_pick_white_point", 1, 1, 1, 1, arguments));
        const std::vector<float> colour = download<float>(result);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(colour[channel], c.expected[channel], 1e-5f) << c.x << "," << c.y << " " << channel;
    }
}

} // namespace postProcessKernelsTest
