/*
 * Checks blending, incremental blending, byte conversion and sizing of BlendableImage, then the
 * statistics that RenderResult keeps beside its pixels. Small builders make images of constant
 * colour, mostly 5 by 3 pixels so that rows carry three padding pixels. Expected values follow
 * from the weights by hand, with colour averaged as squares in non-linear images and alpha
 * averaged plainly. Refused blends are checked by the returned false, the error line and a target
 * that kept its state.
 */
#include "image/BlendableImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "image/RenderResult.h"
#include "nodes/NodesTestSupport.h"

namespace blendableImageTest
{

// Every pixel (padding included) set to the same RGBA value.
void fillHdr(BlendableImage& image, float r, float g, float b, float a)
{
    auto* values = reinterpret_cast<float*>(image.pixels());
    // Assumes HDR_RGBA, 16 bytes per pixel. At 5 by 3 the pitch is 128, so 24 pixels are written,
    // 9 of them padding.
    for (size_t i = 0; i < image.byteCount() / 16; ++i)
    {
        values[4 * i] = r;
        values[4 * i + 1] = g;
        values[4 * i + 2] = b;
        values[4 * i + 3] = a;
    }
}

// The same value goes into colour and alpha, so one image shows both averaging rules. The weight
// comes after resize, which sets it to 0.
RefPtr<BlendableImage> hdr(float value, float weight, bool linear, unsigned width = 5, unsigned height = 3)
{
    RefPtr<BlendableImage> image(new BlendableImage);
    EXPECT_TRUE(image->resize(HDR_RGBA, linear, {width, height}));
    fillHdr(*image, value, value, value, value);
    image->setWeight(weight);
    return image;
}

RefPtr<BlendableImage> ldr(unsigned char r, unsigned char g, unsigned char b, unsigned char a, float weight)
{
    RefPtr<BlendableImage> image(new BlendableImage);
    EXPECT_TRUE(image->resize(LDR_RGBA, false, {5, 3}));
    // The padding must be defined too, since a later test compares whole blocks.
    for (size_t i = 0; i < image->byteCount() / 4; ++i)
    {
        unsigned char* p = image->pixels() + 4 * i;
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }
    image->setWeight(weight);
    return image;
}

// Steps rows by pitch, so x may point into the padding: up to 7 at width 5. The pointer holds as
// long as the image keeps its block.
const float* hdrPixel(const BlendableImage& image, unsigned x, unsigned y)
{
    return reinterpret_cast<const float*>(image.pixels() + size_t(y) * image.pitch()) + 4 * x;
}

TEST(BlendableImage, PitchHoldsWholeGroupsOfFourPixelsAligned)
{
    struct Case
    {
        ImageType type;
        unsigned width;
        uint32_t pitch;
    };
    // Width 5 rounds up to 8 pixels: 8 × 4 = 32 bytes in LDR_RGBA, 8 × 16 = 128 in HDR_RGBA. Width
    // 0 gives an empty row, not an error.
    const Case cases[] = {
        {LDR_RGBA, 5, 32}, {HDR_RGBA, 5, 128}, {LDR_RGBA, 4, 16}, {LDR_MONO, 1, 16},
        {LDR_MONO, 17, 32}, {HDR_MONO, 5, 32}, {HDR_RGBA, 0, 0},   {HDR_RGBA, 1920, 30720},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendableImage::pitchFor(c.type, c.width), c.pitch) << c.type << " width " << c.width;

    BlendableImage image;
    ASSERT_TRUE(image.resize(HDR_RGBA, true, {5, 2}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.pixels()) % 16, 0u);
    EXPECT_EQ(image.byteCount(), 256u);
}

TEST(BlendableImage, BlendsByWeightInLinearOrSquaredSpace)
{
    struct Case
    {
        const char* name;
        float first, second, firstWeight, secondWeight;
        bool linear;
        float colour, alpha;
    };
    // Linear: (0 × 1 + 1 × 3) / 4 = 0.75 in all channels. Non-linear: the mean of the squares is
    // 0.5, so colour is its root, about 0.7071, while alpha stays 0.5.
    const Case cases[] = {
        {"linear 0 and 1, weights 1 and 3", 0.0f, 1.0f, 1.0f, 3.0f, true, 0.75f, 0.75f},
        {"non-linear 0 and 1, equal weights", 0.0f, 1.0f, 2.0f, 2.0f, false, std::sqrt(0.5f), 0.5f},
    };
    for (const Case& c : cases)
    {
        RefPtr<BlendableImage> a = hdr(c.first, c.firstWeight, c.linear);
        RefPtr<BlendableImage> b = hdr(c.second, c.secondWeight, c.linear);
        BlendableImage target;
        ASSERT_TRUE(target.blend({a.get(), b.get()})) << c.name;
        EXPECT_EQ(target.weight(), c.firstWeight + c.secondWeight) << c.name;
        EXPECT_EQ(target.isLinear(), c.linear) << c.name;
        // The last pixel of the last row and a padding pixel both blend.
        for (unsigned x : {0u, 4u, 7u})
        {
            const float* p = hdrPixel(target, x, 2);
            EXPECT_NEAR(p[0], c.colour, 1e-6f) << c.name;
            EXPECT_NEAR(p[2], c.colour, 1e-6f) << c.name;
            EXPECT_NEAR(p[3], c.alpha, 1e-6f) << c.name;
        }
    }
}

TEST(BlendableImage, BlendsEightBitPixelsInSquaredSpace)
{
    RefPtr<BlendableImage> black = ldr(0, 0, 0, 0, 1.0f);
    RefPtr<BlendableImage> white = ldr(255, 255, 255, 255, 1.0f);
    BlendableImage target;
    ASSERT_TRUE(target.blend({black.get(), white.get()}));
    EXPECT_EQ(target.type(), LDR_RGBA);
    // Colour: 255² / 2 = 32512.5, whose root 180.3 rounds to 180; a plain mean would give 128.
    // Alpha is that plain mean, 127.5, rounded up.
    const std::vector<unsigned char> expected = {180, 180, 180, 128};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(std::vector<unsigned char>(target.pixels() + 4 * i, target.pixels() + 4 * i + 4), expected);
    // Channels stay apart: a pure red pixel blended with itself stays pure red.
    RefPtr<BlendableImage> red = ldr(255, 0, 7, 200, 1.0f);
    // The same image may appear twice. Two entries are needed to reach the arithmetic, as a lone
    // source is just copied; 7 comes back as the root of 49.
    ASSERT_TRUE(target.blend({red.get(), red.get()}));
    EXPECT_EQ(std::vector<unsigned char>(target.pixels(), target.pixels() + 4),
              (std::vector<unsigned char>{255, 0, 7, 200}));
}

TEST(BlendableImage, RefusedBlendsLeaveTheTargetAsItWas)
{
    RefPtr<BlendableImage> good = hdr(1.0f, 1.0f, true);
    RefPtr<BlendableImage> weightless = hdr(1.0f, 0.0f, true);
    RefPtr<BlendableImage> notANumber = hdr(1.0f, std::nanf(""), true);
    RefPtr<BlendableImage> squared = hdr(1.0f, 1.0f, false);
    RefPtr<BlendableImage> smaller = hdr(1.0f, 1.0f, true, 4, 3);
    RefPtr<BlendableImage> mono(new BlendableImage);
    ASSERT_TRUE(mono->resize(HDR_MONO, true, {5, 3}));
    mono->setWeight(1.0f);
    RefPtr<BlendableImage> linearLdr = ldr(1, 2, 3, 4, 1.0f);
    // resize sets the linear flag but also zeroes the weight. Without setting it again, the weight
    // check would answer before the type check.
    ASSERT_TRUE(linearLdr->resize(LDR_RGBA, true, {5, 3}));
    linearLdr->setWeight(1.0f);

    BlendableImage target;
    struct Case
    {
        std::vector<const BlendableImage*> sources;
        const char* line;
    };
    // Apart from the empty list, there are two entries even where one image is enough for a
    // refusal, because a single valid pointer bypasses the checks. The first source is tested for
    // pointer, weight and type, the second for pointer, match and weight.
    const Case cases[] = {
        {{}, "No source images passed for blending."},
        {{nullptr, good.get()}, "Invalid source blend buffer pointer passed."},
        {{&target, good.get()}, "Invalid source blend buffer pointer passed."},
        {{good.get(), nullptr}, "Invalid source blend buffer pointer passed."},
        {{weightless.get(), good.get()}, "Blend image with invalid weight passed."},
        {{good.get(), notANumber.get()}, "Blend image with invalid weight passed."},
        {{mono.get(), mono.get()}, "Only blending of RGBA images is currently supported."},
        {{linearLdr.get(), linearLdr.get()}, "Only blending of RGBA images is currently supported."},
        {{good.get(), squared.get()}, "Mismatching source blend buffers passed."},
        {{good.get(), smaller.get()}, "Mismatching source blend buffers passed."},
    };
    RefPtr<BlendableImage> previous = hdr(0.25f, 7.0f, true);
    for (const Case& c : cases)
    {
        // Restored for each case, so that damage from one refusal can't reach the next.
        ASSERT_TRUE(target.copyFrom(*previous));
        NodesTestLog log;
        EXPECT_FALSE(target.blend(c.sources)) << c.line;
        EXPECT_TRUE(NodesTestLog::contains(c.line)) << c.line;
        EXPECT_EQ(target.weight(), 7.0f) << c.line;
        EXPECT_EQ(hdrPixel(target, 0, 0)[0], 0.25f) << c.line;
    }
}

TEST(BlendableImage, IncrementalBlendResolvesAndContinues)
{
    BlendableImage target;
    RefPtr<BlendableImage> one = hdr(1.0f, 2.0f, true);
    RefPtr<BlendableImage> three = hdr(3.0f, 2.0f, true);
    RefPtr<BlendableImage> zero = hdr(0.0f, 4.0f, true);
    ASSERT_TRUE(target.accumulate(*one));
    ASSERT_TRUE(target.accumulate(*three));
    // The sum is 1 × 2 + 3 × 2 = 8 and the total weight 4, so the pixels read 2. The accumulator
    // has to survive this call.
    target.resolveIncrementalBlend();
    EXPECT_EQ(target.weight(), 4.0f);
    EXPECT_FLOAT_EQ(hdrPixel(target, 4, 2)[0], 2.0f);
    // Value 0 leaves the sum at 8 but raises the total to 8, so the average falls to 1. An
    // accumulator lost in the previous resolve would give 0.
    ASSERT_TRUE(target.accumulate(*zero));
    target.resolveIncrementalBlend();
    EXPECT_EQ(target.weight(), 8.0f);
    EXPECT_FLOAT_EQ(hdrPixel(target, 4, 2)[1], 1.0f);
    target.finishIncrementalBlend();
    EXPECT_FALSE(target.hasIntermediate());
    EXPECT_FLOAT_EQ(hdrPixel(target, 0, 0)[3], 1.0f);
}

TEST(BlendableImage, IncrementalBlendMatchesTheOneStepBlend)
{
    struct Case
    {
        const char* name;
        RefPtr<BlendableImage> a, b;
    };
    // The weights total 4. Red of the LDR case is (10² × 1 + 250² × 3) / 4 = 46900, root 216.6, so
    // byte 217; alpha is 255 / 4 = 63.75, so 64.
    const Case cases[] = {
        {"squared HDR", hdr(0.2f, 1.0f, false), hdr(0.9f, 3.0f, false)},
        {"LDR", ldr(10, 200, 0, 255, 1.0f), ldr(250, 30, 255, 0, 3.0f)},
    };
    for (const Case& c : cases)
    {
        BlendableImage once;
        ASSERT_TRUE(once.blend({c.a.get(), c.b.get()}));
        BlendableImage incremental;
        ASSERT_TRUE(incremental.accumulate(*c.a));
        ASSERT_TRUE(incremental.accumulate(*c.b));
        incremental.finishIncrementalBlend();
        ASSERT_EQ(incremental.type(), once.type()) << c.name;
        ASSERT_EQ(incremental.pitch(), once.pitch()) << c.name;
        EXPECT_EQ(incremental.weight(), 4.0f) << c.name;
        // Bytes can be compared exactly, padding included: the squares are whole numbers, and the
        // shares 0.25 and 0.75 and the reciprocal 0.25 are exact in floats, so both routes reach
        // the same sums.
        if (once.type() == LDR_RGBA)
            EXPECT_EQ(std::memcmp(once.pixels(), incremental.pixels(), once.byteCount()), 0) << c.name;
        else
            for (unsigned c4 = 0; c4 < 4; ++c4)
                EXPECT_NEAR(hdrPixel(once, 2, 1)[c4], hdrPixel(incremental, 2, 1)[c4], 1e-6f) << c.name;
    }
}

TEST(BlendableImage, IncrementalBlendRefusals)
{
    BlendableImage target;
    {
        NodesTestLog log;
        target.finishIncrementalBlend();
        EXPECT_EQ(target.type(), LDR_RGBA);
        EXPECT_EQ(target.width(), 0u);
        EXPECT_EQ(target.pixels(), nullptr);
    }
    BlendableImage empty;
    RefPtr<BlendableImage> weightless = hdr(1.0f, 0.0f, true);
    RefPtr<BlendableImage> first = hdr(1.0f, 1.0f, true);
    RefPtr<BlendableImage> otherSize = hdr(1.0f, 1.0f, true, 2, 2);
    struct Case
    {
        const BlendableImage* source;
        const char* line;
    };
    // The weightless image matches the accumulator in size and type, so its weight alone causes
    // the refusal.
    const Case cases[] = {
        {&empty, "Can't accumulate empty HDR buffers"},
        {weightless.get(), "Blend image with invalid weight passed."},
        {otherSize.get(), "Mismatching incremental blend image"},
    };
    ASSERT_TRUE(target.accumulate(*first));
    for (const Case& c : cases)
    {
        NodesTestLog log;
        EXPECT_FALSE(target.accumulate(*c.source)) << c.line;
        EXPECT_TRUE(NodesTestLog::contains(c.line)) << c.line;
    }
    target.finishIncrementalBlend();
    // The total is still that of first: refused sources must not add their weight.
    EXPECT_EQ(target.weight(), 1.0f);
}

TEST(BlendableImage, CopyToLdrClampsRoundsAndZeroesNaN)
{
    RefPtr<BlendableImage> source(new BlendableImage);
    ASSERT_TRUE(source->resize(HDR_RGBA, true, {2, 1}));
    fillHdr(*source, 0.0f, 0.0f, 0.0f, 0.0f);
    auto* values = reinterpret_cast<float*>(source->pixels());
    // Times 255, 0.5 gives 127.5 and the even 128, 0.1 gives 25.5 and the even 26, 0.998 gives
    // 254.49 and 254, 0.002 gives 0.51 and 1. The NaN sits in alpha, which converts like colour.
    const float in[8] = {0.5f, -1.0f, 2.0f, std::nanf(""), 0.1f, 1.0f, 0.998f, 0.002f};
    std::memcpy(values, in, sizeof in);
    source->setWeight(3.0f);
    BlendableImage target;
    source->copyToLdr(target);
    EXPECT_EQ(target.type(), LDR_RGBA);
    EXPECT_TRUE(target.isLinear());
    EXPECT_EQ(target.weight(), 3.0f);
    EXPECT_EQ(std::vector<unsigned char>(target.pixels(), target.pixels() + 8),
              (std::vector<unsigned char>{128, 0, 255, 0, 26, 255, 254, 1}));

    BlendableImage emptyHdr;
    // A size of 0 by 0 is accepted and has no block. The target then has to drop the pixels of the
    // first conversion, yet take the matching type and flag.
    ASSERT_TRUE(emptyHdr.resize(HDR_RGBA, true, {0, 0}));
    emptyHdr.copyToLdr(target);
    EXPECT_EQ(target.type(), LDR_RGBA);
    EXPECT_EQ(target.pixels(), nullptr);
    EXPECT_TRUE(target.isLinear());
}

TEST(BlendableImage, ByteConversionRoundsAsTheLibraryDoes)
{
    // Every float on a fine grid over and beyond 0..1, and the halves between two bytes.
    int wrong = 0;
    // An integer counter keeps step errors from building up between -0.02 and 1.02. Misses are
    // counted, which leaves one assertion for about a million values.
    for (int i = -20000; i <= 1020000; ++i)
    {
        const float v = float(i) / 1000000.0f;
        const float scaled = 255.0f * v;
        // The bounds come first, so NaN and values outside the range don't reach the cast.
        // nearbyint follows the current rounding mode, by default nearest with halves to even.
        const int expected = !(scaled > 0.0f) ? 0 : scaled >= 255.0f ? 255 : int(std::nearbyint(scaled));
        wrong += BlendableImage::toByte(v) != expected;
    }
    for (int n = 0; n < 255; ++n)
    {
        // Dividing and multiplying again may miss n + 0.5 slightly, so the expectation uses the
        // same product instead of n.
        const float half = (float(n) + 0.5f) / 255.0f;
        wrong += BlendableImage::toByte(half) != int(std::nearbyint(255.0f * half));
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(BlendableImage::toByte(std::nanf("")), 0);
    EXPECT_EQ(BlendableImage::toByte(INFINITY), 255);
    EXPECT_EQ(BlendableImage::toByte(-INFINITY), 0);
}

TEST(BlendableImage, ImpossibleSizesLeaveAnEmptyImage)
{
    RefPtr<BlendableImage> image = hdr(1.0f, 1.0f, true);
    NodesTestLog log;
    // 2^40 pixels exceed maxPixels, 2^28. The pitch of 2^24 bytes fits 32 bits, so it is the pixel
    // limit that refuses.
    EXPECT_FALSE(image->resize(HDR_RGBA, true, {1u << 20, 1u << 20}));
    EXPECT_EQ(image->width(), 0u);
    EXPECT_EQ(image->height(), 0u);
    EXPECT_EQ(image->pixels(), nullptr);
    EXPECT_EQ(NodesTestLog::count(), 1u);
}

TEST(RenderResult, ResetZeroesPixelsAndStatistics)
{
    RenderResult result;
    ASSERT_TRUE(result.resize(HDR_RGBA, true, {3, 2}));
    fillHdr(result, 9.0f, 9.0f, 9.0f, 9.0f);
    result.samples = 12.0f;
    result.changeLevel = 5;
    result.renderPassId = RENDER_PASS_DIFFUSE_DIRECT;
    // The byte size stays the same, so old pixels could survive in a kept block; the byte loop
    // below would show them. The fields were given other values above for the same reason.
    result.reset(HDR_RGBA, false, {3, 2});
    EXPECT_EQ(result.samples, 0.0f);
    EXPECT_EQ(result.changeLevel, 0u);
    EXPECT_EQ(result.subsampling, 1u);
    EXPECT_EQ(result.renderPassId, RENDER_PASS_BEAUTY);
    EXPECT_FALSE(result.isLinear());
    for (size_t i = 0; i < result.byteCount(); ++i)
        ASSERT_EQ(result.pixels()[i], 0) << i;
    result.clear();
    EXPECT_EQ(result.type(), LDR_RGBA);
    EXPECT_EQ(result.width(), 0u);
}

// Most statistics come from the weight, so expected sums can be read off it: weight 3 means 3
// samples, 30 per second and a render time of 3.
RefPtr<RenderResult> result(float value, float weight, uint64_t changeLevel)
{
    RefPtr<RenderResult> r(new RenderResult);
    r->reset(HDR_RGBA, true, {5, 3});
    fillHdr(*r, value, value, value, 1.0f);
    r->setWeight(weight);
    r->changeLevel = changeLevel;
    r->samples = weight;
    r->regionSamples = 1.0f;
    r->samplesPerSecond = 10.0f * weight;
    r->renderTime = weight;
    r->maxSamples = 500.0f;
    r->renderPassId = RENDER_PASS_EMIT;
    return r;
}

TEST(RenderResult, BlendCombinesImagesAndStatistics)
{
    RefPtr<RenderResult> a = result(0.0f, 1.0f, 3);
    RefPtr<RenderResult> b = result(1.0f, 3.0f, 3);
    RenderResult blended;
    ASSERT_TRUE(blended.blend({a.get(), b.get()}));
    EXPECT_FLOAT_EQ(hdrPixel(blended, 1, 1)[0], 0.75f);
    EXPECT_EQ(blended.weight(), 4.0f);
    // Samples add up to 1 + 3, their rates to 10 + 30 and region samples to 1 + 1, but the render
    // time is 3, the longer one and not the sum.
    EXPECT_EQ(blended.samples, 4.0f);
    EXPECT_EQ(blended.samplesPerSecond, 40.0f);
    EXPECT_EQ(blended.regionSamples, 2.0f);
    EXPECT_EQ(blended.renderTime, 3.0f);
    EXPECT_EQ(blended.maxSamples, 500.0f);
    EXPECT_EQ(blended.changeLevel, 3u);
    EXPECT_EQ(blended.renderPassId, RENDER_PASS_EMIT);

    // The images alone would blend; the different changeLevel is enough for a refusal.
    RefPtr<RenderResult> otherLevel = result(1.0f, 3.0f, 4);
    NodesTestLog log;
    EXPECT_FALSE(blended.blend({a.get(), otherLevel.get()}));
    EXPECT_TRUE(NodesTestLog::contains("Can't blend mismatching render results."));
    EXPECT_EQ(blended.weight(), 4.0f);
    // An empty list succeeds here and empties the result, whereas BlendableImage::blend reports an
    // error for it.
    ASSERT_TRUE(blended.blend({}));
    EXPECT_EQ(blended.width(), 0u);
}

TEST(RenderResult, AccumulateAddsSamplesAndTakesTheRest)
{
    RefPtr<RenderResult> a = result(1.0f, 2.0f, 3);
    RefPtr<RenderResult> b = result(3.0f, 2.0f, 4);
    // Together with changeLevel these fields differ from those of a. Unlike blend, accumulate
    // accepts that, and the values of b, added last, are expected.
    b->maxSamples = 800.0f;
    b->subsampling = 2;
    RenderResult target;
    // The sources carry RENDER_PASS_EMIT; the target must keep its own pass.
    target.renderPassId = RENDER_PASS_SSS;
    ASSERT_TRUE(target.accumulate(*a));
    ASSERT_TRUE(target.accumulate(*b));
    EXPECT_EQ(target.samples, 4.0f);
    EXPECT_EQ(target.regionSamples, 2.0f);
    // Render times add up here, 2 + 2, unlike in blend.
    EXPECT_EQ(target.renderTime, 4.0f);
    EXPECT_EQ(target.maxSamples, 800.0f);
    EXPECT_EQ(target.changeLevel, 4u);
    EXPECT_EQ(target.subsampling, 2u);
    EXPECT_EQ(target.renderPassId, RENDER_PASS_SSS);
    target.finishIncrementalBlend();
    EXPECT_FLOAT_EQ(hdrPixel(target, 0, 0)[0], 2.0f);

    RenderResult taken;
    // Pixels and statistics move together, which leaves target empty with 0 samples.
    taken.takeFrom(target);
    EXPECT_EQ(taken.samples, 4.0f);
    EXPECT_EQ(taken.width(), 5u);
    EXPECT_EQ(target.width(), 0u);
    EXPECT_EQ(target.samples, 0.0f);
}

} // namespace blendableImageTest
