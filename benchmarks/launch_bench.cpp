// Info batches of a 1920 x 1080 window on the CPU driver at each render priority, beside one
// unbanded launch of the same work: the bands of the high priority should cost at most 5 % over
// the single launch; low and medium pause after every launch by the rule max(5 ms, launch
// seconds x 100); an interruption returns after the launch it interrupts. Prints a Markdown
// table.
//
// The info entry is the registered info kernel; while none is registered, a kernel of
// comparable per-pixel work (a ray against 16 spheres, written into the beauty buffer) stands
// in under the info entry's name, and do-nothing kernels stand in for the other entries the
// bind requires.
//
//   launch_bench [rounds]   (default 5)

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "cuda/CudaKernelSet.h"
#include "cuda/KernelSetStandIns.h"
#include "cuda/RenderPassBuffers.h"
#include "cuda/standin/DriverControl.h"
#include "render/RenderEngine.h"
#include "render/RenderPassInterrupt.h"

namespace launchBench
{
using Clock = std::chrono::steady_clock;
using namespace cudaStandIn;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename T>
T paramAt(const unsigned char* params, std::size_t offset)
{
    T value;
    std::memcpy(&value, params + offset, sizeof(T));
    return value;
}

// Per pixel: one primary ray through a pinhole against 16 spheres, the nearest hit's depth
// accumulated into the beauty buffer, as the info kernel's Z-depth channel would.
void sphereDepths(BlockContext& block, void* const* arguments)
{
    const auto offsetX = argument<std::int32_t>(arguments, 0);
    const auto offsetY = argument<std::int32_t>(arguments, 1);
    const unsigned char* params = block.global(kernelGlobal::params);
    if (params == nullptr)
        return;
    const auto film = paramAt<std::uint64_t>(params, kernelParams::float4Buffers);
    const auto pitch = paramAt<std::uint32_t>(params, kernelParams::float4Pitch);
    const auto width = paramAt<std::uint32_t>(params, kernelParams::filmWidth);
    const auto height = paramAt<std::uint32_t>(params, kernelParams::filmHeight);
    const auto s = std::max(1u, paramAt<std::uint32_t>(params, kernelParams::subsample));
    for (unsigned ty = 0; ty < block.blockDim.y; ++ty)
    {
        const std::uint32_t y = offsetY + (block.blockIdx.y * block.blockDim.y + ty) * s;
        const std::uint32_t x0 = offsetX + block.blockIdx.x * block.blockDim.x * s;
        if (y >= height || x0 >= width)
            continue;
        const std::uint32_t count = std::min(block.blockDim.x * s, width - x0);
        float* row = block.deviceArray<float>(film + std::uint64_t{y} * pitch + std::uint64_t{x0} * 16, 4 * count);
        if (row == nullptr)
            return;
        for (std::uint32_t i = 0; i < count; i += s)
        {
            const float dx = (static_cast<float>(x0 + i) / width - 0.5f) * 1.6f;
            const float dy = (static_cast<float>(y) / height - 0.5f) * 0.9f;
            const float norm = 1.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
            float nearest = 1e30f;
            for (int sphere = 0; sphere < 16; ++sphere)
            {
                const float cx = static_cast<float>(sphere % 4) - 1.5f, cy = static_cast<float>(sphere / 4) - 1.5f;
                const float cz = 6.0f + static_cast<float>(sphere % 3);
                const float b = (cx * dx + cy * dy + cz) * norm;
                const float c = cx * cx + cy * cy + cz * cz - 0.25f;
                const float discriminant = b * b - c;
                if (discriminant > 0.0f)
                    nearest = std::min(nearest, b - std::sqrt(discriminant));
            }
            row[4 * i] += nearest < 1e30f ? nearest : 0.0f;
            row[4 * i + 3] += 1.0f;
        }
    }
}

// Stops the batch at the first ask, which comes after the first launch.
class StopAtOnce : public RenderPassInterrupt
{
public:
    bool shouldContinue() override { return false; }
};

struct Result
{
    double seconds = 0;
    std::size_t launches = 0;
    double pausedMs = 0;
    bool rulesHeld = true;
};

class Bench
{
public:
    Bench()
    {
        reset();
        setDevices({defaultDevice(0)});
        if (!initCudaDriver())
            fail("no driver");
        device = std::make_unique<CudaDevice>(0, 0);
        image = kernelSetTest::moduleImage(52);
        if (!device->bindToThread() || !device->loadModule(image.data()))
            fail("no module");
        set = std::make_unique<CudaKernelSet>(*device, owner);
        if (!set->bind())
            fail("bind failed");
        film = std::make_unique<RenderPassBuffers>(*device, 16);
        film->setSize(kWidth, kHeight);
        if (!film->addPass(RENDER_PASS_BEAUTY))
            fail("no film");
        view.film = film.get();
        job.workItem.windowMax[0] = job.workItem.regionMax[0] = kWidth - 1;
        job.workItem.windowMax[1] = job.workItem.regionMax[1] = kHeight - 1;
        job.workItem.windowSize[0] = kWidth;
        job.workItem.windowSize[1] = kHeight;
        info.infoChannel = RENDER_PASS_Z_DEPTH - RENDER_PASS_INFO_OFFSET;
        info.zDepthMax = 100.0f;
    }

    ~Bench()
    {
        film.reset();
        set->unbind();
        device->unloadModule();
        device->unbindFromThread();
    }

    // One batch at the priority; each pause is checked against the rule and then slept.
    Result banded(std::uint32_t priority, RenderPassInterrupt* interrupt = nullptr)
    {
        RenderEngine::instance()->setRenderPriority(priority);
        const CudaKernelSet::BandPlan plan =
            CudaKernelSet::planBands(CudaKernelSet::RenderKind::Info, job.workItem, 1, priority);
        Result result;
        set->sleep = [&](std::uint32_t milliseconds) {
            const LaunchRecord last = launchLog().back();
            const auto rule = static_cast<std::uint32_t>(std::max(5.0, std::floor(last.seconds * plan.pauseFactor)));
            // The launch record times the blocks alone; the kernel set's clock also holds the
            // driver call around them.
            result.rulesHeld = result.rulesHeld && milliseconds >= rule && milliseconds <= rule + 2;
            result.pausedMs += milliseconds;
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        };
        clearLogs();
        const auto start = Clock::now();
        if (!set->launchInfo(view, job, info, interrupt))
            fail("info batch failed");
        result.seconds = secondsSince(start);
        result.launches = launchLog().size();
        for (const LaunchRecord& launch : launchLog())
            result.rulesHeld = result.rulesHeld && launch.grid[0] * launch.grid[1] <= maxBlocks(priority);
        if (priority == RenderEngine::PRIORITY_HIGH)
            result.rulesHeld = result.rulesHeld && result.pausedMs == 0;
        else if (interrupt == nullptr)
            result.rulesHeld = result.rulesHeld && result.launches == plan.launches.size();
        return result;
    }

    // The same work as one launch over the whole grid, with the same parameter upload.
    Result unbanded()
    {
        KernelParamsImage params;
        buildKernelParams(owner, view, job, params);
        std::memcpy(params.data() + kernelParams::kernelBlock, &info, kernelParams::infoBlockBytes);
        clearLogs();
        const auto start = Clock::now();
        std::int32_t offsetX = 0, offsetY = 0;
        void* arguments[] = {&offsetX, &offsetY};
        if (!device->uploadGlobal(set->params, params.data(), params.size()) ||
            !device->launchKernel2D(set->kernels[CudaKernelSet::INFO], kWidth / 8, (kHeight + 15) / 16, 8, 16, 0,
                                    arguments, true))
            fail("unbanded launch failed");
        Result result;
        result.seconds = secondsSince(start);
        result.launches = launchLog().size();
        return result;
    }

    static std::uint32_t maxBlocks(std::uint32_t priority)
    {
        const std::uint32_t infoLimits[3] = {2048, 4096, 16384};
        return infoLimits[priority];
    }

private:
    static void fail(const char* what)
    {
        std::fprintf(stderr, "launch_bench: %s\n", what);
        std::exit(1);
    }

    kernelSetTest::StandInKernels standIns{registerInfo()};
    kernelSetTest::StubRenderDevice owner;
    std::string image;
    std::unique_ptr<CudaDevice> device;
    std::unique_ptr<CudaKernelSet> set;
    std::unique_ptr<RenderPassBuffers> film;
    RenderPassBufferView view;
    KernelJob job;
    InfoKernelFields info{};

    // The comparable kernel goes in before the stand-ins, which then leave the info entry alone.
    static std::vector<std::string> registerInfo()
    {
        if (findKernel("do_info") == nullptr)
            registerKernel({"do_info", {4, 4}, {0, 0, 0}, 0, sphereDepths});
        return kernelSetTest::StandInKernels::allEntries();
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace launchBench

int main(int argc, char** argv)
{
    using namespace launchBench;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool standIn = cudaStandIn::findKernel("do_info") == nullptr;
    Bench bench;
    std::printf("info kernel: %s; %u x %u, %d rounds, median seconds\n\n", standIn ? "bench stand-in" : "registered",
                kWidth, kHeight, rounds);
    // One warm round touches the film and the workers; then every round runs each case once,
    // so that the load of the machine spreads over all of them alike.
    bench.unbanded();
    bench.banded(RenderEngine::PRIORITY_HIGH);
    const std::uint32_t priorities[3] = {RenderEngine::PRIORITY_HIGH, RenderEngine::PRIORITY_MEDIUM,
                                         RenderEngine::PRIORITY_LOW};
    std::vector<double> single, seconds[3], paused[3], ratios[3];
    std::size_t launches[3] = {0, 0, 0};
    bool held[3] = {true, true, true};
    for (int round = 0; round < rounds; ++round)
    {
        // Every other round measures the single launch last, so neither side always runs first.
        if (round % 2 == 0)
            single.push_back(bench.unbanded().seconds);
        Result results[3];
        for (int i = 0; i < 3; ++i)
            results[i] = bench.banded(priorities[i]);
        if (round % 2 == 1)
            single.push_back(bench.unbanded().seconds);
        for (int i = 0; i < 3; ++i)
        {
            seconds[i].push_back(results[i].seconds);
            paused[i].push_back(results[i].pausedMs);
            ratios[i].push_back((results[i].seconds - results[i].pausedMs / 1000.0) / single.back());
            launches[i] = results[i].launches;
            held[i] = held[i] && results[i].rulesHeld;
        }
    }
    const double unbandedSeconds = median(single);

    std::printf("| run | launches | seconds | paused ms | vs unbanded | rules held |\n");
    std::printf("|---|---|---|---|---|---|\n");
    std::printf("| unbanded | 1 | %.4f | 0 | 1.000 | - |\n", unbandedSeconds);
    const char* names[] = {"HIGH", "MEDIUM", "LOW"};
    for (int i = 0; i < 3; ++i)
    {
        const double batch = median(seconds[i]), pause = median(paused[i]);
        std::printf("| %s | %zu | %.4f | %.0f | %.3f | %s |\n", names[i], launches[i], batch, pause,
                    median(ratios[i]), held[i] ? "yes" : "NO");
    }
    StopAtOnce interrupt;
    const Result stopped = bench.banded(RenderEngine::PRIORITY_LOW, &interrupt);
    std::printf("| LOW, interrupted after the first launch | %zu | %.4f | %.0f | - | %s |\n", stopped.launches,
                stopped.seconds, stopped.pausedMs, stopped.launches == 1 ? "yes" : "NO");
    std::printf("\n\"vs unbanded\": median over rounds of the batch's time without its pauses over the same\n"
                "round's single launch; the goal is HIGH at most 1.050.\n");
    RenderEngine::instance()->setRenderPriority(RenderEngine::PRIORITY_HIGH);
    return 0;
}
