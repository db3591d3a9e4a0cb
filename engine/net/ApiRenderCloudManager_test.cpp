#include "api/zizuza.h"

#include "app/ZizuzaApp.h"
#include "net/RenderCloudManager.h"
#include "net/RenderCloudTestSupport.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RootNodeGraph.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "base/TestPatience.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>

namespace apiRenderCloudTest {

const std::string models = "/usr/share/assimp/models/OBJ/";

template <typename Work>
void onMessageThread(Work work)
{
    juce::MessageManager::getInstance()->callFunctionOnMessageThread(
        [](void* context) -> void* {
            (*static_cast<Work*>(context))();
            return nullptr;
        },
        &work);
}

struct Finished
{
    bool success;
    std::string guid;
    std::string parentGuid;
    std::string rootGuid;
    std::string message;
};

// What the exported callbacks received; the user data points here.
struct Received
{
    std::mutex lock;
    std::vector<Finished> finished;
    std::atomic<int> progressCalls {0};

    size_t count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return finished.size();
    }
    bool waitFor(size_t calls)
    {
        return testPatience::waitUntil([&] { return count() >= calls; });
    }
};

bool progress(const char*, float, void* userData)
{
    ++static_cast<Received*>(userData)->progressCalls;
    return true;
}

void finished(bool success, char* guid, char* parentGuid, char* rootGuid, const char* message, void* userData)
{
    Received& received = *static_cast<Received*>(userData);
    std::lock_guard<std::mutex> guard(received.lock);
    const auto text = [](const char* value) { return std::string(value != nullptr ? value : "(null)"); };
    received.finished.push_back({success, text(guid), text(parentGuid), text(rootGuid), text(message)});
}

std::string versionText(AttributeId id)
{
    std::string value;
    onMessageThread([&] {
        const Project* project = ProjectManager::instance()->project.get();
        const Node* version = project->settingsGraph->findFirstNode(NT_NIM_VERSION);
        const AttributeValue* attribute = version != nullptr ? version->attributes().find(id) : nullptr;
        value = attribute != nullptr && attribute->getString() != nullptr ? attribute->getString() : "(none)";
    });
    return value;
}

class ApiRenderCloudTest : public netTest::AccountServiceTest
{
protected:
    void SetUp() override
    {
        AccountServiceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(cloud.port(), 0);
        ASSERT_TRUE(Zizuza::apiMode_Shared_start("render cloud test", true, nullptr));
        // The engine read its own settings at start: point it at the fakes again.
        NetSettings settings = NetSettings::defaults();
        settings.caBundle = pki.certificate("ca");
        settings.accountBaseUrl = account.url();
        settings.clientId = clientId;
        settings.clientSecret = clientSecret;
        settings.renderCloudBaseUrl = cloud.url();
        settings.loginTlsFolder = scratch.path("tls");
        setNetSettings(settings);
        zizuzaApp().renderCloudManager()->setBrowser(browser);
        account.setBehaviour(renderCloudTest::aliceLoginReplies());
    }

    void TearDown() override
    {
        Zizuza::ApiRenderCloudManager::logout();
        if (Zizuza::apiMode_Shared_isStarted())
            Zizuza::apiMode_Shared_exit();
    }

    // spider.obj (whose materials bring the model's JPEG textures) with its texture shown by
    // three more image nodes, a second texture and one render target, saved as the user's
    // project and loaded again through the interface.
    void buildSpiderProject()
    {
        buildSpiderScene();
        const std::string saved = scratch.path("spider.rvs");
        ASSERT_TRUE(Zizuza::ApiProjectManager::saveProject(saved.c_str()));
        ASSERT_TRUE(Zizuza::ApiProjectManager::resetProject());
        ASSERT_TRUE(Zizuza::ApiProjectManager::loadProject(saved.c_str()));
    }

    void buildSpiderScene()
    {
        onMessageThread([] {
            RootNodeGraph& scene = *ProjectManager::instance()->project->sceneGraph;
            scene.createNode(NT_RENDERTARGET, 0, "Main", false, true, {0, 0});
            const std::pair<NodeType, const char*> files[] = {{NT_GEO_MESH, "spider.obj"},
                                                              {NT_TEX_IMAGE, "SpiderTex.jpg"},
                                                              {NT_TEX_IMAGE, "SpiderTex.jpg"},
                                                              {NT_TEX_IMAGE, "SpiderTex.jpg"},
                                                              {NT_TEX_IMAGE, "drkwood2.jpg"}};
            for (const auto& [type, file] : files)
            {
                Node* node = scene.createNode(type, 0, "", false, true, {0, 0});
                AttributeValue& name = node->attributes().valueById(A_FILENAME);
                name.setString((models + file).c_str());
                node->attributes().noteWrite(name);
                node->evaluate(false);
            }
        });
    }

    renderCloudTest::FakeRenderCloud cloud {scratch, pki};
    std::shared_ptr<netTest::FakeBrowser> browser =
        std::make_shared<netTest::FakeBrowser>(scratch, scratch.path("tls") + "/login.crt",
                                               renderCloudTest::loginCallback);
};

TEST_F(ApiRenderCloudTest, LoginGivesAliceOnceAndCancelOrAMissingBrowserGiveFalse)
{
    const char* name = "unset";
    EXPECT_FALSE(Zizuza::ApiRenderCloudManager::user(name));
    ASSERT_TRUE(Zizuza::ApiRenderCloudManager::login());
    ASSERT_TRUE(Zizuza::ApiRenderCloudManager::user(name));
    EXPECT_STREQ(name, "alice");
    EXPECT_TRUE(Zizuza::ApiRenderCloudManager::login());
    EXPECT_EQ(browser->openCount, 1);
    EXPECT_TRUE(Zizuza::ApiRenderCloudManager::logout());
    EXPECT_FALSE(Zizuza::ApiRenderCloudManager::user(name));

    browser->playCallback = false;
    std::atomic<int> result {-1};
    std::thread user([&] { result = Zizuza::ApiRenderCloudManager::login() ? 1 : 0; });
    testPatience::waitUntil([&] { return browser->openCount >= 2; });
    Zizuza::ApiRenderCloudManager::cancelLogin();
    user.join();
    EXPECT_EQ(result, 0);

    browser->answer = false;
    EXPECT_FALSE(Zizuza::ApiRenderCloudManager::login());
    EXPECT_EQ(browser->openCount, 3);
}

TEST_F(ApiRenderCloudTest, TheSpiderProjectGoesUpAndKeepsItsVersionChain)
{
    ASSERT_NO_FATAL_FAILURE(buildSpiderProject());
    ASSERT_TRUE(Zizuza::ApiRenderCloudManager::login());
    cloud.setBehaviour("{\"ready_names\": [\"drkwood2.jpg\"]}");
    Received first;
    Zizuza::ApiRenderCloudManager::uploadCurrentProject(nullptr, nullptr, progress, finished, &first);
    ASSERT_TRUE(first.waitFor(1));
    ASSERT_TRUE(first.finished[0].success) << cloud.problems();
    EXPECT_EQ(cloud.problems(), "");
    EXPECT_GT(first.progressCalls, 0);

    // One lookup per file (the shared texture once) and the scene; only .obj and the scene gzipped.
    // spider.obj, its five textures (SpiderTex.jpg among them) and the scene.
    const std::vector<juce::var> lookups = cloud.requests("lookup");
    std::string names;
    for (const juce::var& lookup : lookups)
        names += lookup["form"]["original_name"].toString().toStdString() + "\n";
    ASSERT_EQ(lookups.size(), 7u) << names;
    for (const juce::var& lookup : lookups)
    {
        const juce::String name = lookup["form"]["original_name"].toString();
        const bool gzipped = name == "project" || name.endsWith(".obj");
        EXPECT_EQ(lookup["form"]["gzipped"].toString(), gzipped ? "true" : "false") << name;
    }
    // The texture the cloud already held went neither to storage nor to completion.
    EXPECT_EQ(cloud.requests("storage").size(), 6u);
    EXPECT_EQ(cloud.requests("complete").size(), 6u);
    const juce::var created = cloud.requests("scene").back();
    EXPECT_EQ(created["names"].size(), 6);

    const Finished& done = first.finished[0];
    EXPECT_EQ(done.guid, created["guid"].toString().toStdString());
    // A first upload is its own parent and root; the parent goes in the parent parameter.
    EXPECT_EQ(done.parentGuid, done.guid);
    EXPECT_EQ(done.rootGuid, done.guid);
    EXPECT_EQ(versionText(A_NIM_GUID), done.guid);
    EXPECT_EQ(versionText(A_NIM_PARENT_GUID), done.parentGuid);
    EXPECT_EQ(versionText(A_NIM_ROOT_GUID), done.rootGuid);

    // A root override makes parent and root differ, so that their order shows.
    Received second;
    char rootOverride[] = "root-override";
    Zizuza::ApiRenderCloudManager::uploadCurrentProject(nullptr, rootOverride, progress, finished, &second);
    ASSERT_TRUE(second.waitFor(1));
    ASSERT_TRUE(second.finished[0].success) << cloud.problems();
    const juce::var json = juce::JSON::parse(cloud.requests("scene").back()["text"].toString());
    EXPECT_EQ(json["parent_guid"].toString().toStdString(), done.guid);
    EXPECT_EQ(json["root_guid"].toString(), "root-override");
    EXPECT_EQ(second.finished[0].parentGuid, done.guid);
    EXPECT_EQ(second.finished[0].rootGuid, "root-override");
    EXPECT_EQ(cloud.problems(), "");
}
} // namespace apiRenderCloudTest
