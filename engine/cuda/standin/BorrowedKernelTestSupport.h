#pragma once
// Test support: a test's own kernel behind an entry of the module's table for as long as it
// lives. The entry's own kernel, if any, is put back afterwards, so probe kernels need no entry
// that nothing else registers.

#include <optional>

#include "cuda/standin/KernelApi.h"

namespace kernelTest
{
class BorrowedEntry
{
public:
    explicit BorrowedEntry(const cudaStandIn::KernelDeclaration& kernel) : entry(kernel.entry)
    {
        if (const cudaStandIn::KernelDeclaration* own = cudaStandIn::findKernel(kernel.entry))
            displaced = *own;
        registered = cudaStandIn::registerKernel(kernel);
    }
    ~BorrowedEntry()
    {
        if (displaced)
            cudaStandIn::registerKernel(*displaced);
        else
            cudaStandIn::unregisterKernel(entry);
    }
    BorrowedEntry(const BorrowedEntry&) = delete;
    BorrowedEntry& operator=(const BorrowedEntry&) = delete;

    const char* const entry;
    bool registered = false;

private:
    std::optional<cudaStandIn::KernelDeclaration> displaced;
};
} // namespace kernelTest
