// The CPU driver runs a device's blocks on as many threads as the process may use: under taskset,
// a scheduler's CPU set or a container's quota, not on one thread per processor of the machine.
#include "base/UsableCpus.h"
#include "cuda/standin/CudaDriver.h"
#include "cuda/standin/DriverControl.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/ModuleDescriptor.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace driverCpuSetTest {

std::mutex lock;
std::condition_variable seen;
std::set<std::thread::id> threads;
std::size_t expected = 2;

// Every block waits until as many threads as the process may use have taken one, so that each
// thread the launch could use joins it.
void recordThread(cudaStandIn::BlockContext&, void* const*)
{
    std::unique_lock<std::mutex> hold(lock);
    threads.insert(std::this_thread::get_id());
    seen.notify_all();
    seen.wait_for(hold, std::chrono::seconds(30), [] { return threads.size() >= expected; });
}

bool restrictToTwoCpus()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2)
        return false;
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
        {
            CPU_SET(cpu, &two);
            ++taken;
        }
    return sched_setaffinity(0, sizeof two, &two) == 0;
}

// Exits with 0 when the device has one multiprocessor per usable CPU and its blocks ran on that
// many threads: two, unless a control group's quota allows fewer.
[[noreturn]] void launchOnTwoCpus()
{
    if (!restrictToTwoCpus())
        std::_Exit(1);
    expected = usableCpus::count();
    if (expected > 2)
        std::_Exit(3);
    cudaStandIn::reset();
    const char* entry = "do_cumsum_add_offsets";
    cudaStandIn::registerKernel({entry, {}, {0, 0, 0}, 0, recordThread});
    CUdevice device = 0;
    CUcontext context = nullptr;
    CUmodule module = nullptr;
    CUfunction function = nullptr;
    int processors = 0;
    const std::string image = cudaStandIn::encodeModuleDescriptor({52, 0});
    if (cuInit(0) != CUDA_SUCCESS || cuDeviceGet(&device, 0) != CUDA_SUCCESS ||
        cuDeviceGetAttribute(&processors, CU_DEVICE_ATTRIBUTE_MULTIPROCESSOR_COUNT, device) != CUDA_SUCCESS ||
        cuCtxCreate(&context, 0, device) != CUDA_SUCCESS || cuModuleLoadData(&module, image.data()) != CUDA_SUCCESS ||
        cuModuleGetFunction(&function, module, entry) != CUDA_SUCCESS ||
        cuLaunchKernel(function, 64, 1, 1, 1, 1, 1, 0, nullptr, nullptr, nullptr) != CUDA_SUCCESS ||
        cuCtxSynchronize() != CUDA_SUCCESS)
        std::_Exit(2);
    std::_Exit(processors == int(expected) && threads.size() == expected ? 0 : 4);
}

} // namespace driverCpuSetTest

TEST(StandInDriverCpuSetTest, AProcessOnTwoCpusRendersWithTwoWorkers)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    if (CPU_COUNT(&allowed) < 2)
        GTEST_SKIP() << "this process may use only one CPU";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(driverCpuSetTest::launchOnTwoCpus(), ::testing::ExitedWithCode(0), "");
}
