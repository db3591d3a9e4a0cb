#include "net/UploadSceneJob.h"

#include "base/Log.h"
#include "base/Utf8Text.h"
#include "nodes/RootNodeGraph.h"
#include "project/SceneAssets.h"

#include <algorithm>

namespace uploadSceneJobDetail
{
constexpr const char* sceneLabel = "project file";

template <typename Job>
void removeUntilDone(juce::ThreadPool& pool, Job* job)
{
    while (!pool.removeJob(job, true, UploadSceneJob::waitSliceMilliseconds))
    {
    }
}
} // namespace uploadSceneJobDetail

UploadSceneJob::UploadAssetJob::UploadAssetJob(Asset& asset, UploadSceneJob& sceneJob, const std::string& accessToken)
    : juce::ThreadPoolJob("UploadAssetJob[" + utf8ToJuceString(asset.name().c_str()) + "]"), asset(&asset),
      sceneJob(&sceneJob), accessToken(&accessToken)
{
}

juce::ThreadPoolJob::JobStatus UploadSceneJob::UploadAssetJob::runJob()
{
    result = !shouldExit() && uploadAsset(*accessToken, *asset, this);
    asset->releaseStreams();
    return jobHasFinished;
}

bool UploadSceneJob::UploadAssetJob::progress(Asset& progressed, uint64_t bytes, uint64_t delta)
{
    return shouldExit() || sceneJob->progress(progressed, bytes, delta);
}

bool UploadSceneJob::UploadAssetJob::stopRequested()
{
    return shouldExit() || sceneJob->stopRequested();
}

UploadSceneJob::UploadSceneJob(std::shared_ptr<juce::ThreadPool> assetPool, const std::string& name,
                               std::shared_ptr<RootNodeGraph> graph, const AnimationInfo& animation,
                               const SceneGuids& guids, const std::string& accessToken,
                               std::shared_ptr<RenderCloudManager::UploadUpdateListener> progressListener,
                               std::shared_ptr<RenderCloudManager::UploadFinishListener> finishListener)
    : juce::ThreadPoolJob("UploadSceneJob[" + utf8ToJuceString(name.c_str()) + "]"),
      assetPool(std::move(assetPool)), name(name), graph(std::move(graph)), animation(animation), guids(guids),
      accessToken(accessToken), progressListener(std::move(progressListener)),
      finishListener(std::move(finishListener))
{
}

UploadSceneJob::~UploadSceneJob() = default;

juce::ThreadPoolJob::JobStatus UploadSceneJob::runJob()
{
    if (shouldExit())
    {
        raiseEndSignal();
        return jobHasFinished;
    }
    {
        std::lock_guard<std::mutex> guard(progressLock);
        uploadedBytes = 0;
    }
    std::vector<std::shared_ptr<Asset>> assets;
    std::shared_ptr<SceneAsset> scene;
    if (prepareAssets(assets, scene))
    {
        bool ok = uploadAssets(assets);
        if (ok && !shouldExit())
            ok = uploadScene(accessToken, *scene, this);
        if (!shouldExit())
            reportFinish(ok, ok ? scene.get() : nullptr);
    }
    raiseEndSignal();
    return jobHasFinished;
}

bool UploadSceneJob::prepareAssets(std::vector<std::shared_ptr<Asset>>& assets, std::shared_ptr<SceneAsset>& scene)
{
    SceneAssetRequest request;
    request.name = name.c_str();
    request.rootGraph = graph.get();
    request.animation = &animation;
    request.guids = &guids;
    collectSceneAssets(request, assets, scene);
    uint64_t total = 0;
    for (const std::shared_ptr<Asset>& asset : assets)
        total += asset->sourceSize();
    {
        std::lock_guard<std::mutex> guard(progressLock);
        totalBytes = total;
    }
    if (!scene || scene->renderTargets().empty())
    {
        reportError("No render targets in scene");
        return false;
    }
    return true;
}

bool UploadSceneJob::uploadAssets(const std::vector<std::shared_ptr<Asset>>& assets)
{
    std::vector<std::shared_ptr<UploadAssetJob>> jobs;
    for (const std::shared_ptr<Asset>& asset : assets)
    {
        jobs.push_back(std::make_shared<UploadAssetJob>(*asset, *this, accessToken));
        assetPool->addJob(jobs.back().get(), false);
    }
    bool ok = true;
    for (const std::shared_ptr<UploadAssetJob>& job : jobs)
    {
        while (!shouldExit() && !assetPool->waitForJobToFinish(job.get(), waitSliceMilliseconds))
        {
        }
        if (shouldExit())
            break;
        ok = ok && job->succeeded();
        if (!ok)
            break;
    }
    if (shouldExit() || !ok)
        for (const std::shared_ptr<UploadAssetJob>& job : jobs)
            uploadSceneJobDetail::removeUntilDone(*assetPool, job.get());
    return ok && !shouldExit();
}

void UploadSceneJob::reportFinish(bool ok, const SceneAsset* scene)
{
    if (!finishListener)
        return;
    if (ok && scene != nullptr)
        finishListener->onFinished(true, scene->guid().c_str(), scene->parentGuid().c_str(), scene->rootGuid().c_str(),
                                   scene->fileName().c_str());
    else
        finishListener->onFinished(false, nullptr, nullptr, nullptr, nullptr);
}

void UploadSceneJob::raiseEndSignal()
{
    std::lock_guard<std::mutex> guard(endLock);
    ended = true;
    endCondition.notify_all();
}

bool UploadSceneJob::cancelAndWait(int milliseconds)
{
    signalJobShouldExit();
    if (isRunning())
    {
        std::unique_lock<std::mutex> guard(endLock);
        endCondition.wait_for(guard, std::chrono::milliseconds(std::max(0, milliseconds)), [this] { return ended; });
    }
    return !isRunning();
}

bool UploadSceneJob::progress(Asset& asset, uint64_t, uint64_t delta)
{
    {
        std::lock_guard<std::mutex> guard(progressLock);
        // Compressed bytes count as the source bytes they stand for, so the count ends at the total.
        const double counted = double(delta) * double(asset.compressionRatio()) + double(uploadedBytes);
        uploadedBytes = counted > 0.0 ? uint64_t(counted) : 0;
    }
    if (progressListener)
    {
        const std::string label = progressLabel(asset.name());
        if (!progressListener->onUpdate(label.c_str(), percentDone()))
            return true;
    }
    return shouldExit();
}

float UploadSceneJob::percentDone() const
{
    std::lock_guard<std::mutex> guard(progressLock);
    if (totalBytes == 0)
        return 100.0f;
    // The scene text is counted at the length the collector wrote; its content-addressed form
    // may be longer, so the count can pass the total.
    return float(std::min(100.0, double(uploadedBytes) * 100.0 / double(totalBytes)));
}

std::string UploadSceneJob::progressLabel(const std::string& assetName)
{
    if (assetName.empty())
        return uploadSceneJobDetail::sceneLabel;
    const size_t separator = assetName.find_last_of("/\\");
    if (separator == std::string::npos || separator + 1 == assetName.size())
        return assetName;
    return assetName.substr(separator + 1);
}
