// A client that ends its process while the library renders, without apiMode_Shared_exit: the
// library stops its own threads before the static data they use is torn down, says so, and the
// process ends with the client's status. Each case runs in a child process of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "api/zizuza.h"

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

// Starts the library and renders the assimp box, then ends the process as the client's main
// would, with the library still rendering.
[[noreturn]] void renderAndLeave(bool ownMessageThread)
{
    const char* error = nullptr;
    if (!apiMode_Shared_start("api client exit test", ownMessageThread, &error))
        std::_Exit(3);
    ApiLogManager::registerLogCallbackProc(printLine);
    ApiRootNodeGraph* scene = ApiProjectManager::rootNodeGraph();
    ApiNode* target = ApiNode::create(NT_RENDERTARGET, *scene, true);
    ApiNode* mesh = ApiNode::create(NT_GEO_MESH, *scene, true);
    mesh->set(A_FILENAME, (std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/box.obj").c_str(), true);
    target->connectTo(P_MESH, mesh, true, true);
    target->setPinValue(P_RESOLUTION, Vec2<int>{64, 48}, true);
    ApiNode* camera = target->inputNode(P_CAMERA);
    camera->setPinValue(P_POSITION, Vec3<float>{2.0f, 1.5f, 3.0f}, true);
    camera->setPinValue(P_TARGET, Vec3<float>{0.0f, 0.0f, 0.0f}, true);
    ApiNode* kernel = target->createInternal(P_KERNEL, NT_KERN_PATHTRACING, true, true);
    kernel->setPinValue(P_MAX_SAMPLES, 100000, true);
    ApiChangeManager::update();
    ApiRenderEngine::setOnNewImageAvailableCallback(countImage, nullptr);
    if (!ApiRenderEngine::setRenderTargetNode(target))
        std::_Exit(4);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (images.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (images.load() == 0)
        std::_Exit(5);
    std::exit(0);
}

} // namespace apiClientExitTest

using namespace apiClientExitTest;

TEST(ApiClientExit, AProcessEndingWhileTheLibraryRendersStopsItFirstAndExitsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool ownMessageThread : {true, false})
    {
        SCOPED_TRACE(ownMessageThread ? "own message thread" : "caller's thread");
        EXPECT_EXIT(renderAndLeave(ownMessageThread), ::testing::ExitedWithCode(0),
                    "The process ends without apiMode_Shared_exit: stopping the library first");
    }
}
