#pragma once
// Test support for the kernel set: a render device that owns nothing but the fields the
// launches read, kernels that stand in for entries no real kernel has registered yet, and a
// module image that offers every entry.

#include "cuda/CudaKernelSet.h"
#include "cuda/CudaTestSupport.h"
#include "cuda/RenderDevice.h"
#include "cuda/RenderPassBuffers.h"
#include "render/RenderEngine.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/ModuleDescriptor.h"
#include "render/RenderPassInterrupt.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace kernelSetTest {

class StubRenderDevice : public RenderDevice
{
public:
    int deviceType() const override { return 0; }
    bool isSupported() const override { return true; }
    unsigned index() const override { return 0; }
    std::string name() const override { return "stub"; }
    DeviceMemoryStatistics memoryStatistics() override { return {}; }
    std::uint64_t runtimeDataMemory() const override { return 0; }
    std::uint64_t filmBufferMemory() const override { return 0; }
    std::uint64_t geometryMemory() const override { return 0; }
    std::uint64_t nodeMemory() const override { return 0; }
    std::uint64_t imageTextureMemory() const override { return 0; }
    std::uint64_t outOfCoreImageMemory() const override { return 0; }
    RenderThread* createRenderThread(RenderTarget&) override { return nullptr; }
    void deleteRenderThread() override {}
    bool bind() override { return true; }
    bool unbind() override { return true; }
    bool uploadTransferTables(const Zizuza::Vec4<float>*) override { return true; }
    bool uploadColorTables(const Zizuza::Vec4<float>*, const Zizuza::Vec4<float>*) override { return true; }
    bool uploadCamera(const KernelCamera&, std::uint32_t, std::uint32_t, bool, bool) override { return true; }
    bool setDataTexture(int, int, const void*, std::uint64_t) override { return true; }
    bool uploadSceneBounds(const float[6]) override { return true; }
    bool setImages(int, const ShaderImage*, std::size_t, std::uint64_t) override { return true; }
    void mapImageIndices(int, const ShaderImage*, std::size_t, const ImageLink*, std::size_t, ShaderNode*) override {}
    bool uploadEnvironment(const EnvironmentState&, const SunSkyModel&, bool) override { return true; }
    bool setKernel(const KernelSettingsData&, bool&) override { return true; }
    bool setFilm(std::uint32_t, std::uint32_t, bool, const RenderPassIdSet&, bool) override { return true; }
    void clearFilm(const FilmRegion*) override {}
    bool setPostProcessing(std::uint32_t, std::uint32_t) override { return true; }
};

inline void doNothing(cudaStandIn::BlockContext&, void* const*) {}

// Registers a do-nothing kernel for each listed entry that has no kernel yet, and takes back
// exactly those: the real kernels stay registered for the rest of the process.
class StandInKernels
{
public:
    explicit StandInKernels(const std::vector<std::string>& entries = allEntries())
    {
        for (const std::string& entry : entries)
            if (cudaStandIn::findKernel(entry.c_str()) == nullptr)
            {
                registered.push_back(entry);
                cudaStandIn::registerKernel({registered.back().c_str(), {}, {0, 0, 0}, 0, doNothing});
            }
    }
    ~StandInKernels()
    {
        for (const std::string& entry : registered)
            cudaStandIn::unregisterKernel(entry.c_str());
    }
    StandInKernels(const StandInKernels&) = delete;
    StandInKernels& operator=(const StandInKernels&) = delete;

    // Whether this object registered the entry (no real kernel had).
    bool standsIn(const std::string& entry) const
    {
        for (const std::string& name : registered)
            if (name == entry)
                return true;
        return false;
    }

    static std::vector<std::string> allEntries()
    {
        std::vector<std::string> names;
        for (int entry = 0; entry < CudaKernelSet::ENTRY_COUNT; ++entry)
            names.emplace_back(CudaKernelSet::entryName(entry));
        return names;
    }

private:
    // The registry keeps the entry's characters: a list never moves them.
    std::list<std::string> registered;
};

inline std::string moduleImage(std::uint32_t computeModel,
                               std::uint32_t optionalEntries = cudaStandIn::allOptionalEntries)
{
    return cudaStandIn::encodeModuleDescriptor({computeModel, optionalEntries});
}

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
