#include "net/RenderCloudManager.h"

#include "base/Log.h"
#include "base/Utf8Text.h"
#include "net/OAuthCredentials.h"
#include "net/RenderCloudClient.h"
#include "net/RenderCloudLoginServer.h"
#include "net/SocketHelpers.h"
#include "net/SystemBrowser.h"
#include "net/UploadSceneJob.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/GraphEditing.h"
#include "nodes/Node.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RootNodeGraph.h"
#include "project/Project.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <exception>

namespace renderCloudManagerDetail
{
constexpr const char* clientKey = "nim_user";

std::shared_ptr<OAuthCredentials> cloudCredentials;
std::atomic<RenderCloudManager*> registeredManager{nullptr};
// Guards currentLoginThread; taken before a login thread's own server lock.
std::mutex loginLock;
LoginServerThread* currentLoginThread = nullptr;
// Guards the asset pools and uploadPoolSize.
std::mutex uploadPoolLock;
int uploadPoolSize = -1;

std::string stringAttribute(const Node* node, AttributeId id)
{
    const AttributeValue* value = node != nullptr ? node->attributes().find(id) : nullptr;
    const char* text = value != nullptr ? value->getString() : nullptr;
    return text != nullptr ? text : "";
}

AnimationInfo animationOf(NodeGraph* settingsGraph, const RootNodeGraph& scene)
{
    const auto* settings = dynamic_cast<ProjectSettingsGraph*>(settingsGraph);
    const Node* project = settings != nullptr ? settings->projectSettingsNode() : nullptr;
    const AttributeValue* alignment = project != nullptr ? project->attributes().find(A_SHUTTER_ALIGNMENT) : nullptr;
    const AttributeValue* shutter = project != nullptr ? project->attributes().find(A_SHUTTER_TIME) : nullptr;
    const AttributeValue* fps = project != nullptr ? project->attributes().find(A_FRAMES_PER_SECOND) : nullptr;
    const Zizuza::Vec2<float> span = scene.animationTimeSpan();
    return AnimationInfo(alignment ? alignment->getInt() : 0, shutter ? shutter->getFloat() : 0.0f,
                         fps ? fps->getFloat() : 0.0f, span.x, span.y);
}

class UploadUpdateListenerImpl : public RenderCloudManager::UploadUpdateListener
{
public:
    explicit UploadUpdateListenerImpl(RenderCloudManager::UpdateCallback callback) : callback(std::move(callback)) {}
    bool onUpdate(const char* label, float percent) override { return !callback || callback(label, percent); }

private:
    RenderCloudManager::UpdateCallback callback;
};

// Writes the returned version into the project's settings graph on the message thread, where
// the graph is edited and deleted, and hands the outcome to the client's callback.
class UploadFinishListenerImpl : public RenderCloudManager::UploadFinishListener,
                                 public NodeItemObserver,
                                 public std::enable_shared_from_this<UploadFinishListenerImpl>
{
public:
    UploadFinishListenerImpl(RenderCloudManager::FinishCallback callback, NodeGraph* settingsGraph)
        : callback(std::move(callback)), settingsGraph(settingsGraph)
    {
        if (ChangeManager* changes = ChangeManager::instance(); changes != nullptr && settingsGraph != nullptr)
            changes->observe(settingsGraph, this, ITEM_DELETE, nullptr);
    }

    ~UploadFinishListenerImpl() override
    {
        if (ChangeManager* changes = ChangeManager::instance())
            changes->stopObserving(this);
    }

    void notify(const ChangeEvent&, void*) override { graphDeleted = true; }

    void onFinished(bool success, const char* guid, const char* parentGuid, const char* rootGuid,
                    const char* fileName) override
    {
        if (success)
            postVersionWrite(guid != nullptr ? guid : "", parentGuid != nullptr ? parentGuid : "",
                             rootGuid != nullptr ? rootGuid : "");
        if (callback)
            callback(success, guid, rootGuid, parentGuid, fileName);
    }

private:
    void postVersionWrite(std::string guid, std::string parentGuid, std::string rootGuid)
    {
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        {
            Log::error("The uploaded scene version could not be stored: no message thread");
            return;
        }
        std::shared_ptr<UploadFinishListenerImpl> self = shared_from_this();
        juce::MessageManager::callAsync([self, guid, parentGuid, rootGuid] {
            self->writeVersion(guid, parentGuid, rootGuid);
        });
    }

    // Deletion events do not reach observers of every graph (a root graph's own destruction
    // sends none): a graph that is no longer among the live root graphs is gone as well.
    bool settingsGraphAlive() const
    {
        if (graphDeleted || settingsGraph == nullptr)
            return false;
        std::vector<RootNodeGraph*> roots;
        RootNodeGraph::allRootGraphs(roots);
        return std::any_of(roots.begin(), roots.end(),
                           [this](RootNodeGraph* root) { return static_cast<NodeGraph*>(root) == settingsGraph; });
    }

    void writeVersion(const std::string& guid, const std::string& parentGuid, const std::string& rootGuid)
    {
        if (!settingsGraphAlive())
            return;
        Node* version = settingsGraph->findFirstNode(NT_NIM_VERSION);
        if (version == nullptr)
            version = settingsGraph->createNode(NT_NIM_VERSION, 0, "", false, true, {0, 0});
        if (version == nullptr)
            return;
        const std::pair<AttributeId, const std::string*> writes[] = {
            {A_NIM_GUID, &guid}, {A_NIM_PARENT_GUID, &parentGuid}, {A_NIM_ROOT_GUID, &rootGuid}};
        for (const auto& [id, text] : writes)
            if (AttributeValue* value = version->attributes().find(id))
                value->setString(text->c_str());
        version->evaluate(false);
    }

    RenderCloudManager::FinishCallback callback;
    NodeGraph* settingsGraph;
    std::atomic<bool> graphDeleted {false};
};
} // namespace renderCloudManagerDetail

using namespace renderCloudManagerDetail;

std::shared_ptr<OAuthCredentials> currentCloudCredentials()
{
    return std::atomic_load(&cloudCredentials);
}

void setCloudCredentials(std::shared_ptr<OAuthCredentials> credentials)
{
    std::atomic_store(&cloudCredentials, std::move(credentials));
}

RenderCloudManager* RenderCloudManager::instance()
{
    return registeredManager.load();
}

void RenderCloudManager::setInstance(RenderCloudManager* manager)
{
    registeredManager.store(manager);
}

RenderCloudManager::RenderCloudManager(std::shared_ptr<SystemBrowser> browser, PreferencesSource localPreferences)
    : queue(makeJoiningThreadPool(1)),
      browser(browser ? std::move(browser) : std::make_shared<DefaultSystemBrowser>()),
      localPreferences(localPreferences ? std::move(localPreferences) : [] { return localPreferencesNode(); })
{
}

RenderCloudManager::~RenderCloudManager()
{
    {
        std::lock_guard<std::mutex> guard(uploadPoolLock);
        assetUploadPool.reset();
    }
    // Running uploads are asked to stop and waited for however long they take.
    queue.reset();
}

std::shared_ptr<SystemBrowser> RenderCloudManager::currentBrowser()
{
    std::lock_guard<std::mutex> guard(browserLock);
    return browser;
}

void RenderCloudManager::setBrowser(std::shared_ptr<SystemBrowser> newBrowser)
{
    std::lock_guard<std::mutex> guard(browserLock);
    browser = newBrowser ? std::move(newBrowser) : std::make_shared<DefaultSystemBrowser>();
}

bool RenderCloudManager::login(std::shared_ptr<OAuthCredentials>* credentials)
{
    std::shared_ptr<OAuthCredentials> current = currentCloudCredentials();
    if (!current)
    {
        const std::shared_ptr<SystemBrowser> pageOpener = currentBrowser();
        // The login server fills a holder of its own, published once the login has ended.
        std::shared_ptr<OAuthCredentials> holder;
        auto thread = std::make_unique<LoginServerThread>(&holder, clientKey, *pageOpener);
        {
            std::lock_guard<std::mutex> guard(loginLock);
            currentLoginThread = thread.get();
        }
        thread->runInCurrentThread();
        {
            std::lock_guard<std::mutex> guard(loginLock);
            currentLoginThread = nullptr;
            thread.reset();
        }
        if (holder)
            setCloudCredentials(holder);
        current = currentCloudCredentials();
    }
    if (credentials != nullptr)
        *credentials = current;
    return current != nullptr;
}

void RenderCloudManager::cancelLogin()
{
    std::lock_guard<std::mutex> guard(loginLock);
    if (currentLoginThread != nullptr)
        currentLoginThread->cancel();
}

bool RenderCloudManager::user(const char*& name)
{
    std::lock_guard<std::mutex> guard(userLock);
    userCredentials = currentCloudCredentials();
    name = userCredentials ? userCredentials->user.c_str() : nullptr;
    return userCredentials != nullptr;
}

bool RenderCloudManager::logout()
{
    setCloudCredentials(nullptr);
    return true;
}

int RenderCloudManager::maxConcurrentUploads()
{
    const Node* preferences = localPreferences();
    if (preferences == nullptr)
    {
        Log::error("Invalid local preferences");
        return defaultConcurrentUploads;
    }
    const AttributeValue* value = preferences->attributes().find(A_MAX_CONCURRENT_NIM_UPLOADS);
    // A pool without threads would never run an upload.
    return value != nullptr ? std::max(1, value->getInt()) : defaultConcurrentUploads;
}

juce::ThreadPoolJob* RenderCloudManager::uploadCurrentProject(const std::string& sceneName, RootNodeGraph& root,
                                                              NodeGraph* settingsGraph,
                                                              const std::string& parentGuidOverride,
                                                              const std::string& rootGuidOverride,
                                                              UpdateCallback update, FinishCallback finish)
{
    const std::shared_ptr<OAuthCredentials> credentials = currentCloudCredentials();
    if (!credentials)
    {
        Log::error("No available OAuth credentials");
        return nullptr;
    }
    auto copy = std::make_shared<RootNodeGraph>();
    GraphEditing::copyFrom(*copy, &root, nullptr, false, 0, nullptr, false);
    const AnimationInfo animation = animationOf(settingsGraph, *copy);
    std::vector<Node*> targets;
    copy->findNodes(NT_RENDERTARGET, targets, true);
    if (targets.empty())
    {
        Log::error("This scene does not contain any render targets");
        return nullptr;
    }
    const Node* version = settingsGraph != nullptr ? settingsGraph->findFirstNode(NT_NIM_VERSION) : nullptr;
    const SceneGuids guids = {
        stringAttribute(version, A_NIM_GUID),
        !parentGuidOverride.empty() ? parentGuidOverride : stringAttribute(version, A_NIM_PARENT_GUID),
        !rootGuidOverride.empty() ? rootGuidOverride : stringAttribute(version, A_NIM_ROOT_GUID)};
    const std::string token = credentials->accessToken();
    auto updateListener = std::make_shared<UploadUpdateListenerImpl>(std::move(update));
    auto finishListener = std::make_shared<UploadFinishListenerImpl>(std::move(finish), settingsGraph);
    return uploadPool(sceneName, std::move(copy), animation, guids, token, std::move(updateListener),
                      std::move(finishListener));
}

juce::ThreadPoolJob* RenderCloudManager::uploadProject(Project& project, const std::string& parentGuidOverride,
                                                      const std::string& rootGuidOverride, UpdateCallback update,
                                                      FinishCallback finish)
{
    return uploadCurrentProject(project.name(), *project.sceneGraph, project.settingsGraph.get(), parentGuidOverride,
                                rootGuidOverride, std::move(update), std::move(finish));
}

juce::ThreadPoolJob* RenderCloudManager::uploadPool(const std::string& sceneName, std::shared_ptr<RootNodeGraph> scene,
                                                    const AnimationInfo& animation, const SceneGuids& guids,
                                                    const std::string& accessToken,
                                                    std::shared_ptr<UploadUpdateListener> updateListener,
                                                    std::shared_ptr<UploadFinishListener> finishListener)
{
    std::lock_guard<std::mutex> guard(uploadPoolLock);
    if (!assetUploadPool || assetUploadPool->getNumJobs() == 0)
    {
        const int size = maxConcurrentUploads();
        if (!assetUploadPool || size != uploadPoolSize)
        {
            uploadPoolSize = size;
            assetUploadPool = makeSharedJoiningThreadPool(size);
        }
    }
    auto* job = new UploadSceneJob(assetUploadPool, sceneName, std::move(scene), animation, guids, accessToken,
                                   std::move(updateListener), std::move(finishListener));
    // The queue owns the job from here and deletes it when it has run.
    queue->addJob(job, true);
    return job;
}

int RenderCloudManager::isUploading()
{
    std::lock_guard<std::mutex> guard(uploadPoolLock);
    return queue->getNumJobs();
}

int RenderCloudManager::assetPoolSize()
{
    std::lock_guard<std::mutex> guard(uploadPoolLock);
    return assetUploadPool ? assetUploadPool->getNumThreads() : -1;
}

bool RenderCloudManager::newRenderTask(const std::string& sceneGuid)
{
    if (const std::shared_ptr<OAuthCredentials> credentials = currentCloudCredentials())
        credentials->accessToken();
    return openNewJobPage(sceneGuid, *currentBrowser());
}

bool RenderCloudManager::cancelUpload(juce::ThreadPoolJob* job)
{
    std::lock_guard<std::mutex> guard(uploadPoolLock);
    return queue->removeJob(job, true, stopTimeoutMilliseconds);
}

bool RenderCloudManager::cancelAllUploads()
{
    std::lock_guard<std::mutex> guard(uploadPoolLock);
    return queue->removeAllJobs(true, stopTimeoutMilliseconds);
}

LoginServerThread::LoginServerThread(std::shared_ptr<OAuthCredentials>* credentialsHolder,
                                     const std::string& clientKey, SystemBrowser& browser)
    : ThreadWithStatus("Cloud Login Server"), credentialsHolder(credentialsHolder), clientKey(clientKey),
      browser(browser)
{
}

LoginServerThread::~LoginServerThread()
{
    std::lock_guard<std::mutex> guard(serverLock);
    if (server)
        server->stop();
    server.reset();
}

void LoginServerThread::releaseServer()
{
    std::lock_guard<std::mutex> guard(serverLock);
    server.reset();
}

void LoginServerThread::cancel()
{
    cancelRequested = true;
    signalThreadShouldExit();
    cancelled.signal();
    std::lock_guard<std::mutex> guard(serverLock);
    if (server)
    {
        // A stop alone is lost when it comes before the server's start (which restarts its
        // event loop): refusing further connections first makes that start return at once.
        server->stopAccepting();
        server->stop();
    }
}

void LoginServerThread::run()
{
    setStatus("Logging into the Zizuza Render Cloud...", -1);
    while (!*credentialsHolder && !cancelRequested && !threadShouldExit())
    {
        uint16_t port = 0;
        if (!findFreePort(port, firstPort))
        {
            reportWarning("Could not find an available port for logging in");
            cancelled.wait(retryWaitMilliseconds);
            continue;
        }
        try
        {
            auto created = std::make_shared<RenderCloudLoginServer>(port, *credentialsHolder, clientKey);
            {
                std::lock_guard<std::mutex> guard(serverLock);
                // A cancel that came while the server was being built must still stop it.
                if (cancelRequested)
                    break;
                server = created;
            }
            if (!browser.open(juce::URL(utf8ToJuceString(created->loginUrl().c_str()))))
            {
                releaseServer();
                break;
            }
            created->start();
            break;
        }
        catch (const std::exception& error)
        {
            Log::error("Error while initializing login server (%s)", clippedPeerText(error.what()).c_str());
            releaseServer();
            cancelled.wait(retryWaitMilliseconds);
        }
    }
    clearStatus();
}
