#pragma once
// Test support for render devices: a fixture with the built resource data file loaded, work run
// on a thread registered as the device's render thread, and no-op kernels for entries whose
// real kernels are not registered in this process.

#include "base/FileName.h"
#include "base/ResourceData.h"
#include "cuda/CudaRenderDevice.h"
#include "cuda/CudaTestSupport.h"
#include "cuda/standin/KernelApi.h"
#include "image/RenderPassIdSet.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <list>
#include <string>
#include <thread>
#include <vector>

namespace renderDeviceTest {

// Runs the work on a new thread that the device takes as its render thread, and forgets that
// thread afterwards: everything from bind to unbind happens inside one call.
inline void onRenderThread(CudaRenderDevice& device, const std::function<void()>& work)
{
    std::thread thread([&] {
        device.attachRenderThread(std::this_thread::get_id());
        work();
    });
    thread.join();
    device.deleteRenderThread();
}

inline RenderPassIdSet passSet(std::initializer_list<RenderPassId> ids)
{
    RenderPassIdSet set;
    for (RenderPassId id : ids)
        set.insert(id);
    return set;
}

inline cudaStandIn::DeviceConfig deviceWithModel(int major, int minor, CUdevice handle = 0)
{
    cudaStandIn::DeviceConfig config = cudaStandIn::defaultDevice(handle);
    config.computeMajor = major;
    config.computeMinor = minor;
    return config;
}

// The entries a bind requires. Those without a registered kernel get a no-op one for as long as
// this object lives; registered kernels are left as they are.
class RequiredKernels
{
public:
    RequiredKernels()
    {
        static const char* const entries[] = {
            "initSpectrum1",         "initSpectrum2",          "do_cumsum_scan_blocks",  "do_cumsum_add_offsets",
            "do_pick",               "do_pick_white_point",    "do_simpletonemap",       "do_cameratonemap",
            "do_postprocblurx",      "do_postprocblury",       "do_postprocglarex",      "do_postprocglarey",
            "do_postprocadd",        "do_postprochotpixel",    "do_postprocconvert",     "sampleForEnvironmentCdf",
            "fillMarginalEnvironmentCdf", "normalizeEnvironmentCdf"};
        for (const char* entry : entries)
            standIn(entry, [](cudaStandIn::BlockContext&, void* const*) {});
    }
    ~RequiredKernels()
    {
        for (const std::string& entry : registered)
            cudaStandIn::unregisterKernel(entry.c_str());
    }
    RequiredKernels(const RequiredKernels&) = delete;
    RequiredKernels& operator=(const RequiredKernels&) = delete;

    // Registers the function under the entry unless a kernel of that name exists that this
    // object did not register; false then.
    bool standIn(const char* entry, cudaStandIn::KernelFunction function)
    {
        const auto own = std::find(registered.begin(), registered.end(), entry);
        if (own != registered.end())
        {
            cudaStandIn::unregisterKernel(entry);
            registered.erase(own);
        }
        if (cudaStandIn::findKernel(entry) != nullptr)
            return false;
        names.emplace_back(entry);
        cudaStandIn::registerKernel({names.back().c_str(), {}, {0, 0, 0}, 0, function});
        registered.push_back(names.back());
        return true;
    }

private:
    // Declarations keep the entry's text; a list whose elements never move keeps it alive.
    std::list<std::string> names;
    std::vector<std::string> registered;
};

// A 5.2 stand-in device with the built resource data file loaded, for fixtures that derive
// from something else: start it in SetUp and stop it in TearDown, which also checks that the
// driver holds nothing any more.
class StandInDeviceSession
{
public:
    void start()
    {
        cudaStandIn::reset();
        std::string errorText;
        ASSERT_TRUE(loadResourceData(errorText, FileName(ZIZUZA_BINARY_DIR "/bin"))) << errorText;
        forgetRenderDeviceHandles();
        cudaStandIn::setDevices({deviceWithModel(5, 2)});
        ASSERT_TRUE(initCudaDriver());
        device = std::make_unique<CudaRenderDevice>(0, 0);
    }

    void stop()
    {
        device.reset();
        forgetRenderDeviceHandles();
        releaseResourceData();
        EXPECT_TRUE(cudaStandIn::leaks().empty());
        cudaStandIn::reset();
    }

    std::unique_ptr<CudaRenderDevice> device;
};

class RenderDeviceTest : public cudaTest::DriverTest
{
protected:
    void SetUp() override
    {
        cudaTest::DriverTest::SetUp();
        std::string errorText;
        ASSERT_TRUE(loadResourceData(errorText, FileName(ZIZUZA_BINARY_DIR "/bin"))) << errorText;
        forgetRenderDeviceHandles();
    }

    void TearDown() override
    {
        forgetRenderDeviceHandles();
        releaseResourceData();
        cudaTest::DriverTest::TearDown();
    }

    // A device of the configured model with the driver started.
    static std::unique_ptr<CudaRenderDevice> makeDevice(int major = 5, int minor = 2)
    {
        cudaStandIn::setDevices({deviceWithModel(major, minor)});
        if (!initCudaDriver())
            return nullptr;
        return std::make_unique<CudaRenderDevice>(0, 0);
    }

    // Binds a 5.2 device on a render thread of its own, runs the work there and unbinds.
    void withBoundDevice(const std::function<void(CudaRenderDevice&)>& work)
    {
        device = makeDevice();
        ASSERT_NE(device, nullptr);
        onRenderThread(*device, [&] {
            ASSERT_TRUE(device->bind());
            work(*device);
            EXPECT_TRUE(device->unbind());
        });
    }

    RequiredKernels requiredKernels;
    std::unique_ptr<CudaRenderDevice> device;
};

} // namespace renderDeviceTest
