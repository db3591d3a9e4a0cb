#pragma once
// The profiling hooks of the driver start and the application stop, and the store their records
// would go to. Profiling stays empty here: the hooks do nothing and nothing fills the store; the
// log flags "cudaProf" and "cudaProfDetail" are registered with the other log flags.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class CudaProfilingStore
{
public:
    static constexpr std::size_t capacity = 5000;

    // A copy of the records, taken under the record lock.
    std::map<std::uint64_t, std::string> snapshot() const;

private:
    mutable std::recursive_mutex startLock;
    mutable std::recursive_mutex bufferLock;
    mutable std::recursive_mutex recordLock;
    std::uint64_t activityCounts[2] = {0, 0};
    std::uint64_t droppedCounts[2] = {0, 0};
    std::map<std::uint64_t, std::string> records;
};

// The process's store, alive from load to unload.
CudaProfilingStore& cudaProfilingStore();

void startCudaProfiling(CudaProfilingStore& store);
void stopCudaProfiling(CudaProfilingStore& store);
