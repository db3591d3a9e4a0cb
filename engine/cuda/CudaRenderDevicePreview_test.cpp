// Material previews on a device: the preview launch's parameter block and kernel choice, the
// preview film's sizes and failures, and a rendered preview that shows its object.
#include "cuda/CudaRenderDeviceTestSupport.h"
#include "cuda/KernelSetTestSupport.h"
#include "image/BlendableImage.h"
#include "render/ImagerParams.h"
#include "render/ImagerSettingsData.h"
#include "render/PreviewSettings.h"
#include "render/KernelSettingsData.h"
#include "render/SpectralTables.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace devicePreviewTest {

// The bytes a preview launch writes: offset and size.
const std::pair<std::size_t, std::size_t> writtenRanges[] = {
    {0, 28},    // ray epsilon to the maximum glossy depth
    {29, 2},    // alpha shadows, keep environment
    {40, 24},   // the preview record's first words, the radius and the two size terms
    {80, 28},   // film size, seed, subsample, clay mode, emitter info
    {120, 56},  // work item (zero), weighted samples, pass mask
    {180, 12},  // coherent ratio copy, motion blur, no instances
    {192, 8},   // float4 slot 0
    {448, 4},   // float4 pitch
    {456, 8},   // float slot 0
    {712, 4},   // float pitch
};

// Ranges are half open: {29, 2} covers bytes 29 and 30 but not 31. An offset in no range is one
// the launch must leave at the filler value.
bool written(std::size_t offset)
{
    for (const auto& range : writtenRanges)
        if (offset >= range.first && offset < range.first + range.second)
            return true;
    return false;
}

// The numbers differ from field to field, so a value stored in the wrong place shows up. The size
// terms match a 21 x 30 preview: 24 x 32 after rounding for the first pair, and the plain 21 and
// 30 for the requested pair.
CudaKernelSet::PreviewRequest requestOf(std::int32_t objectType, const PitchedDeviceMemory& output)
{
    CudaKernelSet::PreviewRequest request;
    request.output = output;
    request.widthTerm = 24 * 8;
    request.heightTerm = 32 * 4;
    request.seed = 77;
    request.maxDiffuseDepth = 3;
    request.maxGlossyDepth = 5;
    request.record.previewObjectType = objectType;
    request.record.previewSize = 2.0f;
    request.record.shaderNodeIndex = 9;
    request.record.previewFlag = 1;
    request.requestedWidthTerm = 21 * 4.0f;
    request.requestedHeightTerm = 30 * 2.0f;
    request.weightedSamples = 4.0f;
    return request;
}

} // namespace devicePreviewTest

using namespace devicePreviewTest;

class KernelSetPreviewTest : public kernelSetTest::KernelSetFixture
{
protected:
    // The kernel set is bound before the film is allocated, and the logs are cleared last so that
    // they start with the test's own calls.
    void SetUp() override
    {
        KernelSetFixture::SetUp();
        ASSERT_TRUE(set->bind());
        output = bound->device.allocPitchedMemory(16, 24, 32);
        ASSERT_FALSE(output.empty());
        cudaStandIn::clearLogs();
    }
    void TearDown() override
    {
        // The film goes back before the base fixture takes down what it was allocated on.
        bound->device.freePitchedMemory(output);
        KernelSetFixture::TearDown();
    }
    PitchedDeviceMemory output;
};

TEST_F(KernelSetPreviewTest, TheParameterBlockHoldsThePreviewAndTheFillerElsewhere)
{
    ASSERT_TRUE(set->launchPreview(requestOf(2, output)));
    const KernelParamsImage image = uploadedParams();
    namespace kp = kernelParams;
    // requestOf sets none of the next three values, nor the preview radius checked below. The
    // launch has to supply them itself.
    EXPECT_FLOAT_EQ(kernelParam<float>(image, kp::rayEpsilon), 0.0002f);
    EXPECT_FLOAT_EQ(kernelParam<float>(image, kp::pathTermPower), 0.3f);
    EXPECT_FLOAT_EQ(kernelParam<float>(image, kp::giClamp), 1e30f);
    EXPECT_EQ(kernelParam<std::int32_t>(image, kp::maxDiffuseDepth), 3);
    EXPECT_EQ(kernelParam<std::int32_t>(image, kp::maxGlossyDepth), 5);
    EXPECT_EQ(image[kp::alphaShadows], 1);
    EXPECT_EQ(image[kp::keepEnvironment], 1);
    EXPECT_EQ(kernelParam<std::int32_t>(image, kp::previewObjectType), 2);
    EXPECT_FLOAT_EQ(kernelParam<float>(image, kp::previewSize), 2.0f);
    EXPECT_EQ(kernelParam<std::uint16_t>(image, kp::previewShaderNode), 9);
    EXPECT_EQ(image[kp::previewFlag], 1);
    EXPECT_FLOAT_EQ(kernelParam<float>(image, kp::previewRadius), 1.0f);
    EXPECT_FLOAT_EQ(kernelParam<float>(image, kp::previewWidthTerm), 84.0f);
    EXPECT_FLOAT_EQ(kernelParam<float>(image, kp::previewHeightTerm), 60.0f);
    // The film size in the block is the pair of size terms, 24 * 8 and 32 * 4, not the 24 x 32
    // pixels of the buffer.
    EXPECT_EQ(kernelParam<std::uint32_t>(image, kp::filmWidth), 192u);
    EXPECT_EQ(kernelParam<std::uint32_t>(image, kp::filmHeight), 128u);
    EXPECT_EQ(kernelParam<std::uint32_t>(image, kp::randomSeed), 77u);
    EXPECT_EQ(kernelParam<std::uint32_t>(image, kp::subsample), 1u);
    EXPECT_FLOAT_EQ(kernelParam<float>(image, kp::weightedSamples), 4.0f);
    EXPECT_EQ(kernelParam<std::uint32_t>(image, kp::passMask), 1u);
    // The colour buffer takes the first float4 slot with its pitch. The first float slot is
    // written too, but as zero, because a preview has no float buffer.
    EXPECT_EQ(kernelParam<std::uint64_t>(image, kp::float4Buffers), output.ptr);
    EXPECT_EQ(kernelParam<std::uint32_t>(image, kp::float4Pitch), output.pitch);
    EXPECT_EQ(kernelParam<std::uint64_t>(image, kp::floatBuffers), 0u);
    // The work item is expected as zeros and not as filler: the launch clears it although a
    // preview has no film window.
    for (std::size_t offset = kp::regionMin; offset < kp::weightedSamples; ++offset)
        EXPECT_EQ(image[offset], 0) << offset;
    // Catches stray writes. Bytes outside writtenRanges must still hold the filler, so a launch
    // that starts to write another parameter needs a range for it there.
    for (std::size_t offset = 0; offset < image.size(); ++offset)
    {
        if (!written(offset))
        {
            EXPECT_EQ(image[offset], kp::filler) << "byte " << offset;
        }
    }
}

TEST_F(KernelSetPreviewTest, APlaneRunsTheTextureKernelAndASphereTheMaterialKernel)
{
    // Type 0 stands for an object type that is neither plane nor sphere and still gets the
    // material kernel. Only type 1 is expected to choose the texture kernel.
    const struct
    {
        std::int32_t objectType;
        const char* kernel;
    } cases[] = {{1, "do_texpreview"}, {2, "do_matpreview"}, {0, "do_matpreview"}};
    for (const auto& c : cases)
    {
        // Cleared for each case, so the log must hold exactly the one launch of this case.
        cudaStandIn::clearLogs();
        ASSERT_TRUE(set->launchPreview(requestOf(c.objectType, output))) << c.kernel;
        const std::vector<cudaStandIn::LaunchRecord> log = cudaStandIn::launchLog();
        ASSERT_EQ(log.size(), 1u) << c.kernel;
        EXPECT_EQ(log[0].kernel, c.kernel);
        // 24 columns of 8 threads, 32 rows in blocks of four rows of 32 samples.
        EXPECT_EQ(log[0].grid[0], 24u);
        // Grid times block gives back the size terms of the request: 24 * 8 = 192 across and 8 *
        // 16 = 128 down.
        EXPECT_EQ(log[0].grid[1], 8u);
        EXPECT_EQ(log[0].block[0], 8u);
        EXPECT_EQ(log[0].block[1], 16u);
    }
}

using renderDeviceTest::RenderDeviceTest;

class CudaRenderDevicePreviewTest : public RenderDeviceTest
{
};

TEST_F(CudaRenderDevicePreviewTest, ThePreviewFilmCoversWholeBlocksAndIsKeptForItsSize)
{
    withBoundDevice([](CudaRenderDevice& device) {
        // Stored sizes are multiples of 4, buffer widths of 8 and buffer heights of 16. So 50
        // gives 52, 56 and 64, a single pixel gives 4, 8 and 16, and 64 x 48 needs no rounding at
        // all.
        const struct
        {
            std::uint32_t width, height;
            std::uint32_t storedWidth, storedHeight, bufferWidth, bufferHeight;
        } cases[] = {
            {50, 50, 52, 52, 56, 64},
            {1, 1, 4, 4, 8, 16},
            {64, 48, 64, 48, 64, 48},
        };
        // Neighbouring cases differ in size, so each call has to replace the film of the case
        // before.
        for (const auto& c : cases)
        {
            ASSERT_TRUE(device.setPreviewSize(c.width, c.height)) << c.width;
            EXPECT_EQ(device.previewStoredSize()[0], c.storedWidth);
            EXPECT_EQ(device.previewStoredSize()[1], c.storedHeight);
            for (const PitchedDeviceMemory* buffer : {&device.previewColourBuffer(), &device.previewOutputBuffer()})
            {
                EXPECT_EQ(buffer->width, c.bufferWidth) << c.width;
                EXPECT_EQ(buffer->height, c.bufferHeight) << c.width;
            }
            EXPECT_EQ(device.previewColourBuffer().elementSize, 16u);
            EXPECT_EQ(device.previewOutputBuffer().elementSize, 4u);
        }
        // The last case left a 64 x 48 film. Asking for that size again must not allocate, which
        // the unchanged address shows.
        const std::uint64_t colour = device.previewColourBuffer().ptr;
        EXPECT_TRUE(device.setPreviewSize(64, 48));
        EXPECT_EQ(device.previewColourBuffer().ptr, colour) << "the same size keeps the film";
        EXPECT_TRUE(device.setPreviewSize(0, 0)) << "no size needs no film";
        EXPECT_TRUE(device.previewColourBuffer().empty());
    });
}

TEST_F(CudaRenderDevicePreviewTest, AFailedAllocationLeavesNoFilmAndABatchFails)
{
    withBoundDevice([this](CudaRenderDevice& device) {
        // The first use fails the colour buffer and the second the output buffer. In the second
        // round a colour buffer already exists when the failure comes and has to be dropped again.
        for (unsigned use : {1u, 2u})
        {
            device.freePreviewBuffers();
            clearLines();
            cudaStandIn::failCall("cuMemAllocPitch", use, CUDA_ERROR_OUT_OF_MEMORY);
            EXPECT_FALSE(device.setPreviewSize(40, 40)) << use;
            EXPECT_EQ(countLinesContaining("device 0: failed to allocate preview buffer"), 1) << use;
            EXPECT_TRUE(device.previewColourBuffer().empty());
            EXPECT_TRUE(device.previewOutputBuffer().empty());
            // A size of zero after the failure keeps the next request for 40 x 40 from being taken
            // for the film already held.
            EXPECT_EQ(device.previewSize()[0], 0u);
        }
        KernelSettingsData kernel;
        // A value no batch returns, so the zero checked below must have been written by the failed
        // call.
        std::uint32_t samples = 99;
        EXPECT_FALSE(device.renderPreview(kernel, 1.0f, samples));
        EXPECT_EQ(samples, 0u);
        EXPECT_EQ(countLinesContaining("device 0: preview failed"), 1);
    });
}

// The built-in diffuse material on a sphere in the middle of a 32 x 24 image: tone mapped to
// 8 bits, the sphere stands out from the checkerboard behind it, and a plane fills the image.
TEST_F(CudaRenderDevicePreviewTest, ASphereShowsInTheMiddleAndAPlaneFillsTheImage)
{
    withBoundDevice([](CudaRenderDevice& device) {
        // The height is not a multiple of 16, so the buffers get 32 rows while the image must
        // still come out with 24.
        const std::uint32_t width = 32, height = 24;
        // What the render thread gives every device when it starts: the colour tables.
        const SpectralTables& tables = spectralTables();
        ASSERT_TRUE(device.uploadTransferTables(tables.cmfTable.data()));
        ASSERT_TRUE(device.uploadColorTables(tables.rgbSpectrumTables[0].data(), tables.rgbSpectrumTables[1].data()));
        ASSERT_TRUE(device.setPreviewSize(width, height));
        // The imager every preview starts from.
        const PreviewSettings defaults;
        for (std::int32_t type : {2, 1})
        {
            // Batches add to the colour buffer. Without clearing it, the plane would be rendered
            // on top of the sphere's samples.
            device.clearPreview();
            KernelSettingsData kernel;
            // Replaces the kernel's fields as a whole, so the object, size and shader set below
            // must come after it.
            kernel.setPayload(defaults.kernel.payload());
            kernel.preview.previewObjectType = type;
            kernel.preview.previewSize = 1.0f;
            kernel.preview.shaderNodeIndex = 0xFFFE;
            std::uint32_t samples = 0;
            ASSERT_TRUE(device.renderPreview(kernel, 1.0f, samples));
            EXPECT_EQ(samples, 32u);
            ImagerParams params;
            // The block given to tone mapping is prepared from these parameters, so they have to
            // take over the imager's settings first.
            params.update(*defaults.imager, false, 0);
            BlendableImage image;
            ASSERT_TRUE(device.runPreviewToneMapping(params.prepare(0, false, true, kernel), image));
            ASSERT_EQ(image.width(), width);
            ASSERT_EQ(image.height(), height);
            // The pixels are read below as four bytes each, which holds just for an 8-bit image.
            ASSERT_FALSE(image.isHdr());
            // Rows are pitch bytes apart and pixels four bytes, and the + 1 picks the second
            // channel. For the centre at (16, 12) that is byte 12 * pitch + 65.
            auto green = [&](std::uint32_t x, std::uint32_t y) { return int(image.pixels()[y * image.pitch() + x * 4 + 1]); };
            const int centre = green(width / 2, height / 2), corner = green(0, 0);
            // Rules out a black image, which would pass the plane's check with a difference of
            // zero.
            EXPECT_GT(centre, 20) << type;
            if (type == 2)
            {
                // The sign is ignored: the sphere may be brighter or darker than the checkerboard
                // in the corner, as long as the two are more than 20 of 255 steps apart.
                EXPECT_GT(std::abs(centre - corner), 20) << "the sphere stands out from the background";
            }
            else
            {
                EXPECT_LT(std::abs(centre - corner), 30) << "the plane is lit evenly from corner to centre";
            }
        }
    });
}
