// A client that ends its process while the library renders, without apiMode_Shared_exit: the
// library stops its own threads before the static data they use is torn down, says so, and the
// process ends with the client's status. Each case runs in a child process of its own, for every
// kind of scene whose compile and kernels keep data of their own (image textures, hair,
// displacement, media) and with several devices.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <juce_events/juce_events.h>

#include "api/zizuza.h"
// The stand-in driver's device list is shaped as a fixture, the way a machine with two GPUs
// would present itself.
#include "cuda/standin/DriverControl.h"

namespace apiClientExitTest
{
using namespace Zizuza;

void printLine(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
}

std::atomic<int> images{0};

void countImage(void*)
{
    ++images;
}

enum class SceneKind
{
    Box,
    Textured,
    Hair,
    Displaced,
    Medium,
};

struct ExitCase
{
    const char* name;
    SceneKind scene;
    int devices;
};

const ExitCase exitCases[] = {
    {"image textures", SceneKind::Textured, 1},
    {"hair", SceneKind::Hair, 1},
    {"displacement", SceneKind::Displaced, 1},
    {"a medium", SceneKind::Medium, 1},
    {"image textures on two devices", SceneKind::Textured, 2},
};

ApiNode* imageTexture(ApiNode& owner, PinId pin)
{
    ApiNode* image = owner.createInternal(pin, NT_TEX_IMAGE, true, true);
    image->set(A_FILENAME, ZIZUZA_TEXTURE_FILE, true);
    return image;
}

ApiNode* materialFor(ApiRootNodeGraph& scene, SceneKind kind)
{
    if (kind == SceneKind::Medium)
    {
        ApiNode* glass = ApiNode::create(NT_MAT_SPECULAR, scene, true);
        ApiNode* medium = glass->createInternal(P_MEDIUM, NT_MED_SCATTERING, true, true);
        medium->setPinValue(P_SCALE, 4.0f, true);
        return glass;
    }
    ApiNode* diffuse = ApiNode::create(NT_MAT_DIFFUSE, scene, true);
    imageTexture(*diffuse, P_DIFFUSE);
    if (kind == SceneKind::Displaced)
    {
        ApiNode* displacement = diffuse->createInternal(P_DISPLACEMENT, NT_DISPLACEMENT, true, true);
        imageTexture(*displacement, P_TEXTURE);
        displacement->setPinValue(P_AMOUNT, 0.05f, true);
    }
    return diffuse;
}

// Strands standing on a square, a few segments each.
void makeHair(ApiNode& mesh)
{
    std::vector<Vec3<float>> points;
    std::vector<int> perStrand;
    for (int s = 0; s < 10; ++s)
    {
        perStrand.push_back(5);
        for (int p = 0; p < 5; ++p)
            points.push_back({0.1f * float(s) - 0.5f, 0.2f * float(p) - 0.5f, 0.05f * float(p)});
    }
    const float thickness[] = {0.04f};
    mesh.set(A_VERTICES_PER_HAIR, perStrand.data(), perStrand.size(), false);
    mesh.set(A_HAIR_VERTICES, points.data(), points.size(), false);
    mesh.set(A_HAIR_THICKNESS, thickness, 1, true);
}

// A square of two triangles with one material and UVs, facing the camera.
void makeSquare(ApiRootNodeGraph& scene, ApiNode& mesh, SceneKind kind)
{
    const Vec3<float> vertices[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const Vec3<float> uvs[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const int counts[] = {4};
    const int indices[] = {0, 1, 2, 3};
    mesh.set(A_VERTICES, vertices, 4, false);
    mesh.set(A_VERTICES_PER_POLY, counts, 1, false);
    mesh.set(A_POLY_VERTEX_INDICES, indices, 4, false);
    mesh.set(A_UVWS, uvs, 4, false);
    mesh.set(A_POLY_UVW_INDICES, indices, 4, false);
    const ApiItem::TextPointer materials[] = {"surface"};
    const int polygonMaterials[] = {0};
    mesh.set(A_MATERIAL_NAMES, materials, 1, false);
    mesh.set(A_POLY_MATERIAL_INDICES, polygonMaterials, 1, true);
    mesh.connectTo("surface", materialFor(scene, kind), true, true);
}

ApiNode* buildGeometry(ApiRootNodeGraph& scene, SceneKind kind)
{
    ApiNode* mesh = ApiNode::create(NT_GEO_MESH, scene, true);
    if (kind == SceneKind::Box)
        mesh->set(A_FILENAME, (std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/box.obj").c_str(), true);
    else if (kind == SceneKind::Hair)
        makeHair(*mesh);
    else
        makeSquare(scene, *mesh, kind);
    return mesh;
}

// Starts the library and renders the scene on that many devices, with onImage told of each new
// image.
void startRendering(bool ownMessageThread, SceneKind kind, int devices, void (*onImage)(void*))
{
    std::vector<cudaStandIn::DeviceConfig> configs;
    for (int d = 0; d < devices; ++d)
        configs.push_back(cudaStandIn::defaultDevice(d));
    cudaStandIn::setDevices(configs);
    const char* error = nullptr;
    if (!apiMode_Shared_start("api client exit test", ownMessageThread, &error))
        std::_Exit(3);
    ApiLogManager::registerLogCallbackProc(printLine);
    ApiRootNodeGraph* scene = ApiProjectManager::rootNodeGraph();
    ApiNode* target = ApiNode::create(NT_RENDERTARGET, *scene, true);
    target->connectTo(P_MESH, buildGeometry(*scene, kind), true, true);
    target->setPinValue(P_RESOLUTION, Vec2<int>{64, 48}, true);
    ApiNode* camera = target->inputNode(P_CAMERA);
    camera->setPinValue(P_POSITION, Vec3<float>{2.0f, 1.5f, 3.0f}, true);
    camera->setPinValue(P_TARGET, Vec3<float>{0.0f, 0.0f, 0.0f}, true);
    ApiNode* kernel = target->createInternal(P_KERNEL, NT_KERN_PATHTRACING, true, true);
    kernel->setPinValue(P_MAX_SAMPLES, 100000, true);
    ApiChangeManager::update();
    ApiRenderEngine::setOnNewImageAvailableCallback(onImage, nullptr);
    if (!ApiRenderEngine::setRenderTargetNode(target))
        std::_Exit(4);
}

// Renders the scene, then ends the process as the client's main would on its return, with the
// library still rendering. Started in the caller's thread, the library's messages (the render
// target's polls for results among them) are the client's event loop's to dispatch, as a host's
// run loop does: without them the first image may never come.
[[noreturn]] void renderAndLeave(bool ownMessageThread, SceneKind kind, int devices)
{
    startRendering(ownMessageThread, kind, devices, countImage);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (images.load() == 0 && std::chrono::steady_clock::now() < deadline)
    {
        if (ownMessageThread)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        else
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    if (images.load() == 0)
        std::_Exit(5);
    std::exit(0);
}

const char* const stopLine = "The process ends without apiMode_Shared_exit: stopping the library first";

// The first image, as a thread of the client waits for it.
std::mutex firstImageMutex;
std::condition_variable firstImageArrived;
bool firstImageSeen = false;

void noteFirstImage(void*)
{
    {
        std::lock_guard<std::mutex> lock(firstImageMutex);
        firstImageSeen = true;
    }
    firstImageArrived.notify_all();
}

// Where exit() is called from: a thread of the client's own while main waits for it, or the
// library's notification thread, inside the client's image callback.
enum class ExitCaller
{
    ClientThread,
    ImageCallback,
};

void exitInCallback(void* userData)
{
    noteFirstImage(userData);
    std::exit(0);
}

// Waits for the first image, at most two minutes; true when it came.
bool waitForFirstImage()
{
    std::unique_lock<std::mutex> lock(firstImageMutex);
    return firstImageArrived.wait_for(lock, std::chrono::seconds(120), [] { return firstImageSeen; });
}

// A thread of the client's own ends the process once the first image came, while main waits.
[[noreturn]] void exitOnAnotherThreadAfterTheFirstImage()
{
    std::thread leaver([] {
        if (!waitForFirstImage())
            std::_Exit(5);
        std::exit(0);
    });
    leaver.join();
    std::_Exit(6);
}

// Renders a textured scene on both stand-in devices and calls exit(0) on another thread than
// main while the render runs: the library's threads, the stand-in's workers and the driver's
// modules must outlast it whatever thread ends the process.
[[noreturn]] void renderAndExitElsewhere(ExitCaller caller)
{
    startRendering(true, SceneKind::Textured, 2, caller == ExitCaller::ImageCallback ? exitInCallback : noteFirstImage);
    if (caller == ExitCaller::ImageCallback)
    {
        // Main waits on as the callback ends the process; it gets here only if that failed.
        waitForFirstImage();
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::seconds(120));
        std::_Exit(7);
    }
    exitOnAnotherThreadAfterTheFirstImage();
}

// Asks the render engine for what a host's status line shows, over and over, as a host's render
// thread does while it waits for the picture, until the process ends.
[[noreturn]] void pollTheRenderEngine()
{
    for (;;)
    {
        Vec2<uint32_t> size{0, 0};
        uint64_t changeLevel = 0;
        ApiArray<RenderPassStats> statistics;
        ApiRenderEngine::getAllRenderPassesStatistics(size, changeLevel, statistics);
        ApiRenderEngine::freeRenderPassStatistics(statistics);
        ApiArray<ApiRenderImage> images;
        if (ApiRenderEngine::getAndLockAllRenderImages(images))
        {
            ApiRenderEngine::freeRenderImages(images);
            ApiRenderEngine::unlockRenderImages();
        }
        ApiRenderEngine::getRenderImageChangeLevel();
        ApiRenderEngine::getDeviceCount();
    }
}

// Renders a textured scene while a client thread keeps calling the render engine, and ends the
// process on a third thread: the stop at exit must not free the engine under a call in flight,
// and calls after it must not make a new engine.
[[noreturn]] void renderPollAndExit()
{
    startRendering(true, SceneKind::Textured, 1, noteFirstImage);
    std::thread poller(pollTheRenderEngine);
    poller.detach();
    exitOnAnotherThreadAfterTheFirstImage();
}

} // namespace apiClientExitTest

using namespace apiClientExitTest;

TEST(ApiClientExit, AProcessEndingWhileTheLibraryRendersStopsItFirstAndExitsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool ownMessageThread : {true, false})
    {
        SCOPED_TRACE(ownMessageThread ? "own message thread" : "caller's thread");
        EXPECT_EXIT(renderAndLeave(ownMessageThread, SceneKind::Box, 1), ::testing::ExitedWithCode(0), stopLine);
    }
}

// Render workers read tables the kernels build on first use, in the middle of the render: they
// must still be there when the stop at exit joins the workers.
TEST(ApiClientExit, EveryKindOfSceneStopsBeforeTheDataItsWorkersReadIsGone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const ExitCase& c : exitCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(renderAndLeave(true, c.scene, c.devices), ::testing::ExitedWithCode(0), stopLine);
    }
}

// exit() is not only main's to call: a client may end the process from any of its threads, its
// image callback among them. Several processes each, since what goes wrong depends on where the
// workers are when the handlers run (a toolkit thread that started during the stop once read the
// toolkit's registry of threads after its destruction, about once in 500 processes).
TEST(ApiClientExit, ExitOnAnotherThreadWhileTexturesRenderOnEveryDeviceEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (ExitCaller caller : {ExitCaller::ClientThread, ExitCaller::ImageCallback})
        for (int run = 0; run < 4; ++run)
        {
            SCOPED_TRACE(std::string(caller == ExitCaller::ClientThread ? "client thread" : "image callback") +
                         ", run " + std::to_string(run));
            EXPECT_EXIT(renderAndExitElsewhere(caller), ::testing::ExitedWithCode(0), stopLine);
        }
}

// A host polls the render engine from its own render thread while the user closes it; whichever
// thread ends the process, the engine outlives the calls that are using it.
TEST(ApiClientExit, ExitWhileAClientThreadCallsTheRenderEngineEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int run = 0; run < 6; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        EXPECT_EXIT(renderPollAndExit(), ::testing::ExitedWithCode(0), stopLine);
    }
}
