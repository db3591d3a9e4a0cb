// The parameter block as the kernels read it: every field at its offset, the filler where
// nothing is written, and the pass buffers reaching the kernels through their slots.
#include "cuda/KernelParams.h"

#include "cuda/KernelSetTestSupport.h"
#include "cuda/RenderPassBuffers.h"

#include <gtest/gtest.h>

namespace kernelParamsTest {

using namespace kernelParams;

// The floats all differ from one another, as do the two depths, so two fields swapped in the image
// would show up.
KernelSettingsFields sampleSettings()
{
    KernelSettingsFields settings;
    settings.rayEpsilon = 0.0001f;
    settings.pathTermPower = 0.3f;
    settings.filterRadius = 0.6f;
    settings.causticBlur = 0.2f;
    settings.giClamp = 7.5f;
    settings.maxDiffuseDepth = 5;
    settings.maxGlossyDepth = 9;
    settings.alphaChannel = 1;
    settings.alphaShadows = 1;
    settings.keepEnvironment = 0;
    settings.padding35 = 0x55; // must not reach the kernels
    settings.coherentRatio = 0.25f;
    return settings;
}

// The settings are copied into the job, but the samples are only pointed to: the caller's array
// must outlive every use of the job. The scalar values differ from KernelJob's defaults, so a
// field that was not carried over would be noticed.
KernelJob sampleJob(const std::uint32_t* samples)
{
    KernelJob job;
    job.setCommon(sampleSettings());
    job.renderLayer.enabled = 1;
    // Needs 17 bits, one more than the image has room for, to show that only 0x2345 arrives.
    job.renderLayer.layerId = 0x12345;
    job.renderLayer.invert = 1;
    job.renderLayer.visibilityOnly = 1;
    job.motionBlur = 0;
    job.subsample = 2;
    job.clayMode = 3;
    job.noInstances = 1;
    job.emitterInfo[0] = -4;
    job.emitterInfo[1] = 17;
    job.sampleBlock = samples;
    job.workItem.regionMin[0] = 10;
    job.workItem.regionMin[1] = 20;
    job.workItem.regionMax[0] = 30;
    job.workItem.regionMax[1] = 40;
    // The window is the region grown by this margin on each side: 10 - 2 = 8 at the low corner and
    // 30 + 2 = 32 at the high one.
    job.workItem.windowMin[0] = 8;
    job.workItem.windowMin[1] = 18;
    job.workItem.windowMax[0] = 32;
    job.workItem.windowMax[1] = 42;
    job.workItem.margin = 2;
    // Both corners belong to the window, hence the extra one: 32 - 8 + 1 = 25 and 42 - 18 + 1 =
    // 25.
    job.workItem.windowSize[0] = 25.0f;
    job.workItem.windowSize[1] = 25.0f;
    job.rootSample = 1.5f;
    job.weightedSamples = 12.0f;
    return job;
}

// Covers the half-open range from first up to, but not including, end; an empty range passes.
bool allBytesAre(const KernelParamsImage& image, std::size_t first, std::size_t end, std::uint8_t value)
{
    for (std::size_t offset = first; offset < end; ++offset)
        if (image[offset] != value)
            return false;
    return true;
}

} // namespace kernelParamsTest

using namespace kernelParamsTest;

// Gives each test a bound device and two buffer tables that have neither size nor passes yet. A
// test sets up what it needs and leaves the rest empty, which is itself one of the cases under
// test.
class KernelParamsTest : public cudaTest::DriverTest
{
protected:
    void SetUp() override
    {
        cudaTest::DriverTest::SetUp();
        ASSERT_TRUE(initCudaDriver());
        bound = std::make_unique<cudaTest::BoundDevice>();
        ASSERT_TRUE(bound->device.bindToThread());
        // The second argument is the element size in bytes: 16 for a float4 pixel, 4 for a single
        // float.
        film = std::make_unique<RenderPassBuffers>(bound->device, 16);
        alpha = std::make_unique<RenderPassBuffers>(bound->device, 4);
        device.randomSeed = 0xA5A5F00D;
    }

    void TearDown() override
    {
        // The tables were built on the bound device, so they go before it, and the driver fixture
        // is torn down last.
        film.reset();
        alpha.reset();
        bound.reset();
        cudaTest::DriverTest::TearDown();
    }

    // The view only borrows the fixture's tables, so it must not be used after TearDown.
    RenderPassBufferView view()
    {
        RenderPassBufferView result;
        result.film = film.get();
        result.alpha = alpha.get();
        // A made-up address is enough, because building the image stores the number and never
        // follows it.
        result.instanceMatrices = {0x7000, 64};
        return result;
    }

    // Only its random seed matters here; the builder reads nothing else from the device.
    kernelSetTest::StubRenderDevice device;
    // Declared before the tables so that, if members are destroyed without TearDown having reset
    // them, the tables still go first.
    std::unique_ptr<cudaTest::BoundDevice> bound;
    std::unique_ptr<RenderPassBuffers> film;
    std::unique_ptr<RenderPassBuffers> alpha;
};

TEST_F(KernelParamsTest, EveryFieldLandsAtItsOffset)
{
    film->setSize(40, 30);
    ASSERT_TRUE(film->addPass(RENDER_PASS_BEAUTY));
    // Three pass ids share one buffer, which exercises the case of several ids leading to the same
    // slot.
    ASSERT_TRUE(film->addSharedBuffer(
        {RENDER_PASS_LAYER_SHADOWS, RENDER_PASS_LAYER_BLACK_SHADOWS, RENDER_PASS_LAYER_COLOR_SHADOWS}));
    ASSERT_TRUE(film->addPass(RENDER_PASS_LIGHT_8));
    alpha->setSize(40, 30);
    ASSERT_TRUE(alpha->addPass(RENDER_PASS_BEAUTY));
    std::uint32_t samples[sampleBlockWords];
    // Every word gets its own value, so a block shifted by even one word fails the comparison
    // below.
    for (std::uint32_t i = 0; i < sampleBlockWords; ++i)
        samples[i] = 1000 + i;

    // Left uninitialised: whatever the checks below find has to come from the builder.
    KernelParamsImage image;
    buildKernelParams(device, view(), sampleJob(samples), image);

    EXPECT_EQ(kernelParam<float>(image, rayEpsilon), 0.0001f);
    EXPECT_EQ(kernelParam<float>(image, pathTermPower), 0.3f);
    EXPECT_EQ(kernelParam<float>(image, filterRadius), 0.6f);
    EXPECT_EQ(kernelParam<float>(image, causticBlur), 0.2f);
    EXPECT_EQ(kernelParam<float>(image, giClamp), 7.5f);
    EXPECT_EQ(kernelParam<std::int32_t>(image, maxDiffuseDepth), 5);
    EXPECT_EQ(kernelParam<std::int32_t>(image, maxGlossyDepth), 9);
    EXPECT_EQ(image[alphaChannel], 1);
    EXPECT_EQ(image[alphaShadows], 1);
    EXPECT_EQ(image[keepEnvironment], 0);
    // The settings carried 0x55 in this byte; the builder overwrites it after copying the common
    // run.
    EXPECT_EQ(image[commonPadding], 0);
    EXPECT_EQ(kernelParam<float>(image, coherentRatio), 0.25f);
    EXPECT_EQ(kernelParam<float>(image, coherentRatioCopy), 0.25f);

    EXPECT_EQ(kernelParam<std::uint32_t>(image, filmWidth), 40u);
    EXPECT_EQ(kernelParam<std::uint32_t>(image, filmHeight), 30u);
    EXPECT_EQ(kernelParam<std::uint32_t>(image, randomSeed), 0xA5A5F00Du);
    EXPECT_EQ(kernelParam<std::uint32_t>(image, subsample), 2u);
    EXPECT_EQ(kernelParam<std::uint32_t>(image, clayMode), 3u);
    EXPECT_EQ(kernelParam<std::int32_t>(image, emitterInfo), -4);
    EXPECT_EQ(kernelParam<std::int32_t>(image, emitterInfo + 4), 17);
    EXPECT_EQ(kernelParam<std::uint64_t>(image, instanceMatrices), 0x7000u);
    // Region minimum, region maximum, window minimum and window maximum, x before y, lie back to
    // back in four-byte steps from regionMin.
    const std::uint32_t corners[8] = {10, 20, 30, 40, 8, 18, 32, 42};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(kernelParam<std::uint32_t>(image, regionMin + 4 * i), corners[i]) << i;
    EXPECT_EQ(kernelParam<std::uint32_t>(image, margin), 2u);
    EXPECT_EQ(kernelParam<float>(image, windowWidth), 25.0f);
    EXPECT_EQ(kernelParam<float>(image, windowHeight), 25.0f);
    EXPECT_EQ(kernelParam<float>(image, rootSample), 1.5f);
    EXPECT_EQ(kernelParam<float>(image, weightedSamples), 12.0f);
    // Mask bits are not slot numbers: 0x400000 is bit 22, while the highest slot filled below is
    // 21. 3072 is bits 10 and 11.
    EXPECT_EQ(kernelParam<std::uint32_t>(image, passMask), 1u | 3072u | 0x400000u);
    EXPECT_EQ(kernelParam<std::uint16_t>(image, renderLayerId), 0x2345u);
    EXPECT_EQ(image[renderLayerInvert], 1);
    EXPECT_EQ(image[renderLayerVisibilityOnly], 1);
    // Reading all four bytes also catches filler left above the one-byte flag.
    EXPECT_EQ(kernelParam<std::uint32_t>(image, motionBlur), 0u);
    EXPECT_EQ(kernelParam<std::uint32_t>(image, noInstances), 1u);

    // Every shadow id reaches slot 10 through the one shared buffer.
    const std::uint64_t shadows = film->buffer(RENDER_PASS_LAYER_SHADOWS).ptr;
    // Walks every slot, not just the filled ones, so an address written to a wrong slot fails as
    // well.
    for (std::uint32_t slot = 0; slot < passSlots; ++slot)
    {
        const std::uint64_t expected = slot == 0    ? film->buffer(RENDER_PASS_BEAUTY).ptr
                                       : slot == 10 ? shadows
                                       : slot == 21 ? film->buffer(RENDER_PASS_LIGHT_8).ptr
                                                    : 0;
        EXPECT_EQ(kernelParam<std::uint64_t>(image, float4Buffers + 8 * slot), expected) << slot;
        EXPECT_EQ(kernelParam<std::uint64_t>(image, floatBuffers + 8 * slot),
                  slot == 0 ? alpha->buffer(RENDER_PASS_BEAUTY).ptr : 0)
            << slot;
    }
    // Without this, a null shared buffer would match an unwritten slot 10 and the loop would pass
    // for nothing.
    EXPECT_NE(shadows, 0u);
    EXPECT_EQ(kernelParam<std::uint32_t>(image, float4Pitch), film->buffers().front().pitch);
    // These bytes lie in the area the builder clears, so they hold zero rather than filler.
    EXPECT_EQ(kernelParam<std::uint32_t>(image, float4Pitch + 4), 0u);
    EXPECT_EQ(kernelParam<std::uint32_t>(image, floatPitch), alpha->buffers().front().pitch);
    for (std::uint32_t i = 0; i < sampleBlockWords; ++i)
        EXPECT_EQ(kernelParam<std::uint32_t>(image, sampleBlock + 4 * i), 1000 + i);

    // What nobody writes keeps the filler, the kernel block above all.
    const std::pair<std::size_t, std::size_t> fillerRanges[] = {{36, 80}, {108, 112}, {716, 728}};
    // The ranges are half-open: {36, 80} checks the 44 bytes from 36 to 79.
    for (const auto& range : fillerRanges)
        EXPECT_TRUE(allBytesAre(image, range.first, range.second, filler)) << range.first;
}

// Builds twice into the same image: first with an alpha table that exists but is empty and no
// sample block, then with no tables at all.
TEST_F(KernelParamsTest, AbsentPartsLeaveZeroesOrFiller)
{
    film->setSize(16, 16);
    ASSERT_TRUE(film->addPass(RENDER_PASS_BEAUTY));
    KernelJob job = sampleJob(nullptr);
    job.renderLayer.enabled = 0; // its id, invert and visibility flags must not leak through

    KernelParamsImage image;
    buildKernelParams(device, view(), job, image);

    EXPECT_TRUE(allBytesAre(image, sampleBlock, blockBytes, filler));
    // Four bytes cover the 16-bit id and the two one-byte flags behind it.
    EXPECT_TRUE(allBytesAre(image, renderLayerId, renderLayerId + 4, 0));
    EXPECT_TRUE(allBytesAre(image, floatBuffers, floatPitch + 4, 0));
    // The film still has its beauty pass, so the empty alpha table must not affect the float4
    // addresses.
    EXPECT_NE(kernelParam<std::uint64_t>(image, float4Buffers), 0u);

    // Without any buffer table the whole address area and both pitches are zero.
    buildKernelParams(device, RenderPassBufferView{}, job, image);
    // The first build left a beauty address here, so zeroes also prove that a rebuild keeps
    // nothing of the previous image.
    EXPECT_TRUE(allBytesAre(image, float4Buffers, floatPitch + 4, 0));
    EXPECT_EQ(kernelParam<std::uint32_t>(image, filmWidth), 0u);
    EXPECT_EQ(kernelParam<std::uint32_t>(image, passMask), 0u);
}
