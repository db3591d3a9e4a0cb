// The PMC kernel on a render device: selecting it creates the PMC buffers (their memory counts
// as runtime data), selecting another kernel or unbinding drops them, and its batches add the
// samples of their launches.

#include "cuda/CudaRenderDevice.h"

#include "cuda/CudaRenderDeviceTestSupport.h"
#include "cuda/KernelSetTestSupport.h"
#include "cuda/PmcHostBuffers.h"
#include "image/RenderPassIdSet.h"
#include "render/KernelSettingsData.h"

#include <gtest/gtest.h>

namespace renderDevicePmcTest
{

class CudaRenderDevicePmcTest : public renderDeviceTest::RenderDeviceTest
{
protected:
    // The value-initialised struct leaves the fields not set here at zero, so two calls with the
    // same type give equal settings. The second PMC step of the first test relies on that to see
    // no change.
    static KernelSettingsFields kernelOf(std::int32_t type)
    {
        KernelSettingsFields fields{};
        fields.nodeType = type;
        fields.pmc.explorationStrength = 0.3f;
        fields.pmc.parallelism = 0;
        return fields;
    }

    static void select(KernelSettingsData& settings, std::int32_t type) { settings.setPayload(kernelOf(type)); }

    // The window is given by its first and last pixel, hence width - 1 and height - 1: a 32 x 32
    // film runs from 0 to 31 on both axes.
    static KernelJob wholeFilm(std::uint32_t width, std::uint32_t height, float samplesSoFar)
    {
        KernelJob job;
        job.workItem = kernelSetTest::windowOf(0, 0, width - 1, height - 1);
        job.weightedSamples = samplesSoFar;
        return job;
    }
};

} // namespace renderDevicePmcTest

using namespace renderDevicePmcTest;

TEST_F(CudaRenderDevicePmcTest, SelectingPmcCreatesItsBuffersAndAnotherKernelDropsThem)
{
    withBoundDevice([&](CudaRenderDevice& device) {
        ASSERT_TRUE(device.setFilm(32, 32, false, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}), false));
        // The rows run in order and each starts from the kernel the row before left. PMC after PMC
        // keeps the buffers and reports no change, and the last row has to create them again after
        // the info kernel dropped them.
        const struct
        {
            std::int32_t type;
            bool buffers, changed;
        } steps[] = {{NT_KERN_PATHTRACING, false, false}, {NT_KERN_PMC, true, true}, {NT_KERN_PMC, true, false},
                     {NT_KERN_INFO, false, true}, {NT_KERN_PMC, true, true}};
        for (const auto& step : steps)
        {
            // Starts as the opposite of the expected answer, so a setKernel that leaves the flag
            // alone fails the check.
            bool changed = !step.changed;
            KernelSettingsData settings;
            select(settings, step.type);
            EXPECT_TRUE(device.setKernel(settings, changed));
            EXPECT_EQ(changed, step.changed) << "kernel " << step.type;
            EXPECT_EQ(device.pmcBuffers() != nullptr, step.buffers) << "kernel " << step.type;
        }

        // Taken while the buffers object already exists but before a batch has run. The final
        // check adds the whole deviceBytes() to this figure, so the chains' memory has to appear
        // during the batches.
        const std::uint64_t runtimeBefore = device.runtimeDataMemory();
        KernelSettingsData pmc;
        select(pmc, NT_KERN_PMC);
        clearLines();
        // Each batch adds one sample per pixel, so the batch number is also the weight the film
        // has gathered so far.
        for (int batch = 0; batch < 16; ++batch)
        {
            float samples = 0;
            ASSERT_TRUE(device.renderPmc(pmc, wholeFilm(32, 32, float(batch)), nullptr, samples));
            // Two chains of 128 threads over 1024 pixels: four launches, one sample per pixel.
            EXPECT_FLOAT_EQ(samples, 1.0f);
        }
        EXPECT_EQ(countLinesContaining("PMC failed"), 0);
        EXPECT_EQ(device.pmcBuffers()->chainCount(), 2u);
        EXPECT_GT(device.pmcBuffers()->deviceBytes(), 0u);
        EXPECT_EQ(device.runtimeDataMemory(), runtimeBefore + device.pmcBuffers()->deviceBytes())
            << "the chains' memory is runtime data";
    });
    // This is the fixture's pointer, not the lambda's reference. The device outlives the unbind,
    // so its state can still be read.
    EXPECT_EQ(device->pmcBuffers(), nullptr) << "unbinding drops the buffers";
}

TEST_F(CudaRenderDevicePmcTest, WithoutTheBuffersABatchFailsWithItsLine)
{
    // No kernel is selected on the device, so there are no PMC buffers, although the settings
    // passed to the batch name PMC. The -1 shows that a failed batch writes zero samples.
    withBoundDevice([&](CudaRenderDevice& device) {
        float samples = -1;
        KernelSettingsData pmc;
        select(pmc, NT_KERN_PMC);
        EXPECT_FALSE(device.renderPmc(pmc, wholeFilm(16, 16, 0), nullptr, samples));
        EXPECT_EQ(samples, 0.0f);
        EXPECT_EQ(countLinesContaining("device 0: PMC failed"), 1);
    });
}
