/*
 * Turns the current scene and settings into one level-stamped snapshot and hands it to the render
 * threads, then arranges for their results to be fetched. A commit passes only when the change
 * level has moved past the last commit that counts; it builds the snapshot, decides whether
 * sampling must restart, chooses the passes to show and starts a result cycle. Members such as the
 * rendered passes, the sample counts and the region flags carry state from one commit to the next,
 * so the order of the steps matters. While paused, a commit carries only the parts that apply
 * without re-rendering.
 */
#include "render/RenderTarget.h"

#include <algorithm>

#include "geometry/scene/SceneGraph.h"
#include "nodes/NodeTypes.h"
#include "render/CameraSettings.h"
#include "render/EnvironmentSettings.h"
#include "render/ImagerSettings.h"
#include "render/KernelSettings.h"
#include "render/RenderDataCompiler.h"
#include "render/PostProcSettings.h"
#include "render/RenderLayerSettings.h"
#include "render/RenderPassSettings.h"
#include "render/RenderPassesInfoScheduler.h"
#include "render/RenderThread.h"
#include "render/ResolutionSettings.h"
#include "render/RenderWindow.h"
#include "render/ShuffledSobolSequence.h"
#include "shaders/ShaderSystem.h"


namespace renderTargetCommitDetail
{
// Stores a settings record and its change level in the snapshot slot for that part, and returns
// the level so that the caller can test it for a restart. The slot holds the record through its
// RefCounter base, which is why readers get the concrete type back with as<>().
template <typename Settings>
std::uint64_t takeSetting(Settings& settings, RenderTargetData& snapshot, SettingsPart part)
{
    RefPtr<typename Settings::Record> record;
    std::uint64_t level = 0;
    settings.get(record, level);
    VersionedRef<RefCounter>& slot = snapshot.setting(part);
    slot.ref = RefPtr<RefCounter>(record.get());
    slot.level = level;
    return level;
}

RenderTarget::Bounds boundsOf(const Aabb& box)
{
    return {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
}
} // namespace renderTargetCommitDetail

using namespace renderTargetCommitDetail;

// Restart work has to come before the choice of passes, and that choice before the hand-out,
// because each step reads members or snapshot fields the one before has set.
void RenderTarget::commitRenderData()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // While paused, any commit counts as the last one; otherwise only a complete one does. With a
    // complete commit at 5 and a paused one at 8, resuming at level 8 still passes, since 8 > 5,
    // and the changes from 6 to 8 get their full snapshot.
    const std::uint64_t lastLevel = paused ? committedChangeLevel.load() : completeChangeLevel;
    // A scene the compile could not hold is never rendered: without the mesh it left out, the
    // images would pass for the scene.
    if (compilePending || compileFailed || renderTargetNodes.resolved == nullptr || awaitingResults ||
        renderThreads.empty() || changeLevel <= lastLevel)
        return;
    stopTimer();
    RenderTargetData& snapshot = keptData;
    // The complete level is passed even while paused: 0 tells the build that no full snapshot has
    // been committed yet.
    buildRenderData(completeChangeLevel, snapshot);
    // A paused snapshot carries no geometry: the bounds of the scene being shown stay.
    if (!snapshot.partial)
        bounds = boundsOf(snapshot.geometry.bounds);
    if (snapshot.restart)
    {
        handOverStatistics();
        fillStatisticsFromSnapshot(snapshot);
    }
    // At least one sample before the first image: with none, nothing would ever ask for results.
    if (const auto* imager = snapshot.setting(SettingsPart::Imager).as<ImagerSettingsData>())
        minDisplaySamples = std::uint32_t(std::max(imager->minDisplaySamples, 1));
    subsamplingInUse = snapshot.options.subsampling;
    if (!paused)
    {
        // A paused commit leaves the request standing, so the first commit after the pause still
        // restarts.
        restartRequested = false;
        if (snapshot.restart)
        {
            // The build took the imager record before this renewal, so the slot is filled again
            // afterwards; otherwise the threads would get the earlier state.
            imagerSettings->renewRandomValue(changeLevel);
            takeSetting(*imagerSettings, snapshot, SettingsPart::Imager);
        }
    }
    // Must precede chooseTonemapPasses, which compares against the rendered passes set here.
    if (snapshot.restart)
        resetSampling(snapshot);
    if (!paused)
        updateRenderWindow(snapshot);
    chooseTonemapPasses(snapshot);
    setUpInfoPasses(snapshot);
    updateDeviceStatistics();
    // The passes are final only now: chooseTonemapPasses may have added the beauty pass to the
    // snapshot.
    handOutSnapshot(snapshot);
    // Set before the result cycle starts, because requestResults sends this level to the threads.
    committedChangeLevel = snapshot.changeLevel;
    if (!snapshot.partial)
        completeChangeLevel = snapshot.changeLevel;
    startResultCycle(snapshot.restart);
    // Cleared last: both the restart decision and the polling interval read it.
    regionChanged = false;
}

// Fills the snapshot from scratch. Clearing it first matters because the same record is reused for
// every commit, and a partial build leaves the restarting parts empty and the restart flag false.
void RenderTarget::buildRenderData(std::uint64_t lastLevel, RenderTargetData& snapshot)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    snapshot.reset();
    // With no complete commit behind it, even a paused build is full, as the threads would have
    // nothing for a partial one to update.
    if (paused && lastLevel != 0)
        snapshot.partial = true;
    else
        fillRestartingParts(lastLevel, snapshot);
    // These three records are taken in both kinds of build, and their levels take no part in the
    // restart decision.
    takeSetting(*renderPassSettings->noWipe, snapshot, SettingsPart::RenderPassNoWipe);
    takeSetting(*imagerSettings, snapshot, SettingsPart::Imager);
    takeSetting(*postProcSettings, snapshot, SettingsPart::PostProc);
    snapshot.asyncTonemapType = std::int32_t(asyncTonemapTypeValue);
    snapshot.asyncTonemapPasses = asyncTonemapPassSet;
    snapshot.changeLevel = changeLevel;
}

// Fills the parts that a partial snapshot leaves out and decides whether their changes force the
// image to start again.
void RenderTarget::fillRestartingParts(std::uint64_t lastLevel, RenderTargetData& snapshot)
{
    // The calls in the braces run in order and fill the slots as they go; the resolution slot must
    // be filled before filmSize reads it below.
    const std::uint64_t settingsLevels[] = {
        takeSetting(*cameraSettings, snapshot, SettingsPart::Camera),
        takeSetting(*environmentSettings, snapshot, SettingsPart::Environment),
        takeSetting(*kernelSettings, snapshot, SettingsPart::Kernel),
        takeSetting(*resolutionSettings, snapshot, SettingsPart::Resolution),
        takeSetting(*renderPassSettings->wipe, snapshot, SettingsPart::RenderPassWipe),
        takeSetting(*renderLayerSettings, snapshot, SettingsPart::RenderLayer),
    };
    snapshot.options.clayMode = std::int32_t(clayMode);
    const Zizuza::Vec2<std::uint32_t> size = filmSize(snapshot);
    clampedRegion(size, snapshot.options.regionStart, snapshot.options.regionEnd);
    scene->shaderSystem().getShaderData(snapshot.shaderData);
    if (compiler)
        compiler->fillRenderData(snapshot);

    // A region change alone restarts only if the margin is not allowed, which resetSampling sets
    // when sampling began with an active region.
    bool restarts = restartRequested || clayModeChangeLevel > lastLevel ||
                    scene->shaderSystem().changeLevel() > lastLevel || scene->geometryLevel() > lastLevel ||
                    scene->emitterLevel() > lastLevel || scene->displacementLevel() > lastLevel ||
                    (regionChanged && !regionMarginAllowed);
    for (std::uint64_t level : settingsLevels)
        restarts = restarts || level > lastLevel;
    snapshot.restart = restarts;
    // Subsampling applies only to a restart of the whole film; otherwise the factor is 1. A
    // setting of 0 is raised to 1 as well.
    snapshot.options.subsampling = restarts && !regionActive ? std::int32_t(std::max(subsampling, 1u)) : 1;
}

// Prefers the resolution record in the snapshot and falls back to the live settings, since a
// partial snapshot has none. Negative sides become 0, and a missing record gives 0 by 0.
Zizuza::Vec2<std::uint32_t> RenderTarget::filmSize(const RenderTargetData& snapshot) const
{
    // Holds a reference to the fallback record while the raw pointer is in use.
    RefPtr<ResolutionSettingsData> current;
    const ResolutionSettingsData* resolution = snapshot.setting(SettingsPart::Resolution).as<ResolutionSettingsData>();
    if (resolution == nullptr)
    {
        std::uint64_t level = 0;
        resolutionSettings->get(current, level);
        resolution = current.get();
    }
    if (resolution == nullptr)
        return {0, 0};
    return {std::uint32_t(std::max(resolution->width, 0)), std::uint32_t(std::max(resolution->height, 0))};
}

void RenderTarget::clampedRegion(Zizuza::Vec2<std::uint32_t> size, std::uint32_t minimum[2],
                                 std::uint32_t maximum[2]) const
{
    const RenderWindow window = renderWindowFor(size, regionActive, regionMin, regionMax, false);
    std::copy(window.item.regionMin, window.item.regionMin + 2, minimum);
    std::copy(window.item.regionMax, window.item.regionMax + 2, maximum);
}

// Splits the chosen passes into those the threads already render, which need blending, and info
// passes. With 3 and 12 chosen, 3 rendered and 12 an info pass, blending is on and the info set is
// {12}.
void RenderTarget::chooseTonemapPasses(RenderTargetData& snapshot)
{
    blendNeeded = !RenderPassIdSet::intersection(snapshot.asyncTonemapPasses, renderedPasses).empty();
    const auto* noWipe = snapshot.setting(SettingsPart::RenderPassNoWipe).as<RenderPassNoWipeData>();
    infoPasses = noWipe != nullptr ? RenderPassIdSet::intersection(snapshot.asyncTonemapPasses, noWipe->infoPasses)
                                   : RenderPassIdSet();
    // Something is always shown: the beauty pass when the chosen passes offer nothing.
    if (!blendNeeded && infoPasses.empty())
    {
        blendNeeded = true;
        snapshot.asyncTonemapPasses.insert(RENDER_PASS_BEAUTY);
    }
}

void RenderTarget::setUpInfoPasses(const RenderTargetData& snapshot)
{
    const auto* noWipe = snapshot.setting(SettingsPart::RenderPassNoWipe).as<RenderPassNoWipeData>();
    if (noWipe == nullptr)
        return;
    const Zizuza::Vec2<std::uint32_t> size = filmSize(snapshot);
    // On a commit this lock is taken with the target's mutex already held; code that needs both
    // must keep that order or risk a deadlock.
    std::lock_guard<std::recursive_mutex> requestLock(requestMutex);
    infoScheduler->setup(snapshot.changeLevel, snapshot.restart, infoPasses, *noWipe, {size.x, size.y});
}

// Setting awaitingResults makes further commits return early until it is cleared.
void RenderTarget::startResultCycle(bool restarts)
{
    if (renderTargetNodes.resolved == nullptr)
        return;
    // Without a restart the samples gathered so far still count, so results are asked for at once.
    if (!restarts)
    {
        waitMinDisplay = false;
        awaitingResults = true;
        requestResults();
        if (!infoPasses.empty())
        {
            infoRequest = true;
            wakeBlendThread();
        }
    }
    else
    {
        // After a restart no request goes out here. The wait for the minimum sample count applies
        // only if there are passes to blend.
        waitMinDisplay = blendNeeded;
        awaitingResults = true;
    }
    if (!paused)
        startPolling(restarts || regionChanged);
}

// Sends one request number and the committed level to all threads. When nothing needs blending, no
// number is used up.
void RenderTarget::requestResults()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!blendNeeded)
        return;
    ++resultRequest;
    for (RenderThreadEntry& entry : renderThreads)
        entry.thread->requestResults(resultRequest, committedChangeLevel.load());
}

// Restarts sampling at full resolution without a new commit. The snapshot carries only flags,
// passes and options; its settings, shader and geometry levels stay 0, so merging it replaces none
// of those parts.
void RenderTarget::leaveSubsampling()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    RenderTargetData snapshot;
    // The level of the last commit is enough, because assignFrom accepts options at an equal
    // level.
    snapshot.changeLevel = committedChangeLevel.load();
    snapshot.restart = true;
    snapshot.asyncTonemapType = std::int32_t(asyncTonemapTypeValue);
    snapshot.asyncTonemapPasses = renderedPasses;
    snapshot.options.subsampling = 1;
    snapshot.options.clayMode = std::int32_t(clayMode);
    for (int axis = 0; axis < 2; ++axis)
    {
        snapshot.options.regionStart[axis] = workItem.regionMin[axis];
        snapshot.options.regionEnd[axis] = workItem.regionMax[axis];
    }
    subsamplingInUse = 1;
    resetSampleCounts();
    windowSequence->reset(true);
    handOutSnapshot(snapshot);
}

// Expects a full snapshot: in a partial one the geometry, shader and kernel parts are empty and
// would be counted as 0.
void RenderTarget::fillStatisticsFromSnapshot(const RenderTargetData& snapshot)
{
    const Zizuza::Vec2<std::uint32_t> size = filmSize(snapshot);
    statistics.width = size.x;
    statistics.height = size.y;
    statistics.triangles = snapshot.geometry.triangleCount;
    statistics.displacementTriangles = snapshot.geometry.displacedTriangleCount;
    statistics.hairSegments = snapshot.geometry.hairSegmentCount;
    statistics.meshes = snapshot.geometry.instanceCount;
    const auto countOf = [](const auto& array) { return array.ref ? std::uint32_t(array.ref->size()) : 0u; };
    statistics.shaderCounts[0] = countOf(snapshot.shaderData.shaderNodes);
    statistics.shaderCounts[1] = countOf(snapshot.shaderData.images);
    const auto* kernel = snapshot.setting(SettingsPart::Kernel).as<KernelSettingsData>();
    statistics.kernelType = kernel != nullptr ? std::uint32_t(kernel->nodeType) : 0;
    statistics.maxSamples = std::uint32_t(std::max(maxSamples, 0.0f));
}

void RenderTarget::resetSampling(const RenderTargetData& snapshot)
{
    // Sampling that starts on the whole film lets a later region change go on without a restart.
    regionMarginAllowed = !regionActive;
    const auto* kernel = snapshot.setting(SettingsPart::Kernel).as<KernelSettingsData>();
    // Has to be set before resetSampleCounts, which passes it to the full image sequence.
    fullImageMasked = kernel == nullptr || kernel->staticNoise == 0;
    resetSampleCounts();
    if (const auto* wipe = snapshot.setting(SettingsPart::RenderPassWipe).as<RenderPassWipeData>())
        renderedPasses = wipe->passes;
    restartedChangeLevel = snapshot.changeLevel;
}

void RenderTarget::resetSampleCounts()
{
    renderTimeAccumulated = 0;
    renderClockRunning = false;
    totalSamplesGiven = 0.0f;
    totalSamplesDone = 0.0f;
    for (RenderThreadEntry& entry : renderThreads)
        entry.samplesGiven = entry.samplesDone = 0.0f;
    fullImageSequence->reset(fullImageMasked);
}

void RenderTarget::handOutSnapshot(const RenderTargetData& snapshot)
{
    for (RenderThreadEntry& entry : renderThreads)
    {
        // A paused snapshot only updates data a thread already renders.
        if (snapshot.partial && entry.thread->appliedChangeLevel() == 0)
            continue;
        entry.thread->setRenderData(snapshot);
    }
}

// A fresh start sets the interval back to 50 ms; otherwise polling resumes at the interval it had
// reached.
void RenderTarget::startPolling(bool fromStart)
{
    if (fromStart)
        pollIntervalMs = 50;
    if (!pollTimerClosed)
        startTimer(pollIntervalMs.load());
}
