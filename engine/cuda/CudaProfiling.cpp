#include "cuda/CudaProfiling.h"

#include "base/NeverDestroyed.h"

std::map<std::uint64_t, std::string> CudaProfilingStore::snapshot() const
{
    std::lock_guard<std::recursive_mutex> guard(recordLock);
    return records;
}

CudaProfilingStore& cudaProfilingStore()
{
    static NeverDestroyed<CudaProfilingStore> store;
    return *store;
}

void startCudaProfiling(CudaProfilingStore&) {}

void stopCudaProfiling(CudaProfilingStore&) {}
