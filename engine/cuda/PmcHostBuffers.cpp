#include "cuda/PmcHostBuffers.h"

#include "contract/PmcChainLayout.h"
#include "cuda/CudaKernelSet.h"
#include "render/RenderDevice.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pmcHostBuffersDetail {

std::uint64_t quotientRoundedUp(std::uint64_t value, std::uint64_t divisor)
{
    return (value + divisor - 1) / divisor;
}

} // namespace pmcHostBuffersDetail

using pmcHostBuffersDetail::quotientRoundedUp;

PmcHostBuffers::PmcHostBuffers(CudaDevice& driverDevice, RenderDevice& generatorOwner)
    : driver(driverDevice), generator(generatorOwner)
{
}

PmcHostBuffers::~PmcHostBuffers()
{
    release();
}

std::uint32_t PmcHostBuffers::chainStateCount() const
{
    return std::uint32_t(quotientRoundedUp(threads, pmcLayout::scanBlockStates) * pmcLayout::scanBlockStates);
}

void PmcHostBuffers::release()
{
    driver.freeMemory(records);
    driver.freeMemory(states);
    threads = 0;
    chains = 0;
    group = 0;
    depth = 0;
    recordLength = 0;
    freeHostArrays();
}

void PmcHostBuffers::freeHostArrays()
{
    std::vector<float>().swap(hostRecords);
    std::vector<std::uint8_t>().swap(hostStates);
    driver.freeMemory(scanScratch);
    driver.freeMemory(candidateIndices);
    driver.freeMemory(chosenSeedValues);
    driver.freeMemory(chosenSeedStates);
    groups = 0;
}

void PmcHostBuffers::drawRandomState(std::uint8_t* state)
{
    for (std::uint32_t word = 0; word < pmcLayout::randomWords; ++word)
    {
        const std::uint32_t value = generator.randomState.next();
        std::memcpy(state + 4 * word, &value, 4);
    }
}

void PmcHostBuffers::reseed(std::uint32_t count)
{
    count = std::min<std::uint64_t>(count, hostStates.size() / pmcLayout::chainStateBytes);
    for (std::uint32_t chain = 0; chain < count; ++chain)
        drawRandomState(hostStates.data() + std::size_t(chain) * pmcLayout::chainStateBytes);
}

bool PmcHostBuffers::allocateLayout()
{
    const std::uint64_t stateCount = chainStateCount();
    records = driver.allocMemory(std::uint64_t{threads} * recordLength * 4);
    states = driver.allocMemory(stateCount * pmcLayout::chainStateBytes);
    if (records.empty() || states.empty())
        return false;
    // Only the random words are the host's; the rest starts at zero, which the kernels read as
    // a chain without a path and the scan as no weight.
    hostStates.assign(stateCount * pmcLayout::chainStateBytes, 0);
    for (std::uint64_t chain = 0; chain < stateCount; ++chain)
        drawRandomState(hostStates.data() + chain * pmcLayout::chainStateBytes);
    return driver.copyMemory(hostStates.data(), states, true);
}

bool PmcHostBuffers::allocateSeeding()
{
    hostRecords.assign(std::size_t(threads) * recordLength, 0.0f);
    if (hostStates.empty())
        hostStates.assign(std::size_t(chainStateCount()) * pmcLayout::chainStateBytes, 0);
    const std::uint64_t seedGroups = quotientRoundedUp(threads, divisor);
    scanScratch = driver.allocMemory(CudaKernelSet::cumsumScratchSize(threads));
    candidateIndices = driver.allocMemory(seedGroups * 4);
    chosenSeedStates = driver.allocMemory(seedGroups * pmcLayout::chainStateBytes);
    chosenSeedValues = driver.allocMemory(quotientRoundedUp(seedGroups, group) * group * pmcLayout::seedValues * 4);
    if (scanScratch.empty() || candidateIndices.empty() || chosenSeedStates.empty() || chosenSeedValues.empty())
        return false;
    groups = std::uint32_t(seedGroups);
    return true;
}

bool PmcHostBuffers::setup(std::uint32_t chainCount, std::uint32_t threadsPerChain, std::uint32_t pathDepth,
                           std::uint32_t seedingDivisor)
{
    const std::uint64_t threadCount = std::uint64_t{chainCount} * threadsPerChain;
    if (threadCount == 0 || threadCount > 0xFFFFFF00u)
    {
        release();
        return false;
    }
    const std::uint32_t f = std::min(pathDepth, pmcLayout::maxDepth);
    try
    {
        if (threadCount != threads || chainCount != chains || f != depth || threadsPerChain != group)
        {
            release();
            threads = std::uint32_t(threadCount);
            chains = chainCount;
            group = threadsPerChain;
            depth = f;
            recordLength = pmcLayout::pathRecordLength(f);
            if (!allocateLayout())
            {
                release();
                return false;
            }
        }
        // A divisor of 0 would seed no chain and divide by zero.
        divisor = std::max(1u, seedingDivisor);
        iteration = 0;
        accumulatedWeight = 0.0;
        if (quotientRoundedUp(threads, divisor) == groups)
            return true;
        freeHostArrays();
        if (!allocateSeeding())
        {
            release();
            return false;
        }
        return true;
    }
    catch (const std::bad_alloc&)
    {
        release();
        return false;
    }
}

void PmcHostBuffers::gather(const float* pathRecordSource, const std::uint8_t* chainStateSource, std::uint32_t first,
                            std::uint32_t count, std::uint32_t rowStride, std::uint32_t groupStride)
{
    if (hostStates.empty() || hostRecords.empty() || rowStride == 0)
        return;
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{first} + count, threads);
    for (std::uint64_t thread = first; thread < end; ++thread)
    {
        const std::uint64_t k = thread - first;
        std::memcpy(hostStates.data() + thread * pmcLayout::chainStateBytes,
                    chainStateSource + k * pmcLayout::chainStateBytes, pmcLayout::chainStateBytes);
        for (std::uint32_t value = 0; value < pmcLayout::seedValues && value < recordLength; ++value)
            hostRecords[pmcLayout::groupedIndex(thread, value, recordLength, group)] =
                pathRecordSource[(k / rowStride) * groupStride + value * rowStride + k % rowStride];
    }
}

std::uint64_t PmcHostBuffers::deviceBytes() const
{
    return records.size + states.size + scanScratch.size + candidateIndices.size + chosenSeedValues.size +
           chosenSeedStates.size;
}
