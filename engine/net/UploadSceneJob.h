#pragma once
// One upload of a scene to the render cloud, run on the render-cloud manager's queue: it has
// the scene cut into assets, uploads each asset as its own job on the asset pool (several
// files travel at once), waits for them, creates the scene and reports progress and outcome
// to the manager's listeners. A stopped job makes no finish report.

#include "base/ThreadWithStatus.h"
#include "net/RenderCloudClient.h"
#include "net/RenderCloudManager.h"
#include "project/SceneAsset.h"

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

class RootNodeGraph;

class UploadSceneJob : public juce::ThreadPoolJob, public CancelableTask, public RenderCloudClient::UpdateListener
{
public:
    static constexpr int waitSliceMilliseconds = 2000;

    class UploadAssetJob : public juce::ThreadPoolJob, public RenderCloudClient::UpdateListener
    {
    public:
        UploadAssetJob(Asset& asset, UploadSceneJob& sceneJob, const std::string& accessToken);
        JobStatus runJob() override;
        void cancel() { signalJobShouldExit(); }
        bool progress(Asset& asset, uint64_t bytes, uint64_t delta) override;
        bool stopRequested() override;
        bool succeeded() const { return result.load(); }

    private:
        Asset* asset;
        UploadSceneJob* sceneJob;
        const std::string* accessToken;
        std::atomic<bool> result {false};
    };

    UploadSceneJob(std::shared_ptr<juce::ThreadPool> assetPool, const std::string& name,
                   std::shared_ptr<RootNodeGraph> graph, const AnimationInfo& animation, const SceneGuids& guids,
                   const std::string& accessToken,
                   std::shared_ptr<RenderCloudManager::UploadUpdateListener> progressListener,
                   std::shared_ptr<RenderCloudManager::UploadFinishListener> finishListener);
    ~UploadSceneJob() override;

    JobStatus runJob() override;
    void cancel() override { signalJobShouldExit(); }
    bool isCancelable() override { return true; }
    // True when the job no longer runs after at most the time given.
    bool cancelAndWait(int milliseconds) override;
    bool progress(Asset& asset, uint64_t bytes, uint64_t delta) override;
    bool stopRequested() override { return shouldExit(); }
    float percentDone() const;

    // What the progress label shows for an asset.
    static std::string progressLabel(const std::string& assetName);

private:
    bool prepareAssets(std::vector<std::shared_ptr<Asset>>& assets, std::shared_ptr<SceneAsset>& scene);
    bool uploadAssets(const std::vector<std::shared_ptr<Asset>>& assets);
    void reportFinish(bool ok, const SceneAsset* scene);
    void raiseEndSignal();

    std::shared_ptr<juce::ThreadPool> assetPool;
    std::string name;
    std::shared_ptr<RootNodeGraph> graph;
    AnimationInfo animation;
    SceneGuids guids;
    std::string accessToken;
    std::shared_ptr<RenderCloudManager::UploadUpdateListener> progressListener;
    std::shared_ptr<RenderCloudManager::UploadFinishListener> finishListener;
    uint64_t uploadedBytes = 0;
    uint64_t totalBytes = 0;
    mutable std::mutex progressLock;
    std::condition_variable endCondition;
    std::mutex endLock;
    bool ended = false;
};
