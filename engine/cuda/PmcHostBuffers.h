#pragma once
// The device state of the PMC kernel (one sampling chain per kernel thread, with its path record)
// and the host copies through which the PMC launch seeds it: while the chains are seeded, the
// chosen seeds are gathered here and uploaded at once when seeding ends. Used on the owning
// device's render thread only.

#include "cuda/CudaDevice.h"

#include <cstdint>
#include <vector>

class RenderDevice;

class PmcHostBuffers
{
public:
    // The driver allocates; the render device's generator seeds the chains.
    PmcHostBuffers(CudaDevice& driver, RenderDevice& generatorOwner);
    ~PmcHostBuffers();
    PmcHostBuffers(const PmcHostBuffers&) = delete;
    PmcHostBuffers& operator=(const PmcHostBuffers&) = delete;

    // Sizes the buffers for `chains` groups of `groupSize` threads with paths of `depth` (at
    // most 8 counts) and seeding divisor d, and starts seeding over. The chain state and path
    // record buffers are rebuilt, with newly seeded chains, only when the layout changes. A
    // failure releases everything.
    bool setup(std::uint32_t chains, std::uint32_t groupSize, std::uint32_t depth, std::uint32_t seedingDivisor);
    // Frees every buffer and host copy; the layout is forgotten.
    void release();
    // New random states for the first `count` chains of the host copy.
    void reseed(std::uint32_t count);
    // Takes `count` chosen seeds into the host copies from thread `first` on: each one's chain
    // state, and its first path-record values from a source grouped by rowStride threads with
    // groupStride floats per group.
    void gather(const float* pathRecordSource, const std::uint8_t* chainStateSource, std::uint32_t first,
                std::uint32_t count, std::uint32_t rowStride, std::uint32_t groupStride);
    // Drops the host copies and the seeding buffers once the seeds are on the device.
    void freeHostArrays();

    std::uint32_t threadCount() const { return threads; }
    std::uint32_t chainCount() const { return chains; }
    std::uint32_t groupSize() const { return group; }
    std::uint32_t pathRecordLength() const { return recordLength; }
    std::uint32_t pathDepth() const { return depth; }
    std::uint32_t seedingDivisor() const { return divisor; }
    std::uint32_t seedingGroups() const { return groups; }
    // Chain states the buffer holds: the threads rounded up to whole scan blocks.
    std::uint32_t chainStateCount() const;

    const DeviceMemory& pathRecords() const { return records; }
    const DeviceMemory& chainStates() const { return states; }
    const DeviceMemory& scratch() const { return scanScratch; }
    const DeviceMemory& candidates() const { return candidateIndices; }
    const DeviceMemory& chosenValues() const { return chosenSeedValues; }
    const DeviceMemory& chosenStates() const { return chosenSeedStates; }
    std::vector<float>& hostPathRecords() { return hostRecords; }
    std::vector<std::uint8_t>& hostChainStates() { return hostStates; }
    // Bytes of device memory the buffers hold.
    std::uint64_t deviceBytes() const;

    // Advanced by the PMC launch; setup starts them over.
    std::uint32_t iteration = 0;
    double accumulatedWeight = 0.0;

private:
    CudaDevice& driver;
    RenderDevice& generator;
    DeviceMemory records;
    DeviceMemory states;
    DeviceMemory scanScratch;
    DeviceMemory candidateIndices;
    DeviceMemory chosenSeedValues;
    DeviceMemory chosenSeedStates;
    std::vector<float> hostRecords;
    std::vector<std::uint8_t> hostStates;
    std::uint32_t threads = 0;
    std::uint32_t chains = 0;
    std::uint32_t group = 0;
    std::uint32_t recordLength = 0;
    std::uint32_t depth = 0;
    std::uint32_t divisor = 0;
    std::uint32_t groups = 0;

    bool allocateLayout();
    bool allocateSeeding();
    void drawRandomState(std::uint8_t* state);
};
