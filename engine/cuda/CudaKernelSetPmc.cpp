// The PMC launches: iterations of chain launches over the whole window. The first iterations
// seed the chains: every chain thread traces independent paths, and each launch's paths are
// resampled in proportion to their weight into the seeds of its share of the chains; the
// weights' mean becomes the normalisation of the chains' samples once seeding ends.
#include "cuda/CudaKernelSet.h"

#include "base/Log.h"
#include "contract/PmcChainLayout.h"
#include "cuda/PmcHostBuffers.h"
#include "render/RenderDevice.h"
#include "render/RenderEngine.h"
#include "render/RenderPassInterrupt.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace pmcLaunch {

constexpr std::uint32_t scanThreads = 128;
constexpr std::uint32_t scanSharedBytes = 1024;
constexpr std::uint32_t pickSharedBytes = 512;
constexpr std::uint32_t lowPriorityPauseFactor = 100;
constexpr float minimumLargeStepShare = 0.02f;

// Rounds up, so 46080 threads shared out 768 at a time make 60 launches and one thread more would
// make 61. A divisor of 0 yields 0 instead of trapping, and callers must keep value + divisor - 1
// within 64 bits.
std::uint64_t divideUp(std::uint64_t value, std::uint64_t divisor)
{
    return divisor == 0 ? 0 : (value + divisor - 1) / divisor;
}

// A window size as a whole count of pixels: NaN and negative sizes are none.
std::uint64_t wholePixels(float size)
{
    // The comparison is negated so that NaN, which fails every comparison, lands here too.
    // Anything below one whole pixel is also none: 0.5 gives 0.
    if (!(size >= 1.0f))
        return 0;
    // The cap comes before the cast because converting a float beyond the integer's range is
    // undefined. It also keeps the product of two sizes within 64 bits.
    return size >= 4294967295.0f ? 4294967295u : std::uint64_t(size);
}

// Brings the requested strength into 0.02 to 1: -1 and NaN give 0.02, 1.5 gives 1. NaN is caught
// by the negated comparison, as std::min alone would not filter it reliably.
float largeStepShare(float explorationStrength)
{
    if (!(explorationStrength >= minimumLargeStepShare))
        return minimumLargeStepShare;
    return std::min(explorationStrength, 1.0f);
}

} // namespace pmcLaunch


// The result scales the capacity in planPmc. A 0 marks a compute major that launchPmc refuses with
// an error before it touches the buffers.
std::uint32_t CudaKernelSet::pmcFactor(std::int32_t computeMajor)
{
    switch (computeMajor)
    {
    case 2: return 8;
    case 3:
    case 5: return 10;
    default: return 0;
    }
}

// Sizes a new render from the window, then cuts the chains down to what the device takes. Factors,
// multiprocessors, parallelism and subsampling below 1 count as 1, so neither a division by zero
// nor a plan without a chain can result.
CudaKernelSet::PmcPlan CudaKernelSet::planPmc(std::uint64_t pixels, std::uint32_t subsample, std::int32_t parallelism,
                                              std::uint32_t factor, std::int32_t multiprocessors,
                                              std::uint32_t priority)
{
    const std::uint64_t units = std::uint64_t(std::max(1, parallelism));
    const std::uint64_t s = std::max(1u, subsample);
    PmcPlan plan;
    // A larger parallelism means more frequent synchronisation: one unit gives 8, or 16 at high
    // priority, while four units at high priority give (4 + 8 + 7) / 4 = 4.
    plan.syncEvery = std::uint32_t(
        std::max<std::uint64_t>(1, (units + (priority == RenderEngine::PRIORITY_HIGH ? 8 : 0) + 7) / units));
    std::uint64_t chains = std::max<std::uint64_t>(1, pixels / (std::uint64_t{tileUnit} * pmcThreads));
    const std::uint64_t capacity = units * std::max(1u, factor) * std::uint64_t(std::max(1, multiprocessors));
    // Subsampling multiplies the work of a chain by s * s, so the capacity is shared among that
    // many. Full HD asks for 4050 chains, but 2 x 10 x 8 allows 160; at s = 4 a capacity of 8
    // divides to 0 and one chain stays.
    if (s * s * chains > capacity)
        chains = std::max<std::uint64_t>(1, capacity / (s * s));
    // The thread count of the chains must stay a 32-bit count.
    chains = std::min<std::uint64_t>(chains, 0xFFFFFFFFu / pmcThreads / 2);
    plan.chains = std::uint32_t(chains);
    // The number of launches that all seeding iterations take together, which seedPmcChains uses
    // to share the chains out among them. Full HD with 160 chains: 15 * 2073600 / 20480 = 1518.75,
    // so 1519.
    const std::uint64_t divisor =
        pmcLaunch::divideUp(pmcLayout::seedingIterations * pixels, s * s * pmcThreads * chains);
    // An empty window would give 0 here, and this value is divided by later.
    plan.seedingDivisor = std::uint32_t(std::clamp<std::uint64_t>(divisor, 1, 0xFFFFFFFFu));
    return plan;
}

// Runs one iteration, about one sample per pixel, and leaves the progress in buffers for the next
// call. False means a failure; an empty window or an interruption returns true, with samples
// telling how much was rendered.
bool CudaKernelSet::launchPmc(const RenderPassBufferView& view, const KernelJob& job, const PmcKernelFields& block,
                              float& samples, PmcHostBuffers& buffers, float samplesSoFar,
                              RenderPassInterrupt* interrupt)
{
    samples = 0.0f;
    // All five entries are required before anything starts, so a seeding iteration cannot trace
    // its paths and then find a resampling kernel absent.
    for (int entry : {PMC, PMC_SCAN, PMC_OFFSETS, PMC_PICK, PMC_COPY})
        if (!hasEntry(entry))
            return false;
    const std::uint64_t ticket = newParamsTicket();
    const std::uint32_t priority = effectivePriority(job);
    const std::uint32_t factor = pmcFactor(driver.computeMajor());
    if (factor == 0)
    {
        Log::error("compute model %u unsupported by PMC", unsigned(driver.computeModel()));
        return false;
    }
    const std::uint64_t pixels =
        pmcLaunch::wholePixels(job.workItem.windowSize[0]) * pmcLaunch::wholePixels(job.workItem.windowSize[1]);
    if (pixels == 0)
    {
        reportError("Invalid image size");
        return true;
    }
    const std::uint64_t s = std::max(1u, job.subsample);
    // The plan is made anew on every call, but its chains and divisor count only when the buffers
    // are set up below; later calls take just syncEvery from it.
    const PmcPlan plan =
        planPmc(pixels, job.subsample, block.parallelism, factor, driver.multiprocessorCount(), priority);

    KernelParamsImage image;
    buildKernelParams(device, view, job, image);
    // No samples so far means a new render, which lays out its chains afresh. Passing 0 again in
    // the middle of a render would do the same.
    if (samplesSoFar == 0.0f || buffers.chainCount() == 0)
    {
        const std::int32_t depth = std::max({0, kernelParam<std::int32_t>(image, kernelParams::maxDiffuseDepth),
                                             kernelParam<std::int32_t>(image, kernelParams::maxGlossyDepth)});
        if (!buffers.setup(plan.chains, pmcThreads, std::uint32_t(depth), plan.seedingDivisor))
            return false;
    }

    // Taken from the buffers, not from the plan: the states were allocated for this count, and a
    // later call may plan another.
    const std::uint64_t chains = buffers.chainCount();
    const std::uint64_t perLaunch = s * s * pmcThreads * chains;
    const std::uint64_t iteration = buffers.iteration;
    // Both bounds round the same way, so consecutive iterations join without a gap or a repeated
    // launch. Full HD needs 101.25 launches of 20480 threads: iteration 0 runs 0 to 101, iteration
    // 1 runs 102 to 202. A window smaller than one launch can get an iteration with no launch at
    // all.
    const std::uint64_t start = pmcLaunch::divideUp(pixels * iteration, perLaunch);
    const std::uint64_t end = pmcLaunch::divideUp(pixels * (iteration + 1), perLaunch);
    const bool seeding = iteration < pmcLayout::seedingIterations;

    putKernelParam(image, kernelParams::pmcChainStates, buffers.chainStates().ptr);
    // The block must be copied before the next parameter is put, which replaces its raw
    // exploration strength with the clamped share, or with 1 while seeding.
    std::memcpy(image.data() + kernelParams::kernelBlock, &block, kernelParams::pmcBlockBytes);
    putKernelParam(image, kernelParams::pmcExplorationStrength,
                   seeding ? 1.0f : pmcLaunch::largeStepShare(block.explorationStrength));
    putKernelParam(image, kernelParams::pmcPathRecords, buffers.pathRecords().ptr);
    putKernelParam(image, kernelParams::pmcPathRecordLength, buffers.pathRecordLength());
    // The number of paths that seeding traces in total, for example 6 * 128 * 60 = 46080. The
    // accumulated weight divided by it is the mean only after the last seeding launch; until then
    // the sum is partial.
    const double seedPaths = double(chains) * pmcThreads * buffers.seedingDivisor();
    putKernelParam(image, kernelParams::pmcWeightNorm, float(buffers.accumulatedWeight / seedPaths));

    const std::uint32_t pauseFactor = priority == RenderEngine::PRIORITY_LOW ? pmcLaunch::lowPriorityPauseFactor : 0;
    const bool pauses = pauseFactor != 0 || device.integrationSleepTime != 0;
    // An interrupted iteration runs again in the next batch: its seeding launches must not count
    // their weights twice.
    const double weightBefore = buffers.accumulatedWeight;
    auto sincePause = std::chrono::steady_clock::now();
    std::uint64_t counter = 0;
    for (std::uint64_t j = start; j < end; ++j)
    {
        // Offered again before every launch with the iteration's one ticket, because the interrupt
        // may have served other launches in between that put their own parameters in place.
        if (!uploadParams(image, ticket))
            return false;
        ++counter;
        // Seeding waits for every launch, as seedPmcChains reads the states it wrote. The last
        // launch is waited for as well, so none is still running when the iteration returns
        // successfully.
        const bool synchronised = seeding || counter % plan.syncEvery == 0 || j + 1 == end;
        if (!driver.launchKernel2D(kernels[PMC], std::uint32_t(chains), 1, 1, pmcThreads, 0, nullptr, synchronised))
            return false;
        if (seeding && !seedPmcChains(buffers, j))
            return false;
        if (!synchronised)
            continue;
        if (interrupt != nullptr && !interrupt->shouldContinue())
        {
            // Only the weight is put back; the iteration counter has not moved yet, so the next
            // call repeats the same launches. This holds even when the stop comes after the last
            // launch.
            if (seeding)
                buffers.accumulatedWeight = weightBefore;
            // Counts the launches done, this one included: one of four launches of 768 threads
            // over 3072 pixels gives 0.25.
            samples = float(double(j - start + 1) * double(perLaunch) / double(pixels));
            return true;
        }
        if (pauses)
        {
            const auto now = std::chrono::steady_clock::now();
            pauseAfterLaunch(std::chrono::duration<double>(now - sincePause).count(), pauseFactor);
            // The clock restarts after the pause, so the next measurement covers launches only and
            // not the time slept.
            sincePause = std::chrono::steady_clock::now();
        }
    }

    samples = float(double(end - start) * double(perLaunch) / double(pixels));
    // Equality, not a greater-or-equal test, makes the hand-over below run exactly once, at the
    // end of the last seeding iteration.
    if (++buffers.iteration != pmcLayout::seedingIterations)
        return true;
    // Seeding is complete: the chains start from their seeds with random states of their own, as
    // chains that share a seed would otherwise walk in step.
    const std::uint32_t threads = buffers.threadCount();
    buffers.reseed(threads);
    const bool recordsUploaded =
        driver.copyMemory(buffers.hostPathRecords().data(), buffers.pathRecords(), true, 0,
                          std::uint64_t{buffers.hostPathRecords().size()} * sizeof(float));
    const bool statesUploaded = driver.copyMemory(buffers.hostChainStates().data(), buffers.chainStates(), true, 0,
                                                  std::uint64_t{threads} * pmcLayout::chainStateBytes);
    // Only after both uploads have read the arrays. They are released even if one upload failed,
    // which the return value reports.
    buffers.freeHostArrays();
    return recordsUploaded && statesUploaded;
}

// Turns the weights of one launch into seeds: the scan gives each state its prefix sum, the last
// state yields the total, the pick and copy kernels select paths against it, and gather collects
// them on the host until launchPmc uploads the whole set.
bool CudaKernelSet::seedPmcChains(PmcHostBuffers& buffers, std::uint64_t launchIndex)
{
    const std::uint64_t count = buffers.threadCount();
    const std::uint64_t divisor = buffers.seedingDivisor();
    std::uint64_t scratch = buffers.scratch().ptr;
    std::uint64_t states = buffers.chainStates().ptr;
    void* scanArguments[] = {&scratch, &states};
    const auto blocks = std::uint32_t(pmcLaunch::divideUp(count, pmcLayout::scanBlockStates));
    if (!driver.launchKernel(kernels[PMC_SCAN], blocks, pmcLaunch::scanThreads, pmcLaunch::scanSharedBytes,
                             scanArguments, true))
        return false;
    if (count > pmcLayout::scanBlockStates)
    {
        // The next level's sums start at the first whole shared block behind this level's.
        const std::uint64_t sumsOffset =
            pmcLaunch::divideUp(std::uint64_t{blocks} * 4, pmcLaunch::scanSharedBytes) * pmcLaunch::scanSharedBytes;
        // The block sums must themselves be summed before the offsets launch can carry them into
        // the states. Without it the last state's prefix would cover its own block only, and the
        // total below would be too small.
        if (!launchCumsum(buffers.scratch().ptr, 0, blocks, sumsOffset, buffers.scratch()) ||
            !driver.launchKernel(kernels[PMC_OFFSETS], blocks, pmcLaunch::scanThreads, 0, scanArguments, true))
            return false;
    }
    std::vector<std::uint8_t> last(pmcLayout::chainStateBytes);
    if (!driver.copyMemory(last.data(), buffers.chainStates(), false, (count - 1) * pmcLayout::chainStateBytes,
                           pmcLayout::chainStateBytes))
        return false;
    float prefix = 0.0f, weight = 0.0f;
    std::memcpy(&prefix, last.data() + 4 * pmcLayout::prefixWord, 4);
    std::memcpy(&weight, last.data() + 4 * pmcLayout::weightWord, 4);
    // The prefix excludes the state's own weight, so the last state is enough for the total:
    // weights 2, 3, 5 have prefixes 0, 2, 5, and 5 + 5 = 10.
    float total = prefix + weight;
    // One NaN or infinity would otherwise stay in the accumulated weight and spoil the
    // normalisation of the whole render.
    if (!std::isfinite(total) || total < 0.0f)
        total = 0.0f;
    buffers.accumulatedWeight += total;

    // Consecutive launches fill adjoining ranges: with 768 chains and a divisor of 60, launch 0
    // seeds 0 to 11, launch 1 seeds 12 to 24, and launch 59 ends at 768. The minimum keeps a
    // launch index past the divisor inside the arrays.
    const std::uint64_t first = std::min(count, count * launchIndex / divisor);
    const std::uint64_t past = std::min(count, count * (launchIndex + 1) / divisor);
    // Happens when there are more launches than chains. The launch's weight has already been
    // added, so it still counts towards the mean.
    if (first == past)
        return true;
    auto picks = std::uint32_t(past - first);
    auto stateCount = std::uint32_t(count);
    std::uint64_t candidates = buffers.candidates().ptr;
    void* pickArguments[] = {&picks, &stateCount, &total, &states, &candidates};
    const auto pickBlocks = std::uint32_t(pmcLaunch::divideUp(count, pmcLaunch::scanThreads));
    if (!driver.launchKernel(kernels[PMC_PICK], pickBlocks, pmcLaunch::scanThreads, pmcLaunch::pickSharedBytes,
                             pickArguments, true))
        return false;
    std::uint32_t recordLength = buffers.pathRecordLength();
    std::uint64_t records = buffers.pathRecords().ptr;
    std::uint64_t chosenValues = buffers.chosenValues().ptr;
    std::uint64_t chosenStates = buffers.chosenStates().ptr;
    void* copyArguments[] = {&picks, &recordLength, &candidates, &records, &states, &chosenValues, &chosenStates};
    if (!driver.launchKernel(kernels[PMC_COPY], std::uint32_t(pmcLaunch::divideUp(picks, pmcThreads)), pmcThreads, 0,
                             copyArguments, true))
        return false;
    // Sized for whole blocks of threads, the stride that gather is given, so 12 picks still take
    // the values of a full block. The chosen states have no such padding.
    std::vector<float> values(pmcLaunch::divideUp(picks, pmcThreads) * pmcThreads * pmcLayout::seedValues);
    std::vector<std::uint8_t> chosen(std::size_t(picks) * pmcLayout::chainStateBytes);
    if (!driver.copyMemory(values.data(), buffers.chosenValues(), false, 0, values.size() * sizeof(float)) ||
        !driver.copyMemory(chosen.data(), buffers.chosenStates(), false, 0, chosen.size()))
        return false;
    buffers.gather(values.data(), chosen.data(), std::uint32_t(first), picks, pmcThreads,
                   pmcThreads * pmcLayout::seedValues);
    return true;
}
