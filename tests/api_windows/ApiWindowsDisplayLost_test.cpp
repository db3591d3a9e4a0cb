// A client with a window of the library open whose display goes away in the middle of a render
// (a desktop session that ends, an ssh forwarding that drops): the process goes on, the log says
// the connection was lost, the render reaches its samples and the client saves what it has; a
// window asked for later is refused as without a display. A binary of its own: it ends the test
// display of its process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "ClientDisplaySupport.h"
#include "api/zizuza.h"

namespace apiWindowsDisplayLostTest
{
using namespace Zizuza;
using namespace clientDisplay;

std::mutex linesMutex;
std::vector<std::string> lines;

void collect(const char* line)
{
    std::lock_guard<std::mutex> lock(linesMutex);
    lines.emplace_back(line != nullptr ? line : "");
}

int linesContaining(const std::string& text)
{
    std::lock_guard<std::mutex> lock(linesMutex);
    int count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// The beauty pass's samples so far and its target.
std::pair<float, float> beautySamples()
{
    Vec2<uint32_t> size{0, 0};
    uint64_t level = 0;
    ApiArray<RenderPassStats> statistics;
    ApiRenderEngine::getAllRenderPassesStatistics(size, level, statistics);
    std::pair<float, float> samples{0.0f, 0.0f};
    for (size_t i = 0; i < statistics.size; ++i)
        if (statistics.data[i].renderPassId == RENDER_PASS_BEAUTY)
            samples = {statistics.data[i].calculatedSamples, statistics.data[i].maxSamples};
    ApiRenderEngine::freeRenderPassStatistics(statistics);
    return samples;
}

// The render target of a box seen by its camera, in the current project.
ApiNode* boxRenderTarget(int maxSamples)
{
    ApiRootNodeGraph* scene = ApiProjectManager::rootNodeGraph();
    ApiNode* target = ApiNode::create(NT_RENDERTARGET, *scene, true);
    ApiNode* mesh = ApiNode::create(NT_GEO_MESH, *scene, true);
    mesh->set(A_FILENAME, (std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/box.obj").c_str(), true);
    target->connectTo(P_MESH, mesh, true, true);
    target->setPinValue(P_RESOLUTION, Vec2<int>{32, 24}, true);
    ApiNode* camera = target->inputNode(P_CAMERA);
    camera->setPinValue(P_POSITION, Vec3<float>{2.0f, 1.5f, 3.0f}, true);
    camera->setPinValue(P_TARGET, Vec3<float>{0.0f, 0.0f, 0.0f}, true);
    target->createInternal(P_KERNEL, NT_KERN_INFO, true, true)->setPinValue(P_MAX_SAMPLES, maxSamples, true);
    ApiChangeManager::update();
    return target;
}

TEST(ApiWindowsDisplayLost, ARenderOutlivesItsDisplayAndTheClientSavesWhatItHas)
{
    constexpr int maxSamples = 400;
    ASSERT_NO_FATAL_FAILURE(startLibraryOnTheTestDisplay("display lost test"));
    ApiLogManager::registerLogCallbackProc(collect);
    ApiLogManager::openZizuzaLogWindow();
    ASSERT_TRUE(waitUntil([] { return !windowsNamed("^Log$").empty(); })) << "the log window connected the library";

    // Paused after its first samples, the render is sure to be under way when the display goes.
    ApiNode* target = boxRenderTarget(maxSamples);
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(target));
    ASSERT_TRUE(waitUntil([] { return beautySamples().first > 0.0f; }));
    ApiRenderEngine::pauseRendering();
    ASSERT_LT(beautySamples().first, float(maxSamples));
    display().end();
    ASSERT_TRUE(waitUntil([] { return linesContaining("was lost") > 0; }));
    EXPECT_EQ(linesContaining("The connection to the X display \"" + display().name()), 1);

    ApiRenderEngine::continueRendering();
    ASSERT_TRUE(waitUntil([] { return beautySamples().first >= beautySamples().second; }));
    EXPECT_EQ(beautySamples().first, float(maxSamples));
    ApiArray<ApiRenderImage> images;
    ASSERT_TRUE(ApiRenderEngine::getAndLockAllRenderImages(images));
    ASSERT_GE(images.size, 1u);
    EXPECT_EQ(images.data[0].renderPassId, RENDER_PASS_BEAUTY);
    EXPECT_NE(images.data[0].buffer, nullptr);
    ApiRenderEngine::unlockRenderImages();
    ApiRenderEngine::freeRenderImages(images);
    const std::string saved = ::testing::TempDir() + "display_lost_" + std::to_string(getpid()) + ".rvs";
    EXPECT_TRUE(ApiProjectManager::saveProject(saved.c_str()));
    struct stat file {};
    EXPECT_TRUE(stat(saved.c_str(), &file) == 0 && file.st_size > 0);
    std::remove(saved.c_str());

    ApiLogManager::openZizuzaLogWindow();
    EXPECT_EQ(linesContaining("Can't open the log window: no display"), 1);
    apiMode_Shared_exit();
    EXPECT_FALSE(apiMode_Shared_isStarted());
}
} // namespace apiWindowsDisplayLostTest
