// Client threads within the header's thread rules. One editing thread changes the scene the way a
// host plug-in does: it switches a mesh between OBJ files with materials (which replaces the
// material nodes the mesh's pins own), switches an image texture's file, connects a new material,
// deletes it and undoes each change, flushing after each step. Meanwhile two other threads call
// every member the header allows off the editing thread, picking, borrowing images, stopping,
// restarting and setting the render target among them, and the new-image callback calls back
// into the interface. The edits run a bounded number of rounds; the other threads run until the
// edits are done and each has made every call at least twice. The ThreadSanitizer build runs this
// file as a client of its own (test_api_client_tsan).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ApiClientImageSignal.h"
#include "api/zizuza.h"

namespace apiClientThreadsTest
{
using namespace Zizuza;
using apiClientImageSignal::ImageSignal;

constexpr int width = 32;
constexpr int height = 24;
constexpr int editRounds = 6;
constexpr auto patience = std::chrono::seconds(180);

std::string objModel(const char* name)
{
    return std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/" + name;
}

// Both models have materials: each switch replaces every material node the mesh's pins own.
const std::array<std::string, 2>& meshFiles()
{
    static const std::array<std::string, 2> files = {objModel("spider.obj"), objModel("cube_usemtl.obj")};
    return files;
}

const std::array<std::string, 2>& textureFiles()
{
    static const std::array<std::string, 2> files = {std::string(ZIZUZA_TEXTURE_FILE), objModel("SpiderTex.jpg")};
    return files;
}

// What the calling threads share with the test: the handles they may name (items the editing
// thread never deletes) and what the calls saw.
struct Shared
{
    ApiNode* renderTarget = nullptr;
    ApiNode* keptMaterial = nullptr;
    std::atomic<int> pickHits{0};
    std::atomic<int> imagesLent{0};
    std::atomic<int> stops{0};
    std::atomic<int> callbackCalls{0};
    std::atomic<int> asyncUpdates{0};
    std::atomic<int> logLines{0};
};

Shared* shared = nullptr;

void countLogLine(const char*)
{
    ++shared->logLines;
}

void onAsyncUpdate(uint64_t, void*)
{
    ++shared->asyncUpdates;
}

// A notification callback calls back into the interface, as the header allows.
void onNewImage(void*)
{
    ++shared->callbackCalls;
    Vec2<uint32_t> size{0, 0};
    uint64_t level = 0;
    ApiArray<RenderPassStats> statistics;
    ApiRenderEngine::getAllRenderPassesStatistics(size, level, statistics);
    ApiRenderEngine::freeRenderPassStatistics(statistics);
    (void)ApiRenderEngine::getCurrentChangeLevel();
}

void onRenderFailure(void*)
{
    ++shared->callbackCalls;
}

// --- The calls the header allows off the editing thread ------------------------------------------

void pickMaterials(int thread)
{
    ApiRenderEngine::PickIntersection hits[4];
    const uint32_t found = ApiRenderEngine::pick(uint32_t(width / 2 + thread), uint32_t(height / 2), thread == 0, hits, 4);
    shared->pickHits += int(found);
}

void pickWhitePoint(int)
{
    Vec3<float> white{0, 0, 0};
    ApiRenderEngine::pickWhitePoint(width / 2, height / 2, white);
}

void readStatistics(int)
{
    Vec2<uint32_t> size{0, 0};
    uint64_t level = 0;
    ApiArray<RenderPassStats> statistics;
    ApiRenderEngine::getAllRenderPassesStatistics(size, level, statistics);
    ApiRenderEngine::freeRenderPassStatistics(statistics);
    uint64_t used = 0, available = 0, total = 0;
    uint32_t displaced = 0, triangles = 0, hair = 0, meshes = 0;
    ApiRenderEngine::getMemoryUsage(used, available, total, displaced, triangles, hair, meshes);
    size_t rgb32 = 0, rgb64 = 0, grey8 = 0, grey16 = 0;
    ApiRenderEngine::getTexturesStatistic(rgb32, rgb64, grey8, grey16);
    (void)ApiRenderEngine::getCurrentChangeLevel();
    (void)ApiRenderEngine::getRenderImageChangeLevel();
    (void)ApiRenderEngine::getRenderRestartedChangeLevel();
}

void borrowImages(int)
{
    ApiArray<ApiRenderImage> images;
    if (!ApiRenderEngine::getAndLockAllRenderImages(images))
        return;
    // Every lent byte stays readable until the unlock.
    const auto* bytes = static_cast<const unsigned char*>(images.data[0].buffer);
    volatile unsigned char last = bytes[size_t(images.data[0].pitch) * images.data[0].size.y - 1];
    (void)last;
    ++shared->imagesLent;
    ApiRenderEngine::unlockRenderImages();
    ApiRenderEngine::freeRenderImages(images);
}

void tonemapImages(int)
{
    ApiRenderImage image;
    if (ApiRenderEngine::synchronousTonemap(RENDER_PASS_BEAUTY, LDR_TONEMAP, image))
        ApiRenderEngine::freeRenderImage(image);
    ApiArray<ApiRenderImage> images;
    if (ApiRenderEngine::synchronousTonemapAllRenderPasses(HDR_TONEMAP, images))
        ApiRenderEngine::freeRenderImages(images);
}

void notifications(int)
{
    (void)ApiRenderEngine::isImageReady();
    ApiRenderEngine::resetImageReady();
    (void)ApiRenderEngine::isRenderFailure();
    ApiRenderEngine::resetRenderFailure();
    ApiRenderEngine::setOnNewImageAvailableCallback(onNewImage, nullptr);
    ApiRenderEngine::setOnRenderFailureCallback(onRenderFailure, nullptr);
}

void asyncUpdates(int thread)
{
    // One thread turns asynchronous compiles on and off; the flushes then run either way.
    if (thread == 0)
        ApiRenderEngine::setAsyncUpdateCallback(ApiRenderEngine::updatesAreAsync() ? nullptr : onAsyncUpdate, nullptr);
    (void)ApiRenderEngine::updatesAreAsync();
}

void regionAndTonemapping(int)
{
    ApiRenderEngine::setRenderRegion(true, {4, 4}, {20, 16});
    bool active = false;
    Vec2<uint32_t> low{0, 0}, high{0, 0};
    ApiRenderEngine::getRenderRegion(active, low, high);
    ApiRenderEngine::setRenderRegion(false, {0, 0}, {0, 0});
    ApiRenderEngine::setAsyncTonemapType(HDR_TONEMAP);
    ApiRenderEngine::setAsyncTonemapType(LDR_TONEMAP);
    (void)ApiRenderEngine::asyncTonemapType();
    const RenderPassId beauty[] = {RENDER_PASS_BEAUTY};
    ApiArray<RenderPassId> passes;
    passes.data = beauty;
    passes.size = 1;
    ApiRenderEngine::setAsyncTonemapRenderPasses(passes);
    ApiArray<RenderPassId> current;
    ApiRenderEngine::asyncTonemapRenderPasses(current);
    ApiRenderEngine::freeTonemapPasses(current);
}

void renderControl(int)
{
    ApiRenderEngine::pauseRendering();
    (void)ApiRenderEngine::isRenderingPaused();
    ApiRenderEngine::continueRendering();
    ApiRenderEngine::restartRendering();
}

void stopAndSetTarget(int)
{
    ApiRenderEngine::stopRendering();
    ++shared->stops;
    ApiRenderEngine::setRenderTargetNode(shared->renderTarget);
    (void)ApiRenderEngine::getRenderTargetNode();
}

void previewMaterial(int)
{
    uint8_t pixels[8 * 8 * 4];
    ApiRenderEngine::previewMaterial(shared->keptMaterial, 8, 8, 1, 1.0f, SPHERE, pixels);
}

void devices(int)
{
    for (uint32_t index = 0; index < ApiRenderEngine::getDeviceCount(); ++index)
    {
        (void)ApiRenderEngine::getDeviceName(index);
        (void)ApiRenderEngine::getDeviceComputeModel(index);
        (void)ApiRenderEngine::isSupportedDevice(index);
        ApiRenderEngine::setRenderDeviceActivity(index, ApiRenderEngine::getRenderDeviceActivity(index));
        ApiRenderEngine::setDeviceUsingPriority(index, ApiRenderEngine::deviceUsesPriority(index));
        ApiRenderEngine::setIntegrationSleepTime(index, ApiRenderEngine::integrationSleepTime(index));
    }
}

void projectSettings(int)
{
    (void)ApiRenderEngine::shutterTime();
    (void)ApiRenderEngine::shutterTimeAlignment();
    (void)ApiRenderEngine::getSubSampleMode();
    (void)ApiRenderEngine::clayMode();
    (void)ApiRenderEngine::renderPriority();
    (void)ApiRenderEngine::outOfCoreEnabled();
    uint64_t used = 0, limit = 0, process = 0, usedSystem = 0, totalSystem = 0;
    ApiRenderEngine::getOutOfCoreMemoryUsage(used, limit, process, usedSystem, totalSystem);
    (void)ApiRenderEngine::getOutOfCoreGpuHeadroom();
    (void)ApiRenderEngine::toString(ApiRenderEngine::IMAGETYPE_EXR);
    (void)ApiRenderEngine::toString(ApiRenderEngine::PRIORITY_LOW);
}

void library(int)
{
    (void)apiMode_Shared_isStarted();
    apiMode_Shared_allowFileScripts(true);
    unsigned char bytes[4] = {1, 2, 3, 4};
    reverseByteOrder(bytes, 4);
    (void)countTrailingZeros(8);
    (void)maxHosts(NetInterfaceInfo{0x0A000001, 0xFFFFFF00});
}

void information(int)
{
    (void)ApiInfo::zizuzaVersion();
    (void)ApiInfo::zizuzaName();
    (void)ApiInfo::osVersionInfo();
    const char* vendor = nullptr;
    const char* brand = nullptr;
    unsigned int clock = 0, cores = 0;
    ApiInfo::cpuInfo(&vendor, &brand, clock, cores);
    (void)ApiInfo::nodeInfo(NT_GEO_MESH);
    (void)ApiInfo::graphInfo(GT_STANDARD);
    (void)ApiInfo::attributeInfo(NT_GEO_MESH, 0);
    (void)ApiInfo::attributeInfo(GT_STANDARD, 0);
    (void)ApiInfo::nodePinInfo(NT_MAT_DIFFUSE, 0);
    NodeGraphType* graphTypes = nullptr;
    NodeType* nodeTypes = nullptr;
    unsigned long graphCount = 0, nodeCount = 0;
    ApiInfo::getCompatibleTypes(PT_MATERIAL, graphTypes, graphCount, nodeTypes, nodeCount);
    (void)ApiInfo::getAttributeTypeName(AT_FLOAT);
    (void)ApiInfo::getPinTypeName(PT_MATERIAL);
    (void)ApiInfo::getGraphTypeName(GT_STANDARD);
    (void)ApiInfo::getNodeTypeName(NT_GEO_MESH);
    (void)ApiInfo::getAttributeName(A_FILENAME);
    (void)ApiInfo::getAttributeId("filename");
    (void)ApiInfo::getAttributeIdName(A_FILENAME);
    (void)ApiInfo::getAttributeIdName("filename");
    (void)ApiInfo::getPinName(P_DIFFUSE);
    (void)ApiInfo::getPinId("diffuse");
    (void)ApiInfo::getPinIdName(P_DIFFUSE);
    (void)ApiInfo::getPinIdName("diffuse");
    (void)ApiInfo::renderPassInfo(RENDER_PASS_BEAUTY);
    (void)ApiInfo::renderPassName(RENDER_PASS_BEAUTY);
    (void)ApiInfo::renderPassShortName(RENDER_PASS_BEAUTY);
    const PinId pin = ApiInfo::renderPassIdToPinId(RENDER_PASS_BEAUTY);
    (void)ApiInfo::pinIdToRenderPassId(pin);
    PinId foundPin = pin;
    RenderPassId foundPass = RENDER_PASS_BEAUTY;
    (void)ApiInfo::findPinIdForRenderPassId(RENDER_PASS_BEAUTY, foundPin);
    (void)ApiInfo::findRenderPassIdForPinId(pin, foundPass);
    (void)ApiInfo::renderPassGroupName(RENDER_PASS_GROUP_BEAUTY);
    (void)ApiInfo::renderPassBlendingModeName(BLENDING_MODE_ADD);
    unsigned long count = 0;
    (void)ApiInfo::getAllRenderPassIds(count);
}

void logAndCloud(int thread)
{
    if (thread == 0)
        ApiLogManager::registerLogCallbackProc(countLogLine);
    ApiLogManager::log("a client thread writes a line");
    ApiLogManager::logFmt("client thread %d calls the log", thread);
    if (thread == 0)
        ApiLogManager::unregisterLogCallbackProc(countLogLine);
    // Without a display: an error line, and no window.
    ApiLogManager::openZizuzaLogWindow();
    // The login and a new render task wait for or open the browser; the rest is asked here.
    const char* user = nullptr;
    (void)ApiRenderCloudManager::user(user);
    ApiRenderCloudManager::cancelLogin();
    (void)ApiRenderCloudManager::logout();
}

void windows(int)
{
    ApiNodeGraph::closeWindow();
    ApiRootNodeGraph::closeDbWindow(false);
}

void changeObservers(int)
{
    // An observer that observes nothing: the forms that name no item.
    static ApiChangeManager::Observer observers[2];
    ApiChangeManager::stopObserving(observers[0]);
    ApiChangeManager::stopObserving();
}

struct AnyThreadCall
{
    const char* name;
    void (*call)(int thread);
};

const AnyThreadCall anyThreadCalls[] = {
    {"pick", pickMaterials},
    {"statistics", readStatistics},
    {"borrow images", borrowImages},
    {"pick white point", pickWhitePoint},
    {"tonemap", tonemapImages},
    {"notifications", notifications},
    {"stop and set target", stopAndSetTarget},
    {"asynchronous updates", asyncUpdates},
    {"region and tonemapping", regionAndTonemapping},
    {"pick again", pickMaterials},
    {"render control", renderControl},
    {"material preview", previewMaterial},
    {"devices", devices},
    {"project settings", projectSettings},
    {"library", library},
    {"information", information},
    {"log and cloud", logAndCloud},
    {"windows", windows},
    {"change observers", changeObservers},
};
constexpr size_t callCount = sizeof(anyThreadCalls) / sizeof(anyThreadCalls[0]);

// How far the calling threads came: the edits end only after each made every call twice.
class Progress
{
public:
    void cycleDone(int thread)
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            ++cycles[size_t(thread)];
        }
        changed.notify_all();
    }

    bool waitForCycles(int wanted)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, patience, [&] {
            return std::all_of(cycles.begin(), cycles.end(), [wanted](int done) { return done >= wanted; });
        });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::array<int, 2> cycles{};
};

// --- The editing thread -------------------------------------------------------------------------

unsigned firstMaterialPin(const ApiNode& mesh)
{
    for (unsigned index = unsigned(mesh.staticPinCount()); index < mesh.pinCount(); ++index)
        if (mesh.pinTypeIx(index) == PT_MATERIAL)
            return index;
    return mesh.pinCount();
}

class ApiClientThreadsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* error = nullptr;
        ASSERT_TRUE(apiMode_Shared_start("api client threads test", true, &error)) << error;
        shared = &state;
        scene = ApiProjectManager::rootNodeGraph();
        ASSERT_NE(scene, nullptr);
        renderTarget = ApiNode::create(NT_RENDERTARGET, *scene, true);
        mesh = ApiNode::create(NT_GEO_MESH, *scene, true);
        texture = ApiNode::create(NT_TEX_IMAGE, *scene, true);
        keptMaterial = ApiNode::create(NT_MAT_DIFFUSE, *scene, true);
        ASSERT_TRUE(renderTarget && mesh && texture && keptMaterial);
        texture->set(A_FILENAME, textureFiles()[0].c_str(), true);
        keptMaterial->connectTo(P_DIFFUSE, texture, true, true);
        mesh->set(A_FILENAME, meshFiles()[0].c_str(), true);
        renderTarget->connectTo(P_MESH, mesh, true, true);
        renderTarget->setPinValue(P_RESOLUTION, Vec2<int>{width, height}, true);
        ApiNode* camera = renderTarget->inputNode(P_CAMERA);
        ASSERT_NE(camera, nullptr);
        camera->setPinValue(P_POSITION, Vec3<float>{60.0f, 90.0f, 180.0f}, true);
        camera->setPinValue(P_TARGET, Vec3<float>{0.0f, 20.0f, 0.0f}, true);
        ApiNode* kernel = renderTarget->createInternal(P_KERNEL, NT_KERN_INFO, true, true);
        ASSERT_NE(kernel, nullptr);
        kernel->setPinValue(P_MAX_SAMPLES, 16, true);
        ApiChangeManager::update();
        state.renderTarget = renderTarget;
        state.keptMaterial = keptMaterial;
    }

    void TearDown() override
    {
        ApiRenderEngine::setOnNewImageAvailableCallback(nullptr, nullptr);
        ApiRenderEngine::setOnRenderFailureCallback(nullptr, nullptr);
        ApiRenderEngine::setAsyncUpdateCallback(nullptr, nullptr);
        ApiRenderEngine::setRenderTargetNode(nullptr);
        ApiRenderEngine::stopRendering();
        apiMode_Shared_exit();
        shared = nullptr;
    }

    // One round of edits, each flushed: the mesh's file, the texture's file, a new material on
    // the mesh's first material pin, its deletion, and the kept material back on that pin.
    void editRound(int round)
    {
        mesh->set(A_FILENAME, meshFiles()[size_t(round + 1) % 2].c_str(), true);
        ApiChangeManager::update();
        texture->set(A_FILENAME, textureFiles()[size_t(round + 1) % 2].c_str(), true);
        ApiChangeManager::update();
        const unsigned pin = firstMaterialPin(*mesh);
        ASSERT_LT(pin, mesh->pinCount()) << "the mesh has a material pin after the switch";
        ApiNode* added = ApiNode::create(NT_MAT_DIFFUSE, *scene, true);
        ASSERT_NE(added, nullptr);
        added->connectTo(P_DIFFUSE, texture, true, true);
        mesh->connectToIx(pin, added, true, true);
        ApiChangeManager::update();
        added->destroy();
        ApiChangeManager::update();
        mesh->connectToIx(pin, keptMaterial, true, true);
        ApiChangeManager::update();
    }

    // Renders the final scene alone: the image of the current change level comes, and a pick at
    // the mesh finds the mesh node behind one of its material pins.
    void expectTheSceneRendersAndPicks()
    {
        ImageSignal wait;
        ApiRenderEngine::setOnNewImageAvailableCallback(ImageSignal::onNewImage, &wait);
        ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(renderTarget));
        ApiRenderEngine::restartRendering();
        const uint64_t level = ApiRenderEngine::getCurrentChangeLevel();
        bool current = false;
        for (int seen = wait.count(); !current && wait.waitForCall(seen); seen = wait.count())
        {
            ApiArray<ApiRenderImage> images;
            if (!ApiRenderEngine::getAndLockAllRenderImages(images))
                continue;
            current = images.data[0].changeLevel >= level && images.data[0].size.x == uint32_t(width) &&
                      images.data[0].size.y == uint32_t(height);
            ApiRenderEngine::unlockRenderImages();
            ApiRenderEngine::freeRenderImages(images);
        }
        ApiRenderEngine::setOnNewImageAvailableCallback(nullptr, nullptr);
        ASSERT_TRUE(current) << "no image of the final scene";
        ApiRenderEngine::PickIntersection hits[4];
        const uint32_t found = ApiRenderEngine::pick(width / 2, height / 2, false, hits, 4);
        ASSERT_GT(found, 0u) << "the spider lies at the image's centre";
        EXPECT_EQ(hits[0].node, mesh);
        EXPECT_EQ(mesh->pinTypeIx(hits[0].pinIndex), PT_MATERIAL);
    }

    Shared state;
    ApiRootNodeGraph* scene = nullptr;
    ApiNode* renderTarget = nullptr;
    ApiNode* mesh = nullptr;
    ApiNode* texture = nullptr;
    ApiNode* keptMaterial = nullptr;
};

TEST_F(ApiClientThreadsTest, OtherThreadsCallEverythingTheHeaderAllowsWhileOneThreadEdits)
{
    ApiRenderEngine::setOnNewImageAvailableCallback(onNewImage, nullptr);
    ApiRenderEngine::setOnRenderFailureCallback(onRenderFailure, nullptr);
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(renderTarget));

    Progress progress;
    std::atomic<bool> editsDone{false};
    std::vector<std::vector<int>> made(2, std::vector<int>(callCount, 0));
    std::vector<std::thread> callers;
    for (int thread = 0; thread < 2; ++thread)
        callers.emplace_back([&, thread] {
            // The second thread starts half way through the table, so that different calls meet.
            for (size_t step = size_t(thread) * callCount / 2; !editsDone.load(); ++step)
            {
                const size_t index = step % callCount;
                anyThreadCalls[index].call(thread);
                ++made[size_t(thread)][index];
                if (index == callCount - 1)
                    progress.cycleDone(thread);
            }
        });
    for (int round = 0; round < editRounds && !HasFatalFailure(); ++round)
        editRound(round);
    const bool cyclesMade = progress.waitForCycles(2);
    editsDone = true;
    for (std::thread& caller : callers)
        caller.join();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(cyclesMade) << "the calling threads did not get through their calls";
    for (int thread = 0; thread < 2; ++thread)
        for (size_t index = 0; index < callCount; ++index)
            EXPECT_GE(made[size_t(thread)][index], 1) << anyThreadCalls[index].name << " on thread " << thread;
    EXPECT_GT(state.stops.load(), 0);
    // The mesh ends as the round count leaves it: an even count ends on the spider.
    EXPECT_STREQ(mesh->getString(A_FILENAME), meshFiles()[editRounds % 2].c_str());
    expectTheSceneRendersAndPicks();
}

// The review's first probe: picks against mesh switches, which delete the material nodes the
// previous pick may have found.
TEST_F(ApiClientThreadsTest, PicksWhileTheMeshSwitchesBetweenFilesWithMaterials)
{
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(renderTarget));
    std::atomic<bool> switching{true};
    std::atomic<int> picks{0};
    std::thread picker([&] {
        while (switching.load())
        {
            ApiRenderEngine::PickIntersection hits[8];
            const uint32_t found = ApiRenderEngine::pick(width / 2, height / 2, false, hits, 8);
            // A hit names the mesh through one of its pins, or nothing; the client checks the
            // handle on its own thread only after the edits ended.
            picks += found > 0 ? 1 : 0;
        }
    });
    for (int round = 0; round < 4 * editRounds; ++round)
    {
        mesh->set(A_FILENAME, meshFiles()[size_t(round + 1) % 2].c_str(), true);
        ApiChangeManager::update();
    }
    switching = false;
    picker.join();
    EXPECT_STREQ(mesh->getString(A_FILENAME), meshFiles()[0].c_str());
    expectTheSceneRendersAndPicks();
}
} // namespace apiClientThreadsTest
