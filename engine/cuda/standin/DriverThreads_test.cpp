// Two devices, each on its own render thread, launching the prefix-sum kernels at once: the
// results equal a plain scan, and under ThreadSanitizer (the ZIZUZA_TSAN build's
// test_cuda_standin, which holds only the driver and this file) the run shows no data race.
#include "cuda/standin/CudaDriver.h"
#include "cuda/standin/DriverControl.h"
#include "cuda/standin/ModuleDescriptor.h"
#include "cuda/standin/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <new>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace driverThreadsTest {

// Scans count floats in place at data, block sums at sums (each level padded to 256 elements).
bool scan(CUfunction scanBlocks, CUfunction addOffsets, CUdeviceptr data, std::size_t count, CUdeviceptr sums)
{
    const auto blocks = static_cast<unsigned>((count + 255) / 256);
    void* arguments[] = {&sums, &data};
    if (cuLaunchKernel(scanBlocks, blocks, 1, 1, 128, 1, 1, 1024, nullptr, arguments, nullptr) != CUDA_SUCCESS ||
        cuCtxSynchronize() != CUDA_SUCCESS)
        return false;
    if (count <= 256)
        return true;
    const CUdeviceptr next = sums + (blocks * 4 + 1023) / 1024 * 1024;
    return scan(scanBlocks, addOffsets, sums, blocks, next) &&
           cuLaunchKernel(addOffsets, blocks, 1, 1, 128, 1, 1, 0, nullptr, arguments, nullptr) == CUDA_SUCCESS &&
           cuCtxSynchronize() == CUDA_SUCCESS;
}

// One render thread: its own context and module, several scans, everything released.
bool renderThread(CUdevice device, std::size_t count)
{
    CUcontext context = nullptr;
    if (cuCtxCreate(&context, 12, device) != CUDA_SUCCESS)
        return false;
    const std::string image = cudaStandIn::encodeModuleDescriptor({52, 0});
    CUmodule module = nullptr;
    CUfunction scanBlocks = nullptr, addOffsets = nullptr;
    CUdeviceptr data = 0, sums = 0;
    const std::size_t padded = (count + 255) / 256 * 256;
    bool matched = cuModuleLoadData(&module, image.data()) == CUDA_SUCCESS &&
                   cuModuleGetFunction(&scanBlocks, module, "do_cumsum_scan_blocks") == CUDA_SUCCESS &&
                   cuModuleGetFunction(&addOffsets, module, "do_cumsum_add_offsets") == CUDA_SUCCESS &&
                   cuMemAlloc(&data, padded * 4) == CUDA_SUCCESS && cuMemAlloc(&sums, 64 << 10) == CUDA_SUCCESS;
    std::mt19937 random(static_cast<unsigned>(device));
    for (int round = 0; matched && round < 4; ++round)
    {
        std::vector<float> values(padded, 0.0f), expected(count);
        float running = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            values[i] = static_cast<float>(random() % 8);
            expected[i] = running;
            running += values[i];
        }
        std::vector<float> result(padded);
        matched = cuMemcpyHtoD(data, values.data(), padded * 4) == CUDA_SUCCESS &&
                  cuMemsetD8(sums, 0, 64 << 10) == CUDA_SUCCESS && scan(scanBlocks, addOffsets, data, count, sums) &&
                  cuMemcpyDtoH(result.data(), data, padded * 4) == CUDA_SUCCESS &&
                  std::equal(expected.begin(), expected.end(), result.begin());
    }
    if (data != 0)
        cuMemFree(data);
    if (sums != 0)
        cuMemFree(sums);
    if (module != nullptr)
        cuModuleUnload(module);
    return cuCtxDestroy(context) == CUDA_SUCCESS && matched;
}

} // namespace driverThreadsTest

TEST(StandInDriverThreadsTest, TwoDevicesLaunchAtOnce)
{
    cudaStandIn::reset();
    cudaStandIn::setDevices({cudaStandIn::defaultDevice(0), cudaStandIn::defaultDevice(1)});
    cudaStandIn::setWorkersPerDevice(4);
    ASSERT_EQ(cuInit(0), CUDA_SUCCESS);
    bool matched[2] = {false, false};
    std::thread first([&] { matched[0] = driverThreadsTest::renderThread(0, 100000); });
    std::thread second([&] { matched[1] = driverThreadsTest::renderThread(1, 70001); });
    first.join();
    second.join();
    EXPECT_TRUE(matched[0]);
    EXPECT_TRUE(matched[1]);
    std::set<CUdevice> devices;
    for (const cudaStandIn::LaunchRecord& launch : cudaStandIn::launchLog())
        devices.insert(launch.device);
    EXPECT_EQ(devices, (std::set<CUdevice>{0, 1}));
    EXPECT_TRUE(cudaStandIn::leaks().empty());
    cudaStandIn::reset();
}

// Launches far shorter than a worker's wake-up: most workers arrive after the blocks are all
// taken, some only once a later launch has begun. Each launch runs each of its blocks once, on
// its own task, and a launch that abandons keeps the blocks not yet taken out. The block counts
// give the threads' shares of none, one and uneven numbers of blocks.
TEST(StandInDriverThreadsTest, ShortLaunchesRunEachBlockOnceWhateverTheWorkersArriveLate)
{
    cudaStandIn::WorkerPool pool(8);
    const std::size_t blockCounts[] = {1, 2, 3, 9, 37};
    std::vector<std::atomic<int>> runs(37);
    for (int launch = 0; launch < 2000; ++launch)
    {
        const std::size_t blocks = blockCounts[std::size_t(launch) % std::size(blockCounts)];
        for (auto& count : runs)
            count = 0;
        const std::function<void(std::size_t)> task = [&runs](std::size_t index) { ++runs[index]; };
        ASSERT_TRUE(pool.run(blocks, task));
        for (std::size_t index = 0; index < runs.size(); ++index)
            ASSERT_EQ(runs[index].load(), index < blocks ? 1 : 0) << "launch " << launch << ", block " << index;
    }
    std::atomic<int> started{0};
    const std::function<void(std::size_t)> task = [&started](std::size_t) { ++started; };
    const std::function<bool()> abandonAtOnce = [] { return true; };
    EXPECT_FALSE(pool.run(1000, task, &abandonAtOnce));
    EXPECT_EQ(started.load(), 0);
}

// A block that throws (its memory could not be had) ends its launch with the exception on the
// launching thread, once the workers have left it, whether the caller's share held it or a
// worker's; the blocks not yet taken stay undone, and the next launch runs whole.
TEST(StandInDriverThreadsTest, ABlockThatThrowsEndsItsLaunchAndTheNextRunsWhole)
{
    cudaStandIn::WorkerPool pool(4);
    for (const std::size_t failing : {std::size_t(0), std::size_t(3999)})
    {
        SCOPED_TRACE(failing);
        std::atomic<int> begun{0}, ended{0};
        const std::function<void(std::size_t)> task = [&](std::size_t index) {
            ++begun;
            if (index == failing)
                throw std::bad_alloc();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++ended;
        };
        EXPECT_THROW(pool.run(4000, task), std::bad_alloc);
        EXPECT_EQ(ended.load() + 1, begun.load()) << "the launch ended only after its running blocks";
        std::atomic<int> ran{0};
        const std::function<void(std::size_t)> count = [&ran](std::size_t) { ++ran; };
        EXPECT_TRUE(pool.run(1000, count));
        EXPECT_EQ(ran.load(), 1000);
    }
}

// Workers stay awake only for the next launch: once a render stops launching, whether its last
// launch ran whole or was abandoned, every worker goes back to sleep instead of holding a core.
TEST(StandInDriverThreadsTest, WorkersSleepOnceLaunchesStop)
{
    constexpr unsigned threads = 4;
    cudaStandIn::WorkerPool pool(threads);
    std::atomic<int> ran{0};
    const std::function<void(std::size_t)> task = [&ran](std::size_t) { ++ran; };
    const std::function<bool()> abandonAfterSome = [&ran] { return ran.load() >= 10; };
    const auto allAsleep = [&pool] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pool.sleepingWorkers() != threads - 1)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };
    EXPECT_TRUE(allAsleep()) << "a pool that never ran keeps no worker awake";
    for (int launch = 0; launch < 50; ++launch)
        ASSERT_TRUE(pool.run(64, task));
    EXPECT_EQ(ran.load(), 50 * 64);
    EXPECT_TRUE(allAsleep());

    ran = 0;
    EXPECT_FALSE(pool.run(100000, task, &abandonAfterSome));
    EXPECT_LT(ran.load(), 100000);
    EXPECT_TRUE(allAsleep());
    // Sleeping workers still wake for the next launch.
    ran = 0;
    EXPECT_TRUE(pool.run(1000, task));
    EXPECT_EQ(ran.load(), 1000);
}
