#pragma once
// For tests and benchmarks of the kernel set: a render device that owns nothing and answers
// every operation with success, so the kernel set finds the fields it reads (seed, priority
// flag, sleep time) without a CUDA render device around it; kernels that stand in for entries no
// real kernel has registered yet; and a module image that offers every entry.

#include "cuda/CudaKernelSet.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/ModuleDescriptor.h"
#include "render/RenderDevice.h"

#include <list>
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
    void mapImageIndices(int, const ShaderImage*, std::size_t, const ImageLink*, std::size_t, ShaderNode*,
                         std::size_t) override {}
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

} // namespace kernelSetTest
