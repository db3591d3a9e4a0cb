#pragma once
// The engine's single entry to the render cloud: the browser login (the login server runs in
// the calling thread), the process-wide credentials, the logged-in user, scene uploads as
// queued jobs with progress and finish callbacks, and the render cloud's new-job page. The
// application creates one at start and deletes it at stop; deleting it ends pending and
// running uploads without finish reports.

#include "base/ThreadStop.h"
#include "base/ThreadWithStatus.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace juce { class ThreadPool; class ThreadPoolJob; }
class Node;
class NodeGraph;
class OAuthCredentials;
class Project;
class RenderCloudLoginServer;
class RootNodeGraph;
class SystemBrowser;
struct AnimationInfo;

class RenderCloudManager
{
public:
    class UploadUpdateListener
    {
    public:
        // False asks the upload to stop.
        virtual bool onUpdate(const char* label, float percent) = 0;
        virtual ~UploadUpdateListener() = default;
    };

    class UploadFinishListener
    {
    public:
        // The texts are null after a failed upload and valid only during the call.
        virtual void onFinished(bool success, const char* guid, const char* parentGuid, const char* rootGuid,
                                const char* fileName) = 0;
        virtual ~UploadFinishListener() = default;
    };

    // The client's callbacks with their user data bound. Either may be empty.
    using UpdateCallback = std::function<bool(const char* text, float progress)>;
    // Root GUID before parent GUID.
    using FinishCallback = std::function<void(bool success, const char* guid, const char* rootGuid,
                                              const char* parentGuid, const char* fileName)>;
    using PreferencesSource = std::function<Node*()>;

    static constexpr int stopTimeoutMilliseconds = 5000;
    static constexpr int defaultConcurrentUploads = 2;

    // Without a browser the user's default browser opens pages; without a preferences source
    // the application's local preferences are read.
    explicit RenderCloudManager(std::shared_ptr<SystemBrowser> browser = nullptr,
                                PreferencesSource localPreferences = nullptr);
    ~RenderCloudManager();
    RenderCloudManager(const RenderCloudManager&) = delete;
    RenderCloudManager& operator=(const RenderCloudManager&) = delete;

    // The application's manager while it runs: it registers the one it made at start and
    // removes it at stop. Not owned; null otherwise.
    static RenderCloudManager* instance();
    static void setInstance(RenderCloudManager* manager);

    // Blocks the calling thread for the whole login; true with the credentials when somebody
    // is or becomes logged in.
    bool login(std::shared_ptr<OAuthCredentials>* credentials);
    void cancelLogin();
    // The text stays valid until the next user, login or logout.
    bool user(const char*& name);
    bool logout();
    // Null when nothing was queued (the reason is in the log).
    juce::ThreadPoolJob* uploadCurrentProject(const std::string& sceneName, RootNodeGraph& root,
                                              NodeGraph* settingsGraph, const std::string& parentGuidOverride,
                                              const std::string& rootGuidOverride, UpdateCallback update,
                                              FinishCallback finish);
    // The project's scene under the project's name, its versions kept in its settings graph.
    juce::ThreadPoolJob* uploadProject(Project& project, const std::string& parentGuidOverride,
                                       const std::string& rootGuidOverride, UpdateCallback update,
                                       FinishCallback finish);
    // Scene jobs waiting or running.
    int isUploading();
    bool newRenderTask(const std::string& sceneGuid);
    bool cancelUpload(juce::ThreadPoolJob* job);
    bool cancelAllUploads();
    int maxConcurrentUploads();

    // The thread count of the current asset pool; -1 before the first upload.
    int assetPoolSize();
    void setBrowser(std::shared_ptr<SystemBrowser> browser);

private:
    juce::ThreadPoolJob* uploadPool(const std::string& sceneName, std::shared_ptr<RootNodeGraph> scene,
                                    const AnimationInfo& animation, const std::array<std::string, 3>& guids,
                                    const std::string& accessToken,
                                    std::shared_ptr<UploadUpdateListener> updateListener,
                                    std::shared_ptr<UploadFinishListener> finishListener);
    std::shared_ptr<SystemBrowser> currentBrowser();

    JoiningThreadPool queue;
    std::shared_ptr<juce::ThreadPool> assetUploadPool;
    std::shared_ptr<SystemBrowser> browser;
    std::mutex browserLock;
    PreferencesSource localPreferences;
    std::mutex userLock;
    std::shared_ptr<OAuthCredentials> userCredentials; // keeps the last handed-out user text alive
};

// Runs the browser login in the thread that calls run() (through runInCurrentThread).
class LoginServerThread : public ThreadWithStatus
{
public:
    static constexpr int retryWaitMilliseconds = 5000;
    static constexpr uint16_t firstPort = 10000;

    LoginServerThread(std::shared_ptr<OAuthCredentials>* credentialsHolder, const std::string& clientKey,
                      SystemBrowser& browser);
    ~LoginServerThread() override;

    void run() override;
    // Stops a running server and ends a retry wait at once; later attempts are not made.
    void cancel() override;

private:
    void releaseServer();

    std::shared_ptr<OAuthCredentials>* credentialsHolder;
    std::string clientKey;
    SystemBrowser& browser;
    std::mutex serverLock;
    std::shared_ptr<RenderCloudLoginServer> server;
    juce::WaitableEvent cancelled {true};
    std::atomic<bool> cancelRequested {false};
};

// The process-wide credentials; empty while nobody is logged in.
std::shared_ptr<OAuthCredentials> currentCloudCredentials();
void setCloudCredentials(std::shared_ptr<OAuthCredentials> credentials);
