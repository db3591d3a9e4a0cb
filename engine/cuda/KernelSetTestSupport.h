#pragma once
// Test support for the kernel set: an interruption that counts, windows, and a fixture with a
// bound device whose module offers every entry.

#include "cuda/CudaKernelSet.h"
#include "cuda/CudaTestSupport.h"
#include "cuda/RenderPassBuffers.h"
#include "cuda/KernelSetStandIns.h"
#include "render/RenderEngine.h"
#include "render/RenderPassInterrupt.h"

#include <memory>
#include <string>
#include <vector>

namespace kernelSetTest {

// Answers true a given number of times, then false.
class CountingInterrupt : public RenderPassInterrupt
{
public:
    explicit CountingInterrupt(int allowed) : allowed(allowed) {}
    bool shouldContinue() override { return ++calls <= allowed; }

    int allowed;
    int calls = 0;
};

inline RenderWorkItem windowOf(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1)
{
    RenderWorkItem item;
    item.regionMin[0] = item.windowMin[0] = x0;
    item.regionMin[1] = item.windowMin[1] = y0;
    item.regionMax[0] = item.windowMax[0] = x1;
    item.regionMax[1] = item.windowMax[1] = y1;
    item.windowSize[0] = static_cast<float>(x1 - x0 + 1);
    item.windowSize[1] = static_cast<float>(y1 - y0 + 1);
    return item;
}

// A device bound to the calling thread with a 5.2 module offering every entry, its kernel set
// (not bound yet: tests bind it) pausing into a list, and a 64 x 48 beauty film.
class KernelSetFixture : public cudaTest::DriverTest
{
protected:
    void SetUp() override
    {
        cudaTest::DriverTest::SetUp();
        ASSERT_TRUE(initCudaDriver());
        bound = std::make_unique<cudaTest::BoundDevice>();
        ASSERT_TRUE(bound->bindAndLoad(moduleImage(52)));
        set = std::make_unique<CudaKernelSet>(bound->device, owner);
        set->sleep = [this](std::uint32_t milliseconds) { pauses.push_back(milliseconds); };
        film = std::make_unique<RenderPassBuffers>(bound->device, 16);
        film->setSize(64, 48);
        ASSERT_TRUE(film->addPass(RENDER_PASS_BEAUTY));
        // Fresh device memory is undefined; the engine clears a film when rendering starts.
        ASSERT_TRUE(film->clear());
        view.film = film.get();
        cudaStandIn::clearLogs();
        clearLines();
    }

    void TearDown() override
    {
        RenderEngine::instance()->setRenderPriority(RenderEngine::PRIORITY_HIGH);
        film.reset();
        set.reset();
        bound.reset();
        cudaTest::DriverTest::TearDown();
    }

    KernelJob jobFor(const RenderWorkItem& window, std::uint32_t subsample = 1)
    {
        KernelJob job;
        KernelSettingsFields settings;
        settings.causticBlur = 0.5f;
        settings.giClamp = 3.0f;
        job.setCommon(settings);
        job.workItem = window;
        job.subsample = subsample;
        // As the render thread does.
        job.priority = RenderEngine::currentRenderPriority();
        return job;
    }

    KernelParamsImage uploadedParams()
    {
        KernelParamsImage image{};
        EXPECT_TRUE(bound->device.copyMemory(image.data(), DeviceMemory{set->params.ptr, set->params.size}, false));
        return image;
    }

    std::size_t uploads() { return cudaStandIn::calls("cuMemcpyHtoD").size(); }

    StandInKernels standIns;
    StubRenderDevice owner;
    std::unique_ptr<cudaTest::BoundDevice> bound;
    std::unique_ptr<CudaKernelSet> set;
    std::unique_ptr<RenderPassBuffers> film;
    RenderPassBufferView view;
    std::vector<std::uint32_t> pauses;
};

} // namespace kernelSetTest
