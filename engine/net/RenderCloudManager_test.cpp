#include "net/RenderCloudManager.h"

#include "net/OAuthCredentials.h"
#include "net/RenderCloudTestSupport.h"
#include "net/SystemBrowser.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RootNodeGraph.h"
#include "base/TestPatience.h"
#include "project/Project.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <ctime>
#include <thread>

namespace renderCloudManagerTest {

const std::string spiderFolder = "/usr/share/assimp/models/OBJ/";

std::string text(const Node* node, AttributeId id)
{
    const AttributeValue* value = node != nullptr ? node->attributes().find(id) : nullptr;
    return value != nullptr && value->getString() != nullptr ? value->getString() : "";
}

void setText(Node& node, AttributeId id, const std::string& value)
{
    AttributeValue& attribute = node.attributes().valueById(id);
    attribute.setString(value.c_str());
    node.attributes().noteWrite(attribute);
}

struct Finish
{
    bool success = false;
    bool nullTexts = true;
    std::string guid;
    std::string rootGuid;
    std::string parentGuid;
    std::string fileName;
};

// What the client callbacks saw.
struct Outcome
{
    std::mutex lock;
    std::vector<Finish> finishes;
    std::vector<std::pair<std::string, float>> updates;
    std::atomic<bool> stopRequested {false};

    RenderCloudManager::UpdateCallback update()
    {
        return [this](const char* label, float percent) {
            std::lock_guard<std::mutex> guard(lock);
            updates.emplace_back(label, percent);
            return !stopRequested.load();
        };
    }
    RenderCloudManager::FinishCallback finish()
    {
        return [this](bool success, const char* guid, const char* rootGuid, const char* parentGuid,
                      const char* fileName) {
            std::lock_guard<std::mutex> guard(lock);
            Finish seen;
            seen.success = success;
            seen.nullTexts = guid == nullptr && rootGuid == nullptr && parentGuid == nullptr && fileName == nullptr;
            if (!seen.nullTexts)
            {
                seen.guid = guid;
                seen.rootGuid = rootGuid;
                seen.parentGuid = parentGuid;
                seen.fileName = fileName;
            }
            finishes.push_back(seen);
        };
    }
    size_t finishCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return finishes.size();
    }
};

class RenderCloudManagerTest : public netTest::AccountServiceTest
{
protected:
    void SetUp() override
    {
        AccountServiceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(cloud.port(), 0);
        NetSettings settings = netSettings();
        settings.renderCloudBaseUrl = cloud.url();
        settings.loginTlsFolder = scratch.path("tls");
        setNetSettings(settings);
        setCloudCredentials(nullptr);
        juce::MessageManager::getInstance();
        ChangeManager::createInstance();
        preferencesGraph = std::make_unique<RootNodeGraph>();
        preferences = preferencesGraph->createNode(NT_LOCAL_APP_PREFS, 0, "", false, true, {0, 0});
        settingsGraph = std::make_unique<RootNodeGraph>();
        scene = std::make_unique<RootNodeGraph>();
        manager = makeManager();
    }

    void TearDown() override
    {
        manager.reset();
        pumpMessages(20);
        scene.reset();
        settingsGraph.reset();
        preferencesGraph.reset();
        ChangeManager::deleteInstance();
        setCloudCredentials(nullptr);
    }

    std::unique_ptr<RenderCloudManager> makeManager()
    {
        return std::make_unique<RenderCloudManager>(browser, [this] { return preferences; });
    }

    static void pumpMessages(int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
    }

    template <typename Condition>
    static bool pumpUntil(Condition condition, int milliseconds = testPatience::milliseconds)
    {
        return testPatience::pumpUntil(condition, milliseconds);
    }

    void logIn()
    {
        setCloudCredentials(OAuthCredentials::create(account.url(), renderCloudTest::accessToken, "alice", "",
                                                     int64_t(std::time(nullptr)) + 36000, "nim_user", 300));
    }

    void accountAcceptsAlice() { account.setBehaviour(renderCloudTest::aliceLoginReplies("acc")); }

    // A render target and three image nodes showing one texture, one showing another.
    void buildScene() { buildScene(*scene); }

    static void buildScene(RootNodeGraph& graph)
    {
        graph.createNode(NT_RENDERTARGET, 0, "Main", false, true, {0, 0});
        for (const char* file : {"SpiderTex.jpg", "SpiderTex.jpg", "SpiderTex.jpg", "engineflare1.jpg"})
        {
            Node* image = graph.createNode(NT_TEX_IMAGE, 0, "", false, true, {0, 0});
            setText(*image, A_FILENAME, spiderFolder + file);
            image->evaluate(false);
        }
    }

    juce::ThreadPoolJob* upload(Outcome& outcome, const std::string& parentOverride = "",
                                const std::string& rootOverride = "")
    {
        return manager->uploadCurrentProject("spider", *scene, settingsGraph.get(), parentOverride, rootOverride,
                                             outcome.update(), outcome.finish());
    }

    renderCloudTest::FakeRenderCloud cloud {scratch, pki};
    std::shared_ptr<netTest::FakeBrowser> browser =
        std::make_shared<netTest::FakeBrowser>(scratch, scratch.path("tls") + "/login.crt",
                                               renderCloudTest::loginCallback);
    std::unique_ptr<RootNodeGraph> preferencesGraph;
    Node* preferences = nullptr;
    std::unique_ptr<RootNodeGraph> settingsGraph;
    std::unique_ptr<RootNodeGraph> scene;
    std::unique_ptr<RenderCloudManager> manager;
};

TEST_F(RenderCloudManagerTest, LoginThroughTheBrowserThenUserAndLogout)
{
    const char* name = "unset";
    EXPECT_FALSE(manager->user(name));
    EXPECT_EQ(name, nullptr);
    EXPECT_TRUE(manager->logout());

    accountAcceptsAlice();
    std::shared_ptr<OAuthCredentials> credentials;
    ASSERT_TRUE(manager->login(&credentials));
    ASSERT_NE(credentials, nullptr);
    EXPECT_EQ(credentials->user, "alice");
    EXPECT_EQ(browser->openCount, 1);
    ASSERT_TRUE(manager->user(name));
    EXPECT_STREQ(name, "alice");

    // Logged in: no second browser page.
    EXPECT_TRUE(manager->login(nullptr));
    EXPECT_EQ(browser->openCount, 1);

    EXPECT_TRUE(manager->logout());
    // The text handed out stays valid until the next user call.
    EXPECT_STREQ(name, "alice");
    EXPECT_FALSE(manager->user(name));
    EXPECT_EQ(name, nullptr);
}

TEST_F(RenderCloudManagerTest, ALoginEndsFalseWhenTheBrowserCannotOpenOrTheUserCancels)
{
    browser->answer = false;
    EXPECT_FALSE(manager->login(nullptr));
    EXPECT_EQ(browser->openCount, 1);
    manager->cancelLogin(); // no login runs: nothing happens

    browser->answer = true;
    browser->playCallback = false;
    std::atomic<int> result {-1};
    std::thread user([&] { result = manager->login(nullptr) ? 1 : 0; });
    testPatience::waitUntil([&] { return browser->openCount >= 2; });
    ASSERT_EQ(browser->openCount, 2);
    manager->cancelLogin();
    user.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(currentCloudCredentials(), nullptr);
}

// Cancels the login while the page opens: the server exists but has not started serving.
class CancellingBrowser : public SystemBrowser
{
public:
    bool open(const juce::URL&) override
    {
        manager->cancelLogin();
        return true;
    }
    RenderCloudManager* manager = nullptr;
};

TEST_F(RenderCloudManagerTest, ACancelBeforeTheServerStartsStillEndsTheLogin)
{
    auto cancelling = std::make_shared<CancellingBrowser>();
    cancelling->manager = manager.get();
    manager->setBrowser(cancelling);
    std::atomic<int> result {-1};
    std::thread user([&] { result = manager->login(nullptr) ? 1 : 0; });
    testPatience::waitUntil([&] { return result >= 0; });
    const bool endedByTheCancel = result >= 0;
    if (!endedByTheCancel)
        manager->cancelLogin(); // the server runs now: this one reaches it, so the test ends
    user.join();
    EXPECT_TRUE(endedByTheCancel);
    EXPECT_EQ(result, 0);
}

TEST_F(RenderCloudManagerTest, ACancelEndsTheWaitBeforeARetry)
{
    // A login certificate that cannot be read makes every server construction throw.
    NetSettings settings = netSettings();
    settings.loginCertificate = scratch.path("absent.crt");
    settings.loginKey = scratch.path("absent.key");
    setNetSettings(settings);
    netTest::LogCapture log;
    std::atomic<int> result {-1};
    std::thread user([&] { result = manager->login(nullptr) ? 1 : 0; });
    testPatience::waitUntil([&] { return !log.lines().empty(); });
    // The cancel ends the retry wait itself, well before the five-second retry would start
    // (measured from the cancel: a loaded machine may take long to reach the first attempt).
    const auto cancelled = std::chrono::steady_clock::now();
    manager->cancelLogin();
    user.join();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::milliseconds(4500));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(browser->openCount, 0);
    EXPECT_NE(log.all().find("Error while initializing login server ("), std::string::npos) << log.all();
}

TEST_F(RenderCloudManagerTest, UploadsThatCannotStartQueueNothing)
{
    buildScene();
    Outcome outcome;
    netTest::LogCapture log;
    EXPECT_EQ(upload(outcome), nullptr);
    logIn();
    RootNodeGraph empty;
    EXPECT_EQ(manager->uploadCurrentProject("empty", empty, settingsGraph.get(), "", "", nullptr, nullptr), nullptr);
    EXPECT_EQ(log.all(), "No available OAuth credentials\nThis scene does not contain any render targets\n");
    EXPECT_EQ(manager->isUploading(), 0);
    EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(RenderCloudManagerTest, AnUploadStoresItsVersionAndTheNextOneContinuesTheChain)
{
    buildScene();
    logIn();
    Outcome first;
    ASSERT_NE(upload(first), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return first.finishCount() == 1; }));
    ASSERT_TRUE(first.finishes[0].success) << cloud.problems();
    EXPECT_EQ(cloud.problems(), "");
    // The texture shown by three items went up once.
    const std::vector<juce::var> lookups = cloud.requests("lookup");
    EXPECT_EQ(lookups.size(), 3u);
    const juce::var created = cloud.requests("scene").back();
    EXPECT_EQ(created["names"].size(), 2);
    EXPECT_EQ(first.finishes[0].guid, created["guid"].toString().toStdString());
    EXPECT_EQ(first.finishes[0].parentGuid, first.finishes[0].guid);
    EXPECT_EQ(first.finishes[0].fileName, "spider");
    ASSERT_FALSE(first.updates.empty());
    EXPECT_FLOAT_EQ(first.updates.back().second, 100.0f);

    // The version goes into the settings graph on the message thread.
    ASSERT_TRUE(pumpUntil([&] { return settingsGraph->findFirstNode(NT_NIM_VERSION) != nullptr; }));
    const Node* version = settingsGraph->findFirstNode(NT_NIM_VERSION);
    EXPECT_EQ(text(version, A_NIM_GUID), first.finishes[0].guid);
    EXPECT_EQ(text(version, A_NIM_ROOT_GUID), first.finishes[0].rootGuid);

    Outcome second;
    ASSERT_NE(upload(second, "parent-override"), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return second.finishCount() == 1; }));
    EXPECT_TRUE(second.finishes[0].success);
    const juce::var json = juce::JSON::parse(cloud.requests("scene").back()["text"].toString());
    EXPECT_EQ(json["parent_guid"].toString().toStdString(), first.finishes[0].guid);
    EXPECT_EQ(json["root_guid"].toString().toStdString(), first.finishes[0].rootGuid);
    // The cloud names the first version as parent of the second.
    ASSERT_TRUE(pumpUntil([&] { return text(version, A_NIM_GUID) == second.finishes[0].guid; }));
    EXPECT_EQ(text(version, A_NIM_PARENT_GUID), first.finishes[0].guid);
}

TEST_F(RenderCloudManagerTest, AProjectUploadsUnderItsNameWithTheVersionsOfItsOwnSettings)
{
    Project project;
    project.fileName = FileName(scratch.path("Tower.rvs"));
    buildScene(*project.sceneGraph);
    Node* version = project.settingsGraph->createNode(NT_NIM_VERSION, 0, "", false, true, {0, 0});
    setText(*version, A_NIM_GUID, "stored-guid");
    setText(*version, A_NIM_ROOT_GUID, "stored-root");
    logIn();
    Outcome outcome;
    ASSERT_NE(manager->uploadProject(project, "", "root-override", outcome.update(), outcome.finish()), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return outcome.finishCount() == 1; }));
    ASSERT_TRUE(outcome.finishes[0].success) << cloud.problems();
    EXPECT_EQ(outcome.finishes[0].fileName, "Tower");
    const juce::var json = juce::JSON::parse(cloud.requests("scene").back()["text"].toString());
    EXPECT_EQ(json["parent_guid"].toString().toStdString(), "stored-guid");
    EXPECT_EQ(json["root_guid"].toString().toStdString(), "root-override");
    ASSERT_TRUE(pumpUntil([&] { return text(version, A_NIM_GUID) == outcome.finishes[0].guid; }));
    EXPECT_EQ(text(version, A_NIM_ROOT_GUID), "root-override");
    // The settings graph goes with the project: no job may still observe it.
    manager.reset();
}

TEST_F(RenderCloudManagerTest, AFailedUploadReportsOnceAndLeavesTheVersionAlone)
{
    buildScene();
    logIn();
    cloud.setBehaviour("{\"scene_failures\": 3}");
    Outcome outcome;
    ASSERT_NE(upload(outcome), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return outcome.finishCount() == 1; }));
    pumpMessages(50);
    EXPECT_FALSE(outcome.finishes[0].success);
    EXPECT_TRUE(outcome.finishes[0].nullTexts);
    EXPECT_EQ(settingsGraph->findFirstNode(NT_NIM_VERSION), nullptr);
    EXPECT_EQ(outcome.finishCount(), 1u);
}

TEST_F(RenderCloudManagerTest, AProgressAnswerOfFalseFailsTheUploadReportedOnce)
{
    buildScene();
    logIn();
    Outcome outcome;
    outcome.stopRequested = true;
    ASSERT_NE(upload(outcome), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return outcome.finishCount() == 1; }));
    pumpUntil([&] { return manager->isUploading() == 0; });
    EXPECT_FALSE(outcome.finishes[0].success);
    EXPECT_EQ(outcome.finishCount(), 1u);
    EXPECT_TRUE(cloud.requests("scene").empty());
}

TEST_F(RenderCloudManagerTest, ADeletedSettingsGraphGetsNoVersionButTheCallbackRuns)
{
    buildScene();
    logIn();
    cloud.setBehaviour("{\"slow_storage\": 0.05}");
    Outcome outcome;
    ASSERT_NE(upload(outcome), nullptr);
    settingsGraph.reset();
    ASSERT_TRUE(pumpUntil([&] { return outcome.finishCount() == 1; }));
    pumpMessages(50);
    EXPECT_TRUE(outcome.finishes[0].success);
}

TEST_F(RenderCloudManagerTest, DestroyingTheManagerInterruptsASlowUploadWithoutReports)
{
    buildScene();
    logIn();
    cloud.setBehaviour("{\"slow_storage\": 0.5}");
    Outcome outcome;
    ASSERT_NE(upload(outcome), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !cloud.requests("lookup").empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    manager.reset();
    pumpMessages(50);
    EXPECT_EQ(outcome.finishCount(), 0u);
    EXPECT_TRUE(cloud.requests("scene").empty());
}

TEST_F(RenderCloudManagerTest, QueuedUploadsRunOneAfterAnotherOnAPoolSizedByThePreferences)
{
    buildScene();
    logIn();
    EXPECT_EQ(manager->assetPoolSize(), -1);
    cloud.setBehaviour("{\"slow_storage\": 0.3}");
    Outcome first;
    Outcome second;
    ASSERT_NE(upload(first), nullptr);
    ASSERT_NE(upload(second), nullptr);
    EXPECT_EQ(manager->isUploading(), 2);
    EXPECT_EQ(manager->assetPoolSize(), 2);
    // Once a lookup arrived, asset uploads are pending (each transfer takes a while): the
    // changed preference waits for an idle pool.
    ASSERT_TRUE(pumpUntil([&] { return !cloud.requests("lookup").empty(); }));
    preferences->attributes().valueById(A_MAX_CONCURRENT_NIM_UPLOADS).setInt(4);
    Outcome third;
    ASSERT_NE(upload(third), nullptr);
    EXPECT_EQ(manager->assetPoolSize(), 2);
    ASSERT_TRUE(pumpUntil([&] { return first.finishCount() == 1; }));
    EXPECT_EQ(second.finishCount(), 0u);
    ASSERT_TRUE(pumpUntil([&] { return manager->isUploading() == 0; }));
    EXPECT_EQ(second.finishCount(), 1u);
    EXPECT_EQ(third.finishCount(), 1u);
    Outcome fourth;
    ASSERT_NE(upload(fourth), nullptr);
    EXPECT_EQ(manager->assetPoolSize(), 4);
    ASSERT_TRUE(pumpUntil([&] { return manager->isUploading() == 0; }));
}

TEST_F(RenderCloudManagerTest, WithoutPreferencesThePoolHasTwoThreads)
{
    preferences = nullptr;
    netTest::LogCapture log;
    EXPECT_EQ(manager->maxConcurrentUploads(), 2);
    EXPECT_EQ(log.all(), "Invalid local preferences\n");
}

TEST_F(RenderCloudManagerTest, TheNewJobPageOpensAlsoWhenLoggedOut)
{
    browser->playCallback = false;
    EXPECT_TRUE(manager->newRenderTask("guid-1"));
    EXPECT_EQ(browser->opened, cloud.url() + "/jobs/new?scene=guid-1");
}
} // namespace renderCloudManagerTest
