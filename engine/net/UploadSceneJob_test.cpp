#include "net/UploadSceneJob.h"

#include "net/RenderCloudTestSupport.h"
#include "nodes/RootNodeGraph.h"
#include "base/TestPatience.h"

#include <gtest/gtest.h>

namespace uploadSceneJobTest {

TEST(UploadSceneJob, ProgressLabels)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/models/spider.obj", "spider.obj"}, {"C:\\maps\\wood.png", "wood.png"},
        {"plain.png", "plain.png"},           {"/models/folder/", "/models/folder/"},
        {"", "project file"},                 {"/pack.drux/inner/tex.jpg", "tex.jpg"},
    };
    for (const auto& [name, label] : cases)
        EXPECT_EQ(UploadSceneJob::progressLabel(name), label) << name;
}

class CountingFinish : public RenderCloudManager::UploadFinishListener
{
public:
    void onFinished(bool, const char*, const char*, const char*, const char*) override { ++calls; }
    std::atomic<int> calls {0};
};

class UploadSceneJobTest : public renderCloudTest::RenderCloudTest
{
protected:
    std::unique_ptr<UploadSceneJob> job()
    {
        return std::make_unique<UploadSceneJob>(assetPool, "scene", std::make_shared<RootNodeGraph>(), AnimationInfo(),
                                                SceneGuids(), renderCloudTest::accessToken, nullptr, finish);
    }

    std::shared_ptr<juce::ThreadPool> assetPool = std::make_shared<juce::ThreadPool>(2);
    std::shared_ptr<CountingFinish> finish = std::make_shared<CountingFinish>();
};

TEST_F(UploadSceneJobTest, AJobStoppedBeforeItStartsMakesNoRequestAndNoReport)
{
    const std::unique_ptr<UploadSceneJob> stopped = job();
    // Not running: the answer comes at once.
    EXPECT_TRUE(stopped->cancelAndWait(60000));
    juce::ThreadPool queue(1);
    queue.addJob(stopped.get(), false);
    EXPECT_TRUE(queue.waitForJobToFinish(stopped.get(), testPatience::milliseconds));
    EXPECT_EQ(finish->calls, 0);
    EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(UploadSceneJobTest, ASceneWithoutRenderTargetsEndsWithALineAndNoReport)
{
    const std::unique_ptr<UploadSceneJob> empty = job();
    netTest::LogCapture log;
    juce::ThreadPool queue(1);
    queue.addJob(empty.get(), false);
    EXPECT_TRUE(queue.waitForJobToFinish(empty.get(), testPatience::milliseconds));
    EXPECT_EQ(log.all(), "No render targets in scene\n");
    EXPECT_EQ(finish->calls, 0);
    EXPECT_TRUE(cloud.requests().empty());
}
} // namespace uploadSceneJobTest
