// A process that ends while the CPU driver's workers run a launch, with nothing stopping them
// first (exit() called on a thread of its own, as Xlib does when the display goes): the driver's
// devices, contexts, modules and worker pools outlast the exit handlers, so the workers finish
// their blocks on live data and the process ends with the status it was given. Each run is a
// child process of its own.
#include "cuda/standin/CudaDriver.h"
#include "cuda/standin/DriverControl.h"
#include "cuda/standin/ModuleDescriptor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace driverExitTest {

std::atomic<int> launchesDone{0};

// Scans blocks of a large buffer over and over on its own context, until the process ends.
void launchForever(CUdevice device)
{
    CUcontext context = nullptr;
    CUmodule module = nullptr;
    CUfunction scanBlocks = nullptr;
    CUdeviceptr data = 0, sums = 0;
    const std::string image = cudaStandIn::encodeModuleDescriptor({52, 0});
    constexpr unsigned blocks = 512;
    if (cuCtxCreate(&context, 12, device) != CUDA_SUCCESS ||
        cuModuleLoadData(&module, image.data()) != CUDA_SUCCESS ||
        cuModuleGetFunction(&scanBlocks, module, "do_cumsum_scan_blocks") != CUDA_SUCCESS ||
        cuMemAlloc(&data, blocks * 256 * 4) != CUDA_SUCCESS || cuMemAlloc(&sums, blocks * 4) != CUDA_SUCCESS)
        std::_Exit(3);
    void* arguments[] = {&sums, &data};
    for (;;)
    {
        if (cuLaunchKernel(scanBlocks, blocks, 1, 1, 128, 1, 1, 1024, nullptr, arguments, nullptr) != CUDA_SUCCESS ||
            cuCtxSynchronize() != CUDA_SUCCESS)
            std::_Exit(4);
        ++launchesDone;
    }
}

[[noreturn]] void launchAndExitElsewhere()
{
    cudaStandIn::reset();
    cudaStandIn::setDevices({cudaStandIn::defaultDevice(0), cudaStandIn::defaultDevice(1)});
    cudaStandIn::setWorkersPerDevice(4);
    if (cuInit(0) != CUDA_SUCCESS)
        std::_Exit(2);
    std::thread first(launchForever, 0);
    std::thread second(launchForever, 1);
    first.detach();
    second.detach();
    std::thread leaver([] {
        // Both devices are in the middle of their launches by the time the count passes a few.
        while (launchesDone.load() < 4)
            std::this_thread::yield();
        std::exit(0);
    });
    leaver.join();
    std::_Exit(5);
}

} // namespace driverExitTest

TEST(StandInDriverExitTest, ExitOnAnotherThreadWhileWorkersRunLeavesTheirDataAlive)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int run = 0; run < 5; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        EXPECT_EXIT(driverExitTest::launchAndExitElsewhere(), ::testing::ExitedWithCode(0), "");
    }
}
