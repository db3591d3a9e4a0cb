// The release helper gives the heap's freed pages back to the system once a compile is done.
#include "geometry/DeferredRelease.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace deferredReleaseTest {

double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double size = 0.0, resident = 0.0;
    statm >> size >> resident;
    return resident * double(sysconf(_SC_PAGESIZE));
}

} // namespace deferredReleaseTest

TEST(DeferredRelease, ReturnsTheHeapsFreedPagesToTheSystem)
{
#if defined(__SANITIZE_ADDRESS__) || defined(ZIZUZA_UNDER_ADDRESS_SANITIZER) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep pages of their own";
#else
    using deferredReleaseTest::residentBytes;
    // 48 MB in blocks the allocator takes from its heap (below its threshold for mappings of
    // their own), written, then freed but for one that keeps the heap's top in use: the freed
    // blocks stay resident, as the pieces of a compile's working memory do.
    constexpr std::size_t blockBytes = 64 * 1024, blockCount = 768;
    std::vector<std::unique_ptr<char[]>> blocks;
    for (std::size_t i = 0; i < blockCount; ++i)
    {
        blocks.emplace_back(new char[blockBytes]);
        std::memset(blocks.back().get(), int(i), blockBytes);
    }
    const std::unique_ptr<char[]> top(new char[blockBytes]);
    std::memset(top.get(), 1, blockBytes);
    const double held = residentBytes();
    blocks.clear();
    DeferredRelease::returnFreedMemory();
    DeferredRelease::waitUntilDropped();
    EXPECT_LT(residentBytes(), held - 32.0 * 1024 * 1024);
#endif
}
