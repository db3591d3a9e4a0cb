// The project manager interface on a started library: saving as a package and as RVS text,
// resetting, loading both back (the package under an upper-case extension), the current file
// text, and resets and loads from other threads and from inside the message thread.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api/zizuza.h"
#include "nodes/NodesTestSupport.h"

namespace apiProjectManagerTest
{
using namespace Zizuza;

class ApiProjectManagerTest : public ::testing::TestWithParam<bool>
{
protected:
    juce::TemporaryFile folderName;
    juce::File folder;

    void SetUp() override
    {
        folder = folderName.getFile();
        ASSERT_TRUE(folder.createDirectory().wasOk());
        const char* error = nullptr;
        ASSERT_TRUE(apiMode_Shared_start("project manager test", GetParam(), &error)) << error;
    }

    void TearDown() override
    {
        if (apiMode_Shared_isStarted())
            apiMode_Shared_exit();
        folder.deleteRecursively();
    }

    std::string pathOf(const char* name) const { return folder.getChildFile(name).getFullPathName().toStdString(); }

    // A call from a thread that is not the message thread; in caller-thread mode this thread
    // dispatches the message thread's work meanwhile.
    bool fromOtherThread(bool (*call)(const char*), const char* argument)
    {
        std::atomic<int> result{-1};
        std::thread caller([&] { result = call(argument) ? 1 : 0; });
        while (result < 0)
            if (!GetParam())
                juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
            else
                std::this_thread::yield();
        caller.join();
        return result == 1;
    }
};

void buildScene(ApiRootNodeGraph& root)
{
    ApiNode* diffuse = ApiNode::create(NT_MAT_DIFFUSE, root, true);
    diffuse->setName("clay");
    diffuse->setPinValue(P_DIFFUSE, Vec3<float>{0.25f, 0.5f, 0.75f}, true);
}

TEST_P(ApiProjectManagerTest, SavedPackagesAndScenesLoadBack)
{
    ApiRootNodeGraph* root = ApiProjectManager::rootNodeGraph();
    ASSERT_NE(nullptr, root);
    buildScene(*root);
    const std::string packagePath = pathOf("scene.drux");
    const std::string scenePath = pathOf("scene.rvs");
    ASSERT_TRUE(ApiProjectManager::saveProject(packagePath.c_str()));
    ASSERT_TRUE(ApiProjectManager::saveProject(scenePath.c_str()));
    const std::string upperPath = pathOf("SCENE.DRUX");
    ASSERT_TRUE(juce::File(packagePath).moveFileTo(juce::File(upperPath)));

    const char* current = ApiProjectManager::getCurrentProject();
    EXPECT_TRUE(ApiProjectManager::resetProject());
    EXPECT_EQ(current, ApiProjectManager::getCurrentProject());
    EXPECT_STREQ("", current);
    ApiItemArray items;
    ApiProjectManager::rootNodeGraph()->getOwnedItems(items);
    EXPECT_EQ(0u, items.size());

    for (const std::string& path : {upperPath, scenePath})
    {
        ASSERT_TRUE(ApiProjectManager::loadProject(path.c_str())) << path;
        EXPECT_EQ(path == upperPath, ApiProjectManager::loadedFromPackage());
        EXPECT_EQ(path, std::string(ApiProjectManager::getCurrentProject()));
        ApiNode* clay = ApiProjectManager::rootNodeGraph()->findFirstNode(NT_MAT_DIFFUSE);
        ASSERT_NE(nullptr, clay) << path;
        EXPECT_STREQ("clay", clay->name());
        const Vec3<float> colour = clay->getPinFloat3(P_DIFFUSE);
        EXPECT_EQ(0.25f, colour.x);
        EXPECT_EQ(0.75f, colour.z);
    }
    EXPECT_FALSE(ApiProjectManager::loadProject(pathOf("missing.rvs").c_str()));
    EXPECT_FALSE(ApiProjectManager::loadProject(nullptr));
    EXPECT_NE(nullptr, ApiProjectManager::projectSettings());
    EXPECT_NE(nullptr, ApiProjectManager::applicationPreferences());
}

TEST_P(ApiProjectManagerTest, OtherThreadsWaitForTheMessageThread)
{
    buildScene(*ApiProjectManager::rootNodeGraph());
    const std::string scenePath = pathOf("threads.rvs");
    ASSERT_TRUE(ApiProjectManager::saveProject(scenePath.c_str()));
    EXPECT_TRUE(fromOtherThread([](const char*) { return ApiProjectManager::resetProject(); }, nullptr));
    EXPECT_EQ(nullptr, ApiProjectManager::rootNodeGraph()->findFirstNode(NT_MAT_DIFFUSE));
    EXPECT_TRUE(fromOtherThread(ApiProjectManager::loadProject, scenePath.c_str()));
    EXPECT_NE(nullptr, ApiProjectManager::rootNodeGraph()->findFirstNode(NT_MAT_DIFFUSE));

    // Called on the message thread itself, the work runs at once instead of waiting for itself.
    std::atomic<bool> reset{false};
    auto onMessageThread = [](void* flag) -> void* {
        *static_cast<std::atomic<bool>*>(flag) = ApiProjectManager::resetProject();
        return nullptr;
    };
    if (GetParam())
        juce::MessageManager::getInstance()->callFunctionOnMessageThread(onMessageThread, &reset);
    else
        onMessageThread(&reset);
    EXPECT_TRUE(reset);
}

INSTANTIATE_TEST_SUITE_P(ThreadModes, ApiProjectManagerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OwnMessageThread" : "CallerThread";
                         });
} // namespace apiProjectManagerTest
