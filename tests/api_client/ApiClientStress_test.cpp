// What a host plug-in and its host do at once. One editing thread edits a pin of every settings
// node the render target follows (camera, environment, kernel, resolution, imager,
// post-processing, render passes, render layer and the project's settings) and an emitting
// material, switches a mesh with emitters between files and the render between one mesh and a
// group of two, connects a new kernel and deletes it, and saves the project as a package and as
// an RVS file; meanwhile the render threads of two devices render, a control thread stops,
// restarts, pauses and retargets the render, switches a device off and on and the compiles to the
// compiler's thread and back, a reader thread borrows, tonemaps and picks images, and the host
// runs kernels of its own on the first device. The edits run a bounded number of rounds; the
// other threads run until the edits are done and each went through its calls twice. The sanitizer
// road runs it under AddressSanitizer, the ThreadSanitizer build as test_api_client_stress_tsan: a
// lock the render, blend or driver threads need shows there as a report.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ApiClientImageSignal.h"
#include "api/zizuza.h"
// The host's own kernels go straight to the stand-in driver, and its device list is shaped as a
// fixture, the way a machine with two GPUs would present itself.
#include "cuda/standin/CudaDriver.h"
#include "cuda/standin/DriverControl.h"
#include "cuda/standin/ModuleDescriptor.h"

namespace apiClientStressTest
{
using namespace Zizuza;
using apiClientImageSignal::ImageSignal;

constexpr int editRounds = 60;
constexpr int saveRounds = 6;
constexpr auto patience = std::chrono::seconds(180);

// Two of everything an edit alternates between, each pair of different values.
const Vec2<int> resolutions[2] = {{40, 20}, {32, 24}};
const int maxSamples[2] = {12, 7};
const Vec3<float> cameraPositions[2] = {{60.0f, 90.0f, 180.0f}, {-50.0f, 70.0f, 160.0f}};
const float fieldsOfView[2] = {40.0f, 55.0f};
const Vec3<float> sunDirections[2] = {{0.3f, 0.8f, 0.5f}, {-0.4f, 0.6f, 0.7f}};
const float skyPowers[2] = {0.001f, 0.002f};
const float exposures[2] = {0.03f, 0.05f};
const float bloomPowers[2] = {0.5f, 1.5f};
const int layerIds[2] = {1, 2};
const float emitterPowers[2] = {100.0f, 250.0f};

std::string objModel(const char* name)
{
    return std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/" + name;
}

// Both emitter meshes take the emitting material on every material pin.
const std::array<std::string, 2>& emitterFiles()
{
    static const std::array<std::string, 2> files = {objModel("cube_usemtl.obj"), objModel("box.obj")};
    return files;
}

// A soak by hand: ZIZUZA_STRESS_SECONDS=300 keeps the edits going for at least that long, beyond
// the bounded rounds the suite runs.
std::chrono::seconds soakDuration()
{
    const char* text = std::getenv("ZIZUZA_STRESS_SECONDS");
    const long seconds = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 0);
}

// A folder of this process's own: the temporary folder is shared by the binaries ctest runs.
std::string freshFolder()
{
    std::string pattern = ::testing::TempDir() + "zizuza-stress-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return made != nullptr ? std::string(made) : std::string();
}

long long fileSize(const std::string& path)
{
    struct stat status = {};
    return stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

// How far each of the other threads came: the edits end only after each went through its calls
// twice.
class Progress
{
public:
    explicit Progress(size_t threads) : cycles(threads, 0) {}

    void cycleDone(size_t thread)
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            ++cycles[thread];
        }
        changed.notify_all();
    }

    bool waitForCycles(int wanted)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, patience, [&] { return allReached(wanted); });
    }

    bool reached(int wanted)
    {
        const std::lock_guard<std::mutex> guard(lock);
        return allReached(wanted);
    }

private:
    bool allReached(int wanted) const
    {
        return std::all_of(cycles.begin(), cycles.end(), [wanted](int done) { return done >= wanted; });
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> cycles;
};

// A count of events (new images, flushes) by which the threads of the storm pace themselves: a
// render that never gets going meets no edit, a pause no flush.
class Pace
{
public:
    static void onNewImage(void* userData) { static_cast<Pace*>(userData)->raise(); }

    void raise()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            ++calls;
        }
        raised.notify_all();
    }

    int count()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return calls;
    }

    // Until the count passed seen (true) or the storm ended.
    bool waitBeyond(int seen)
    {
        std::unique_lock<std::mutex> guard(lock);
        return raised.wait_for(guard, patience, [&] { return calls > seen || ended; }) && calls > seen;
    }

    // While its source waits for something else (the editing thread for an image), no count
    // comes: a wait for it then ends at once.
    void setIdle(bool waiting)
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            idle = waiting;
        }
        raised.notify_all();
    }

    void waitBeyondUnlessIdle(int seen)
    {
        std::unique_lock<std::mutex> guard(lock);
        raised.wait_for(guard, patience, [&] { return calls > seen || idle || ended; });
    }

    void end()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            ended = true;
        }
        raised.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable raised;
    int calls = 0;
    bool idle = false;
    bool ended = false;
};

// --- The host's own kernels on the first device ----------------------------------------------

// A prefix sum with the driver's scan kernels in a context of the host's own, checked against a
// plain sum; the render thread of the same device launches meanwhile.
class HostKernels
{
public:
    bool open()
    {
        const std::string image = cudaStandIn::encodeModuleDescriptor({52, 0});
        return cuCtxCreate(&context, 12, 0) == CUDA_SUCCESS && cuModuleLoadData(&module, image.data()) == CUDA_SUCCESS &&
               cuModuleGetFunction(&scanBlocks, module, "do_cumsum_scan_blocks") == CUDA_SUCCESS &&
               cuModuleGetFunction(&addOffsets, module, "do_cumsum_add_offsets") == CUDA_SUCCESS &&
               cuMemAlloc(&data, paddedCount * 4) == CUDA_SUCCESS && cuMemAlloc(&sums, sumBytes) == CUDA_SUCCESS;
    }

    void close()
    {
        if (data != 0)
            cuMemFree(data);
        if (sums != 0)
            cuMemFree(sums);
        if (module != nullptr)
            cuModuleUnload(module);
        if (context != nullptr)
            cuCtxDestroy(context);
    }

    // True when the device's sums equal the host's.
    bool scanMatches()
    {
        std::vector<float> values(paddedCount, 0.0f), expected(count);
        float running = 0.0f;
        for (size_t i = 0; i < count; ++i)
        {
            values[i] = float(generator() % 8);
            expected[i] = running;
            running += values[i];
        }
        std::vector<float> result(paddedCount);
        return cuMemcpyHtoD(data, values.data(), paddedCount * 4) == CUDA_SUCCESS &&
               cuMemsetD8(sums, 0, sumBytes) == CUDA_SUCCESS && scan(data, count, sums) &&
               cuMemcpyDtoH(result.data(), data, paddedCount * 4) == CUDA_SUCCESS &&
               std::equal(expected.begin(), expected.end(), result.begin());
    }

private:
    static constexpr size_t count = 20001;
    static constexpr size_t paddedCount = (count + 255) / 256 * 256;
    static constexpr size_t sumBytes = 64 << 10;

    bool scan(CUdeviceptr values, size_t length, CUdeviceptr blockSums)
    {
        const auto blocks = unsigned((length + 255) / 256);
        void* arguments[] = {&blockSums, &values};
        if (cuLaunchKernel(scanBlocks, blocks, 1, 1, 128, 1, 1, 1024, nullptr, arguments, nullptr) != CUDA_SUCCESS ||
            cuCtxSynchronize() != CUDA_SUCCESS)
            return false;
        if (length <= 256)
            return true;
        const CUdeviceptr next = blockSums + (blocks * 4 + 1023) / 1024 * 1024;
        return scan(blockSums, blocks, next) &&
               cuLaunchKernel(addOffsets, blocks, 1, 1, 128, 1, 1, 0, nullptr, arguments, nullptr) == CUDA_SUCCESS &&
               cuCtxSynchronize() == CUDA_SUCCESS;
    }

    CUcontext context = nullptr;
    CUmodule module = nullptr;
    CUfunction scanBlocks = nullptr;
    CUfunction addOffsets = nullptr;
    CUdeviceptr data = 0;
    CUdeviceptr sums = 0;
    std::mt19937 generator{7};
};

// What the render is doing, for a failure that waited in vain.
std::string renderState()
{
    Vec2<uint32_t> size{0, 0};
    uint64_t statisticsLevel = 0;
    ApiArray<RenderPassStats> statistics;
    ApiRenderEngine::getAllRenderPassesStatistics(size, statisticsLevel, statistics);
    std::string state = "change level " + std::to_string(ApiRenderEngine::getCurrentChangeLevel()) + ", image level " +
                        std::to_string(ApiRenderEngine::getRenderImageChangeLevel()) + ", restarted at " +
                        std::to_string(ApiRenderEngine::getRenderRestartedChangeLevel()) + ", statistics of level " +
                        std::to_string(statisticsLevel);
    if (statistics.size > 0)
        state += " (" + std::to_string(statistics.data[0].calculatedSamples) + " of " +
                 std::to_string(statistics.data[0].maxSamples) + " samples, " +
                 std::to_string(statistics.data[0].blendedSamples) + " blended)";
    ApiRenderEngine::freeRenderPassStatistics(statistics);
    state += ApiRenderEngine::isRenderingPaused() ? ", paused" : "";
    state += ApiRenderEngine::isRenderFailure() ? ", failed" : "";
    state += ApiRenderEngine::updatesAreAsync() ? ", asynchronous compiles" : "";
    state += ApiRenderEngine::getRenderDeviceActivity(1) ? "" : ", second device off";
    return state;
}

// --- The test ---------------------------------------------------------------------------------

std::atomic<int> asyncUpdates{0};

void countAsyncUpdate(uint64_t, void*)
{
    ++asyncUpdates;
}

class ApiClientStressTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        cudaStandIn::setDevices({cudaStandIn::defaultDevice(0), cudaStandIn::defaultDevice(1)});
        // A few workers per device keep the sanitizers' thread count sane.
        cudaStandIn::setWorkersPerDevice(3);
    }

    void SetUp() override
    {
        const char* error = nullptr;
        ASSERT_TRUE(apiMode_Shared_start("api client stress test", true, &error)) << error;
        ASSERT_EQ(ApiRenderEngine::getDeviceCount(), 2u);
        scene = ApiProjectManager::rootNodeGraph();
        ASSERT_NE(scene, nullptr);
        buildMeshes();
        buildRenderTargets();
        ApiChangeManager::update();
        folder = freshFolder();
        ASSERT_FALSE(folder.empty());
    }

    void TearDown() override
    {
        ApiRenderEngine::setOnNewImageAvailableCallback(nullptr, nullptr);
        ApiRenderEngine::setAsyncUpdateCallback(nullptr, nullptr);
        ApiRenderEngine::setRenderTargetNode(nullptr);
        ApiRenderEngine::stopRendering();
        apiMode_Shared_exit();
        for (const char* name : {"/scene.drux", "/scene.rvs"})
            std::remove((folder + name).c_str());
        if (!folder.empty())
            rmdir(folder.c_str());
    }

    // The spider, a mesh that emits, and a group of both.
    void buildMeshes()
    {
        spider = ApiNode::create(NT_GEO_MESH, *scene, true);
        emitterMesh = ApiNode::create(NT_GEO_MESH, *scene, true);
        emitting = ApiNode::create(NT_MAT_DIFFUSE, *scene, true);
        group = ApiNode::create(NT_GEO_GROUP, *scene, true);
        ASSERT_TRUE(spider && emitterMesh && emitting && group);
        spider->set(A_FILENAME, objModel("spider.obj").c_str(), true);
        emission = emitting->createInternal(P_EMISSION, NT_EMIS_BLACKBODY, true, true);
        ASSERT_NE(emission, nullptr);
        loadEmitter(0);
        group->set(A_PIN_COUNT, 2, true);
        ASSERT_EQ(group->pinCount(), group->staticPinCount() + 2);
        group->connectToIx(unsigned(group->staticPinCount()), spider, true, true);
        group->connectToIx(unsigned(group->staticPinCount()) + 1, emitterMesh, true, true);
    }

    // Every settings node as a node of its own kind, so each record is read from a node.
    void buildRenderTargets()
    {
        renderTarget = ApiNode::create(NT_RENDERTARGET, *scene, true);
        otherTarget = ApiNode::create(NT_RENDERTARGET, *scene, true);
        kernel = ApiNode::create(NT_KERN_PATHTRACING, *scene, true);
        ASSERT_TRUE(renderTarget && otherTarget && kernel);
        for (ApiNode* target : {renderTarget, otherTarget})
        {
            target->connectTo(P_MESH, group, true, true);
            target->setPinValue(P_RESOLUTION, resolutions[1], true);
            target->connectTo(P_KERNEL, kernel, true, true);
        }
        camera = renderTarget->inputNode(P_CAMERA);
        environment = renderTarget->createInternal(P_ENVIRONMENT, NT_ENV_DAYLIGHT, true, true);
        imager = renderTarget->inputNode(P_IMAGER);
        postProcessing = renderTarget->createInternal(P_POST_PROCESSING, NT_POSTPROCESSING, true, true);
        renderPasses = renderTarget->inputNode(P_RENDER_PASSES);
        renderLayer = renderTarget->inputNode(P_RENDER_LAYER);
        ASSERT_TRUE(camera && environment && imager && postProcessing && renderPasses && renderLayer);
        camera->setPinValue(P_TARGET, Vec3<float>{0.0f, 20.0f, 0.0f}, true);
        editSettings(1);
    }

    void loadEmitter(int choice)
    {
        emitterMesh->set(A_FILENAME, emitterFiles()[size_t(choice)].c_str(), true);
        for (unsigned index = unsigned(emitterMesh->staticPinCount()); index < emitterMesh->pinCount(); ++index)
            if (emitterMesh->pinTypeIx(index) == PT_MATERIAL)
                emitterMesh->connectToIx(index, emitting, true, true);
    }

    void flush()
    {
        ApiChangeManager::update();
        flushes.raise();
    }

    // A pin of every settings node, each flushed on its own, to the values of the given side.
    void editSettings(int side)
    {
        const size_t s = size_t(side);
        const auto flushed = [this](const std::function<void()>& edit) {
            edit();
            flush();
        };
        flushed([&] {
            camera->setPinValue(P_POSITION, cameraPositions[s], true);
            camera->setPinValue(P_FOV, fieldsOfView[s], true);
        });
        flushed([&] {
            environment->setPinValue(P_SUN_DIR, sunDirections[s], true);
            environment->setPinValue(P_POWER, skyPowers[s], true);
        });
        flushed([&] { kernel->setPinValue(P_MAX_SAMPLES, maxSamples[s], true); });
        flushed([&] { renderTarget->setPinValue(P_RESOLUTION, resolutions[s], true); });
        flushed([&] { imager->setPinValue(P_EXPOSURE, exposures[s], true); });
        flushed([&] {
            postProcessing->setPinValue(P_ON_OFF, side == 0, true);
            postProcessing->setPinValue(P_BLOOM_POWER, bloomPowers[s], true);
        });
        flushed([&] {
            renderPasses->setPinValue(ApiInfo::renderPassIdToPinId(RENDER_PASS_POSITION), side == 0, true);
            renderPasses->setPinValue(ApiInfo::renderPassIdToPinId(RENDER_PASS_DIFFUSE_DIRECT), side == 1, true);
        });
        flushed([&] { renderLayer->setPinValue(P_LAYER_ID, layerIds[s], true); });
        flushed([&] { emission->setPinValue(P_POWER, emitterPowers[s], true); });
        flushed([&] {
            ApiRenderEngine::setClayMode(side == 0 ? GREY : NONE);
            ApiRenderEngine::setSubSampleMode(side == 0 ? SS_2X2 : SS_1X1);
        });
    }

    // The emitting mesh's other file, the render through the group, the emitter alone or the
    // spider alone, and a kernel connected and deleted.
    void editGeometryAndConnections(int round)
    {
        loadEmitter((round + 1) % 2);
        flush();
        ApiNode* const meshes[3] = {emitterMesh, spider, group};
        renderTarget->connectTo(P_MESH, meshes[round % 3], true, true);
        flush();
        ApiNode* added = ApiNode::create(NT_KERN_DIRECTLIGHTING, *scene, true);
        ASSERT_NE(added, nullptr);
        renderTarget->connectTo(P_KERNEL, added, true, true);
        flush();
        added->destroy();
        flush();
        renderTarget->connectTo(P_KERNEL, kernel, true, true);
        flush();
    }

    bool save(const char* name)
    {
        const std::string path = folder + name;
        const bool saved = ApiProjectManager::saveProject(path.c_str());
        savesKept = savesKept && saved && fileSize(path) > 0;
        return saved;
    }

    // Renders the last edits alone: an image of the current change level at the last resolution
    // comes, and the statistics name the last kernel's sample limit.
    void expectTheLastEditsRender(int side)
    {
        ImageSignal wait;
        ApiRenderEngine::setOnNewImageAvailableCallback(ImageSignal::onNewImage, &wait);
        ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(renderTarget));
        ApiRenderEngine::restartRendering();
        const uint64_t level = ApiRenderEngine::getCurrentChangeLevel();
        const Vec2<int> size = resolutions[size_t(side)];
        bool current = false;
        uint64_t lastLevel = 0;
        Vec2<uint32_t> lastSize{0, 0};
        for (int seen = wait.count(); !current && wait.waitForCall(seen, patience); seen = wait.count())
        {
            ApiArray<ApiRenderImage> images;
            if (!ApiRenderEngine::getAndLockAllRenderImages(images))
                continue;
            lastLevel = images.data[0].changeLevel;
            lastSize = images.data[0].size;
            current = lastLevel >= level && lastSize.x == uint32_t(size.x) && lastSize.y == uint32_t(size.y);
            ApiRenderEngine::unlockRenderImages();
            ApiRenderEngine::freeRenderImages(images);
        }
        ApiRenderEngine::setOnNewImageAvailableCallback(nullptr, nullptr);
        ASSERT_TRUE(current) << "no image of the last edits at " << size.x << " x " << size.y << " and level "
                             << level << " among " << wait.count() << " images; the last at " << lastSize.x << " x "
                             << lastSize.y << " and level " << lastLevel << "; " << renderState();
        Vec2<uint32_t> statisticsSize{0, 0};
        uint64_t statisticsLevel = 0;
        ApiArray<RenderPassStats> statistics;
        ApiRenderEngine::getAllRenderPassesStatistics(statisticsSize, statisticsLevel, statistics);
        ASSERT_GT(statistics.size, 0u);
        EXPECT_EQ(statistics.data[0].maxSamples, float(maxSamples[size_t(side)]));
        ApiRenderEngine::freeRenderPassStatistics(statistics);
        EXPECT_FALSE(ApiRenderEngine::isRenderFailure());
    }

    // The threads beside the editing thread, each running its calls in turn until the storm ends.
    class OtherThreads
    {
    public:
        using Calls = std::vector<std::function<void()>>;

        // The paces end with the storm, so that no thread waits on them any more.
        OtherThreads(std::vector<Calls> callsPerThread, std::vector<Pace*> pacesToEnd)
            : progress(callsPerThread.size()), paces(std::move(pacesToEnd))
        {
            for (size_t thread = 0; thread < callsPerThread.size(); ++thread)
                threads.emplace_back([this, thread, calls = callsPerThread[thread]] {
                    while (!stormOver.load())
                    {
                        for (const std::function<void()>& call : calls)
                            call();
                        progress.cycleDone(thread);
                    }
                });
        }

        // Whether every thread went through its calls twice.
        bool cycledTwice() { return progress.reached(2); }

        // False when a thread did not get through its calls twice in time.
        bool finish()
        {
            const bool cyclesMade = progress.waitForCycles(2);
            stop();
            return cyclesMade;
        }

        ~OtherThreads() { stop(); }

    private:
        void stop()
        {
            stormOver = true;
            for (Pace* pace : paces)
                pace->end();
            for (std::thread& thread : threads)
                if (thread.joinable())
                    thread.join();
        }

        Progress progress;
        std::vector<Pace*> paces;
        std::atomic<bool> stormOver{false};
        std::vector<std::thread> threads;
    };

    // Each control call waits for the next image, so that the render gets going in between.
    std::function<void()> thenAnImage(std::function<void()> call)
    {
        return [this, call] {
            const int seen = images.count();
            call();
            images.waitBeyond(seen);
        };
    }

    // Stops, restarts, pauses and retargets the render, and takes the second device away and
    // gives it back.
    OtherThreads::Calls controlCalls()
    {
        return {
            thenAnImage([] { ApiRenderEngine::restartRendering(); }),
            // Paused while the editing thread flushes twice (or until it waits for an image):
            // its edits reach the render threads as snapshots of the parts that do not restart,
            // the rest waits for the continue.
            thenAnImage([this] {
                const int seen = flushes.count();
                ApiRenderEngine::pauseRendering();
                flushes.waitBeyondUnlessIdle(seen + 1);
                ApiRenderEngine::continueRendering();
            }),
            thenAnImage([this] { ApiRenderEngine::setRenderTargetNode(otherTarget); }),
            thenAnImage([this] {
                ApiRenderEngine::stopRendering();
                ApiRenderEngine::setRenderTargetNode(renderTarget);
            }),
            thenAnImage([] { ApiRenderEngine::setRenderDeviceActivity(1, false); }),
            thenAnImage([] { ApiRenderEngine::setRenderDeviceActivity(1, true); }),
            // The flushes compile on the compiler's thread for a while, beside the edits.
            thenAnImage([] { ApiRenderEngine::setAsyncUpdateCallback(countAsyncUpdate, nullptr); }),
            thenAnImage([] { ApiRenderEngine::setAsyncUpdateCallback(nullptr, nullptr); }),
        };
    }

    // Borrows every image and reads its last byte, tonemaps, reads statistics and picks.
    OtherThreads::Calls readerCalls()
    {
        return {
            [this] {
                ApiArray<ApiRenderImage> images;
                if (!ApiRenderEngine::getAndLockAllRenderImages(images))
                    return;
                for (size_t i = 0; i < images.size; ++i)
                {
                    const auto* bytes = static_cast<const unsigned char*>(images.data[i].buffer);
                    lastBytes += bytes[size_t(images.data[i].pitch) * images.data[i].size.y - 1];
                }
                ++imagesLent;
                ApiRenderEngine::unlockRenderImages();
                ApiRenderEngine::freeRenderImages(images);
            },
            [] {
                ApiRenderImage image;
                if (ApiRenderEngine::synchronousTonemap(RENDER_PASS_BEAUTY, HDR_TONEMAP, image))
                    ApiRenderEngine::freeRenderImage(image);
            },
            [] {
                Vec2<uint32_t> size{0, 0};
                uint64_t level = 0;
                ApiArray<RenderPassStats> statistics;
                ApiRenderEngine::getAllRenderPassesStatistics(size, level, statistics);
                ApiRenderEngine::freeRenderPassStatistics(statistics);
            },
            [] {
                ApiRenderEngine::PickIntersection hits[4];
                (void)ApiRenderEngine::pick(16, 10, false, hits, 4);
            },
        };
    }

    // The host's scans, each checked, in a context the host makes and ends on its own thread.
    OtherThreads::Calls hostKernelCalls()
    {
        return {[this] {
            HostKernels host;
            if (!host.open())
                ++hostFailures;
            else
                for (int scan = 0; scan < 2; ++scan)
                    ++(host.scanMatches() ? hostScans : hostFailures);
            host.close();
        }};
    }

    // Rounds of edits while the render goes on: at least the given number, more until every
    // other thread went through its calls twice, at most ten times as many; a soak goes on until
    // its time is up.
    template <typename Round>
    int editWhileOthersRun(OtherThreads& others, int rounds, Round round)
    {
        const auto soakEnd = std::chrono::steady_clock::now() + soakDuration();
        const auto more = [&](int done) {
            if (std::chrono::steady_clock::now() < soakEnd)
                return true;
            return done < 10 * rounds && (done < rounds || !others.cycledTwice());
        };
        int done = 0;
        for (; more(done) && !HasFatalFailure(); ++done)
        {
            const int seen = images.count();
            round(done);
            if (HasFatalFailure())
                break;
            flushes.setIdle(true);
            EXPECT_TRUE(images.waitBeyond(seen)) << "no image after round " << done << "; " << renderState();
            flushes.setIdle(false);
        }
        return done;
    }

    ApiRootNodeGraph* scene = nullptr;
    ApiNode* spider = nullptr;
    ApiNode* emitterMesh = nullptr;
    ApiNode* emitting = nullptr;
    ApiNode* emission = nullptr;
    ApiNode* group = nullptr;
    ApiNode* renderTarget = nullptr;
    ApiNode* otherTarget = nullptr;
    ApiNode* kernel = nullptr;
    ApiNode* camera = nullptr;
    ApiNode* environment = nullptr;
    ApiNode* imager = nullptr;
    ApiNode* postProcessing = nullptr;
    ApiNode* renderPasses = nullptr;
    ApiNode* renderLayer = nullptr;
    std::string folder;
    bool savesKept = true;
    Pace images;
    Pace flushes;
    std::atomic<int> imagesLent{0};
    std::atomic<unsigned> lastBytes{0};
    std::atomic<int> hostScans{0};
    std::atomic<int> hostFailures{0};
};

TEST_F(ApiClientStressTest, EditsOfEverySettingsNodeMeshAndConnectionWhileOtherThreadsRenderStopReadAndLaunch)
{
    ApiRenderEngine::setOnNewImageAvailableCallback(Pace::onNewImage, &images);
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(renderTarget));
    OtherThreads others({controlCalls(), readerCalls(), hostKernelCalls()}, {&images, &flushes});
    const int rounds = editWhileOthersRun(others, editRounds, [this](int round) {
        editSettings(round % 2);
        editGeometryAndConnections(round);
    });
    const bool othersDone = others.finish();
    ApiRenderEngine::setOnNewImageAvailableCallback(nullptr, nullptr);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(othersDone) << "the other threads did not get through their calls";
    EXPECT_GT(imagesLent.load(), 0);
    EXPECT_GT(asyncUpdates.load(), 0) << "no flush compiled on the compiler's thread";
    EXPECT_GE(hostScans.load(), 4);
    EXPECT_EQ(hostFailures.load(), 0) << "a scan of the host's own went wrong beside the render threads' launches";
    expectTheLastEditsRender((rounds - 1) % 2);
}

// A save walks the project's graphs while another thread stops the render and sets a target:
// the stop deletes the render target with its own graphs.
TEST_F(ApiClientStressTest, SavesPackagesAndSceneFilesWhileAnotherThreadStopsRestartsAndRetargets)
{
    ApiRenderEngine::setOnNewImageAvailableCallback(Pace::onNewImage, &images);
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(renderTarget));
    OtherThreads others({controlCalls()}, {&images, &flushes});
    int saved = 0;
    const int rounds = editWhileOthersRun(others, saveRounds, [&](int round) {
        camera->setPinValue(P_POSITION, cameraPositions[size_t(round % 2)], true);
        loadEmitter(round % 2);
        flush();
        saved += save("/scene.drux") ? 1 : 0;
        saved += save("/scene.rvs") ? 1 : 0;
    });
    const bool othersDone = others.finish();
    ApiRenderEngine::setOnNewImageAvailableCallback(nullptr, nullptr);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(othersDone) << "the control thread did not get through its calls";
    EXPECT_EQ(saved, 2 * rounds);
    EXPECT_TRUE(savesKept) << "a save left no file";
    editSettings(rounds % 2);
    expectTheLastEditsRender(rounds % 2);
}
} // namespace apiClientStressTest
