// The PMC launches of the kernel set: how a new render lays out its chains (with parallelism,
// multiprocessors and subsampling of 0), and the launch sequence of the seeding iterations and
// of the chains after them, on a device whose module holds the real kernels.

#include "cuda/CudaKernelSet.h"

#include "cuda/KernelSetTestSupport.h"
#include "cuda/PmcHostBuffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kernelSetPmcTest
{

class KernelSetPmcTest : public kernelSetTest::KernelSetFixture
{
protected:
    // Counts since the last clearLogs, so a test that wants the launches of one iteration must
    // clear the logs before it.
    std::size_t launches(const std::string& kernel)
    {
        std::size_t count = 0;
        for (const cudaStandIn::LaunchRecord& launch : cudaStandIn::launchLog())
            count += launch.kernel == kernel ? 1 : 0;
        return count;
    }

    // The remaining fields are zeroed, so the uploaded block is the same from run to run.
    PmcKernelFields pmcBlock(float explorationStrength, std::int32_t parallelism = 1)
    {
        PmcKernelFields block{};
        block.explorationStrength = explorationStrength;
        block.parallelism = parallelism;
        return block;
    }
};

} // namespace kernelSetPmcTest

using namespace kernelSetPmcTest;

// The expected values follow from the formulas of planPmc. In the last row 100 / 512 is 0 and
// becomes one chain; 1500 / 128 = 11.7 rounds up to a divisor of 12; and (4 + 8 + 7) / 4 gives a
// synchronisation every 4 launches.
TEST(KernelSetPmcPlan, ChainsDivisorAndSynchronisationFollowTheWindowAndTheDevice)
{
    constexpr std::uint32_t low = RenderEngine::PRIORITY_LOW, medium = RenderEngine::PRIORITY_MEDIUM,
                            high = RenderEngine::PRIORITY_HIGH;
    const struct
    {
        std::uint64_t pixels;
        std::uint32_t subsample;
        std::int32_t parallelism;
        std::uint32_t factor;
        std::int32_t multiprocessors;
        std::uint32_t priority;
        // The divisor also shows whether the chains were cut before it was computed: with s = 4
        // and one chain it is 46080 / 2048 = 22.5, rounded up to 23.
        std::uint32_t chains, divisor, syncEvery;
    } cases[] = {
        // 64 x 48: a chain per 512 pixels, fifteen iterations of 768 threads.
        {3072, 1, 1, 10, 4, high, 6, 60, 16},
        // Parallelism and multiprocessors of 0 count as 1: still room for the six chains.
        {3072, 1, 0, 10, 0, high, 6, 60, 16},
        {3072, 1, -3, 10, 0, low, 6, 60, 8},
        // Full HD is limited by the device: 2 x 10 x 8 chains.
        {1920 * 1080, 1, 2, 10, 8, medium, 160, 1519, 4},
        // Subsampling by 4 on the smallest device leaves less than a chain: one stays.
        {3072, 4, 0, 8, 0, low, 1, 23, 8},
        // Subsampling of 0 counts as 1.
        {3072, 0, 1, 10, 4, high, 6, 60, 16},
        // No pixels: one chain, and a divisor that divides.
        {0, 1, 0, 10, 0, high, 1, 1, 16},
        {100, 1, 4, 10, 2, high, 1, 12, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.pixels << " pixels, s " << c.subsample << ", parallelism "
                                          << c.parallelism << ", " << c.multiprocessors << " multiprocessors");
        const CudaKernelSet::PmcPlan plan =
            CudaKernelSet::planPmc(c.pixels, c.subsample, c.parallelism, c.factor, c.multiprocessors, c.priority);
        EXPECT_EQ(plan.chains, c.chains);
        EXPECT_EQ(plan.seedingDivisor, c.divisor);
        EXPECT_EQ(plan.syncEvery, c.syncEvery);
    }
}

// Majors 1, 4 and 6 surround the accepted ones, so a range check in place of the exact cases would
// fail here.
TEST(KernelSetPmcPlan, OnlyComputeMajorsTwoThreeAndFiveRunPmc)
{
    const struct
    {
        std::int32_t major;
        std::uint32_t factor;
    } cases[] = {{1, 0}, {2, 8}, {3, 10}, {4, 0}, {5, 10}, {6, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CudaKernelSet::pmcFactor(c.major), c.factor) << "major " << c.major;
}

// Sixteen calls on one set of buffers: fifteen that seed and one that runs the chains. The state
// between them lives in the buffers alone, which is why they are declared outside the loop.
TEST_F(KernelSetPmcTest, FifteenSeedingIterationsThenTheChainsRunFromTheirSeeds)
{
    ASSERT_TRUE(set->bind());
    PmcHostBuffers buffers(bound->device, owner);
    const KernelJob job = jobFor(kernelSetTest::windowOf(0, 0, 63, 47));
    for (int iteration = 0; iteration < 16; ++iteration)
    {
        SCOPED_TRACE(::testing::Message() << "iteration " << iteration);
        cudaStandIn::clearLogs();
        float samples = 0;
        // The iteration number serves as the samples so far. It is 0 only in the first call, which
        // sets the buffers up; any later 0 would lay the chains out again.
        ASSERT_TRUE(set->launchPmc(view, job, pmcBlock(0.7f), samples, buffers, float(iteration), nullptr));
        // Six chains of 128 threads cover the 3072 pixels in four launches: one sample per pixel.
        EXPECT_FLOAT_EQ(samples, 1.0f);
        EXPECT_EQ(buffers.chainCount(), 6u);
        EXPECT_EQ(launches("do_trace_paths"), 4u);
        const bool seeding = iteration < 15;
        // Four launches of each resampling kernel, one per trace launch. The offsets kernel is
        // among them because 768 states do not fit in one scan block.
        for (const char* kernel : {"do_cumsum_pmc_scan_blocks", "do_cumsum_pmc_add_offsets", "do_choose_seed_samples",
                                   "do_copy_seed_samples"})
            EXPECT_EQ(launches(kernel), seeding ? 4u : 0u) << kernel;
        const KernelParamsImage params = uploadedParams();
        // The requested 0.7 reaches the kernel only in the sixteenth call; before that the launch
        // replaces it with 1.
        EXPECT_EQ(kernelParam<float>(params, kernelParams::pmcExplorationStrength), seeding ? 1.0f : 0.7f);
        EXPECT_EQ(kernelParam<std::uint64_t>(params, kernelParams::pmcChainStates), buffers.chainStates().ptr);
        EXPECT_EQ(kernelParam<std::uint64_t>(params, kernelParams::pmcPathRecords), buffers.pathRecords().ptr);
        EXPECT_EQ(kernelParam<std::uint32_t>(params, kernelParams::pmcPathRecordLength), 30u);
        EXPECT_EQ(kernelParam<std::int32_t>(params, kernelParams::pmcParallelism), 1);
        // The host copy is still there after iteration 13 and gone after iteration 14, the
        // fifteenth, whose call uploads and frees it.
        EXPECT_EQ(buffers.hostChainStates().empty(), iteration >= 14) << "the seeds went up when seeding ended";
    }
    EXPECT_EQ(buffers.iteration, 16u);
}

// The fifteen iterations come first because seeding uploads 1 whatever the strength, which would
// hide the clamping. The window of 16 x 16 pixels keeps them short.
TEST_F(KernelSetPmcTest, TheLargeStepShareIsClampedOnceSeedingEnds)
{
    ASSERT_TRUE(set->bind());
    PmcHostBuffers buffers(bound->device, owner);
    const KernelJob job = jobFor(kernelSetTest::windowOf(0, 0, 15, 15));
    float samples = 0;
    for (int iteration = 0; iteration < 15; ++iteration)
        ASSERT_TRUE(set->launchPmc(view, job, pmcBlock(0.5f), samples, buffers, float(iteration), nullptr));
    const struct
    {
        float strength, uploaded;
    } cases[] = {{0.5f, 0.5f}, {0.0f, 0.02f}, {-1.0f, 0.02f}, {1.5f, 1.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.02f}};
    for (const auto& c : cases)
    {
        // The 20 stands for a render under way: any value other than 0 leaves the chains as they
        // are.
        ASSERT_TRUE(set->launchPmc(view, job, pmcBlock(c.strength), samples, buffers, 20.0f, nullptr));
        // Exact comparison is right here, since the share is either passed through or replaced by
        // the same float constant.
        EXPECT_EQ(kernelParam<float>(uploadedParams(), kernelParams::pmcExplorationStrength), c.uploaded)
            << "strength " << c.strength;
    }
}

// An interrupted batch and an empty window both return true, so a caller can tell them from a
// finished iteration only by the samples and the iteration counter.
TEST_F(KernelSetPmcTest, AnInterruptionEndsTheIterationEarlyAndAnEmptyWindowRendersNothing)
{
    ASSERT_TRUE(set->bind());
    PmcHostBuffers buffers(bound->device, owner);
    // With 0 the first question is already answered with a stop. Seeding synchronises every
    // launch, so that question comes after launch one of four.
    kernelSetTest::CountingInterrupt stop(0);
    float samples = 0;
    ASSERT_TRUE(set->launchPmc(view, jobFor(kernelSetTest::windowOf(0, 0, 63, 47)), pmcBlock(0.5f), samples, buffers,
                               0.0f, &stop));
    EXPECT_EQ(launches("do_trace_paths"), 1u);
    // One launch of 768 threads over 3072 pixels.
    EXPECT_FLOAT_EQ(samples, 0.25f);
    EXPECT_EQ(buffers.iteration, 0u) << "the iteration runs again";

    cudaStandIn::clearLogs();
    KernelJob empty = jobFor(kernelSetTest::windowOf(0, 0, 63, 47));
    // One side of 0 makes the pixel count 0, and the call returns before it sets up buffers or
    // uploads parameters.
    empty.workItem.windowSize[0] = 0.0f;
    ASSERT_TRUE(set->launchPmc(view, empty, pmcBlock(0.5f), samples, buffers, 0.0f, nullptr));
    // The variable still held 0.25 from the interrupted call, so this also shows that the launch
    // resets it.
    EXPECT_EQ(samples, 0.0f);
    EXPECT_TRUE(cudaStandIn::launchLog().empty());
    EXPECT_EQ(countLinesContaining("Invalid image size"), 1);
}
