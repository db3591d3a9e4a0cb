// A client that saves its project while another of its threads stops and retargets the render, as
// the header allows: the editing thread saves the project as a DRUX package and as RVS text, round
// after round, while a second thread calls stopRendering and setRenderTargetNode. Each retarget
// makes a new render target with a shader system of its own, and each stop destroys it; a save
// must never reach into what the stop destroys, nor write the scene while the retarget reads it.
// The saves run a bounded number of rounds, and go on until the other thread has stopped and
// retargeted during them. The ThreadSanitizer build runs this file in test_api_client_tsan.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "api/zizuza.h"

namespace apiClientSaveStopTest
{
using namespace Zizuza;

constexpr int saveRounds = 40;
constexpr int wantedStops = 12;
constexpr auto patience = std::chrono::seconds(180);

std::string objModel(const char* name)
{
    return std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/" + name;
}

class ApiClientSaveStopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* error = nullptr;
        ASSERT_TRUE(apiMode_Shared_start("api client save stop test", true, &error)) << error;
        // Named by the process: ctest runs this binary whole while other binaries save too.
        folder = std::filesystem::temp_directory_path() / ("zizuza_save_stop_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        ApiRootNodeGraph* scene = ApiProjectManager::rootNodeGraph();
        ASSERT_NE(scene, nullptr);
        renderTarget = ApiNode::create(NT_RENDERTARGET, *scene, true);
        mesh = ApiNode::create(NT_GEO_MESH, *scene, true);
        ApiNode* material = ApiNode::create(NT_MAT_DIFFUSE, *scene, true);
        ASSERT_TRUE(renderTarget && mesh && material);
        ApiNode* texture = material->createInternal(P_DIFFUSE, NT_TEX_IMAGE, true, true);
        ASSERT_NE(texture, nullptr);
        texture->set(A_FILENAME, objModel("SpiderTex.jpg").c_str(), true);
        // The mesh's file and the texture's go into the package; the save then points both
        // nodes at their entries there.
        mesh->set(A_FILENAME, objModel("cube_usemtl.obj").c_str(), true);
        renderTarget->connectTo(P_MESH, mesh, true, true);
        renderTarget->setPinValue(P_RESOLUTION, Vec2<int>{24, 16}, true);
        ApiNode* kernel = renderTarget->createInternal(P_KERNEL, NT_KERN_INFO, true, true);
        ASSERT_NE(kernel, nullptr);
        kernel->setPinValue(P_MAX_SAMPLES, 4, true);
        ApiChangeManager::update();
        for (unsigned index = unsigned(mesh->staticPinCount()); index < mesh->pinCount(); ++index)
            if (mesh->pinTypeIx(index) == PT_MATERIAL)
                mesh->connectToIx(index, material, true, true);
        ApiChangeManager::update();
    }

    void TearDown() override
    {
        ApiRenderEngine::setRenderTargetNode(nullptr);
        ApiRenderEngine::stopRendering();
        apiMode_Shared_exit();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    ApiNode* renderTarget = nullptr;
    ApiNode* mesh = nullptr;
};

TEST_F(ApiClientSaveStopTest, SavesWhileAnotherThreadStopsAndRetargetsTheRender)
{
    ASSERT_TRUE(ApiRenderEngine::setRenderTargetNode(renderTarget));
    // Two packages in turn: each save copies the files out of the other and points the nodes
    // and the cached file data at its own entries.
    const std::string packages[] = {(folder / "first.drux").string(), (folder / "second.drux").string()};
    const std::string text = (folder / "scene.rvs").string();

    std::atomic<bool> saving{true};
    std::atomic<int> stopsDuringSaves{0};
    std::thread stopper([&] {
        while (saving.load())
        {
            ApiRenderEngine::stopRendering();
            ApiRenderEngine::setRenderTargetNode(renderTarget);
            ++stopsDuringSaves;
        }
    });
    int packageSaves = 0, textSaves = 0, round = 0;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (; round < saveRounds || (stopsDuringSaves.load() < wantedStops && std::chrono::steady_clock::now() < deadline);
         ++round)
    {
        packageSaves += ApiProjectManager::saveProject(packages[round % 2].c_str()) ? 1 : 0;
        textSaves += ApiProjectManager::saveProject(text.c_str()) ? 1 : 0;
    }
    saving = false;
    stopper.join();
    const int rounds = packageSaves > textSaves ? packageSaves : textSaves;
    EXPECT_EQ(packageSaves, rounds) << "every package save succeeds";
    EXPECT_EQ(textSaves, rounds) << "every text save succeeds";
    ASSERT_GE(stopsDuringSaves.load(), wantedStops) << "the other thread stopped and retargeted during the saves";

    // The last save was the text: the project is known under it, and its mesh still names its
    // entry in the package saved last, where that save put it.
    const std::string& lastPackage = packages[(round - 1) % 2];
    EXPECT_EQ(std::string(ApiProjectManager::getCurrentProject()), text);
    EXPECT_STREQ(mesh->getString(A_PACKAGE), lastPackage.c_str());
    EXPECT_STREQ(mesh->getString(A_FILENAME), "assets/cube_usemtl.obj");

    // What the saves wrote loads back: each package with the mesh read from inside it.
    for (const std::string& package : packages)
    {
        ASSERT_TRUE(ApiProjectManager::loadProject(package.c_str())) << package;
        EXPECT_TRUE(ApiProjectManager::loadedFromPackage());
        const ApiNode* loaded = ApiProjectManager::rootNodeGraph()->findFirstNode(NT_GEO_MESH);
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ(loaded->getString(A_FILENAME), "assets/cube_usemtl.obj");
        EXPECT_STREQ(loaded->getString(A_PACKAGE), package.c_str());
        EXPECT_GT(loaded->getFloat3Array(A_VERTICES).size, 0u) << "the mesh read its vertices from " << package;
    }
}
} // namespace apiClientSaveStopTest
