#pragma once
// The per-device worker of the render target. It owns its device's context for its whole life:
// it binds the device when it starts, uploads every piece of render data, launches every kernel
// and unbinds the device when it ends, so no other thread ever touches the device. The render
// target talks to it only through a few hand-overs (a new data snapshot, a result request, the
// result lock) and by answering its questions (work, picks, HDR and info-pass requests). The
// device-specific operations are supplied by a derived class per device kind.

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/ApiRecords.h"
#include "render/RenderTargetData.h"
#include "render/EnvironmentState.h"
#include "render/ImagerParams.h"
#include "render/KernelCamera.h"
#include "render/KernelSettingsData.h"
#include "render/PickHit.h"
#include "render/PreviewDevice.h"
#include "render/PostProcSettingsData.h"
#include "render/RenderLayerSettings.h"
#include "image/RenderPassIdSet.h"
#include "render/RenderPassInterrupt.h"
#include "render/RenderPassSettingsData.h"
#include "image/RenderResult.h"
#include "render/RenderResultGroup.h"
#include "render/RenderWorkItem.h"
#include "render/SamplePassRun.h"

class PreviewRender;
class RenderDevice;
class RenderPassesInfoTask;
class RenderTarget;

// What the last applied snapshot says about the view: 24 bytes, region bounds inclusive.
struct RenderViewBlock
{
    std::uint32_t subsamplingMode = 0;
    std::uint32_t clayMode = 0;
    std::uint32_t regionMin[2] = {0, 0};
    std::uint32_t regionMax[2] = {0, 0};
};

static_assert(sizeof(RenderViewBlock) == 24, "the view block of a snapshot");

// Material previews (see PreviewDevice) interleave with the scene: each loop gives the preview
// job this thread works on a slice of about a second.
class RenderThread : public juce::Thread, public RenderPassInterrupt, public PreviewDevice
{
public:
    // Status codes of the device operations; the last one is the thread's render status.
    enum Status : std::int32_t
    {
        STATUS_OK = 0,
        STATUS_PREVIEW_FILM_FAILED = 1,
        STATUS_LAUNCH_FAILED = 4,
        STATUS_DATA_FAILED = 7,
    };

    // Does not start the thread: the device starts it once the derived object is complete.
    RenderThread(const juce::String& name, RenderDevice& device, RenderTarget& target);
    // The derived destructor must have stopped the thread: the loop calls its operations.
    ~RenderThread() override;
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    // Called by the render target (any thread, holding its mutex); never waits for the thread.
    // A snapshot waiting to be applied takes the newer parts of this one; a restarting snapshot
    // makes running sample passes and long launches stop.
    void setRenderData(const RenderTargetData& snapshot);
    void requestResults(std::uint32_t requestNumber, std::uint64_t changeLevel);
    // The images of the last answered result request; held while the blend thread reads them.
    RenderResultGroup& lockResults();
    void unlockResults();

    std::int32_t renderStatus() const { return status.load(); }
    // Whether this thread is working on a preview job.
    bool hasPreviewJob() const { return previewActive.load(); }
    std::uint64_t appliedChangeLevel() const { return appliedLevel.load(); }
    // The level up to which the device holds the geometry's nodes and references (the lower of
    // the two), for the render target to know when the host may let its arrays go.
    std::uint64_t uploadedHierarchyLevel() const { return uploadedHierarchy.load(); }
    RenderDevice& renderDevice() const { return deviceRef; }

    // Between long launches: serves a waiting pick; false on a pending restart or exit.
    bool shouldContinue() override;
    bool batchAbandoned() const override;

    void run() override;

protected:
    // The render priority for the launches of the next batch, read from the engine once a batch
    // and passed down with them.
    static std::uint32_t launchPriority();

    // Device operations, each answering a status code (see Status).
    virtual int pickObjects(std::uint32_t x, std::uint32_t y, std::vector<PickHit>& hits) = 0;
    virtual int pickWhitePoint(std::uint32_t x, std::uint32_t y, Zizuza::Vec3<float>& colour) = 0;
    // sampleRows: the pass's 100 sample-row words, or null when the kernel draws its own.
    virtual int renderSamples(const RenderWorkItem& item, const std::uint32_t* sampleRows, float& samplesAdded,
                              float value) = 0;
    // How many sample passes of the applied kernel the device renders in one launch; with more
    // than 1, renderSamplePasses renders them, each pass adding one sample.
    virtual std::uint32_t samplePassesPerLaunch() { return 1; }
    // The run's passes in one launch (see SamplePassRun); samplesAdded receives the passes
    // rendered. Only called when samplePassesPerLaunch answers more than 1.
    virtual int renderSamplePasses(const RenderWorkItem& item, const SamplePassRun& run, float& samplesAdded)
    {
        (void)item;
        (void)run;
        samplesAdded = 0.0f;
        return STATUS_LAUNCH_FAILED;
    }
    virtual int toneMap(RenderPassId pass, std::uint32_t tonemapType, std::uint32_t subsampling,
                        RenderResult& output) = 0;
    virtual int renderInfoPassImage(RenderPassesInfoTask& task) = 0;
    // Preview operations: a device kind without previews keeps these, so its previews end at
    // once with an empty image instead of waiting for a device that never renders them.
    int setPreview(const ResolutionSettingsData* resolution) override
    {
        return resolution == nullptr ? STATUS_OK : STATUS_PREVIEW_FILM_FAILED;
    }
    int setPreviewShaderData(const ShaderData* shaders) override
    {
        return shaders == nullptr ? STATUS_OK : STATUS_DATA_FAILED;
    }
    int activatePreviewContext() override { return STATUS_DATA_FAILED; }
    int activateSceneContext() override { return STATUS_OK; }
    int renderPreviewSamples(const KernelSettingsData&, std::uint32_t, std::uint32_t&) override
    {
        return STATUS_LAUNCH_FAILED;
    }
    int toneMapPreview(const ImagerSettingsData&, const KernelSettingsData&, RenderResult&, float) override
    {
        return STATUS_LAUNCH_FAILED;
    }

    // Binds the device and gives it the data every render needs; 0, or 7 with the device unbound.
    std::int32_t initializeDevice();
    // Uploads a preview's compiled shaders into the preview data context; null releases them.
    // A status code.
    int uploadPreviewShaderData(const ShaderData* shaders);
    // Takes the pending snapshot, if any, and uploads what is newer than what the device holds.
    // False when nothing was pending.
    bool applyRenderData();

    // The loop's steps.
    // One pass of the loop: apply, serve, render, answer, report, idle.
    void runOnce();
    // runOnce, with what it throws turned into this device's render failure.
    void runOnceGuarded();
    bool requestAnswered();
    std::uint32_t answeredRequestNumber();
    void servePickRequest();
    void serveHdrRequest();
    void serveInfoJob();
    // One slice of this thread's preview job, taking a pending one first; whether a job remains.
    bool servePreviewJob();
    bool renderWork();
    // How many hand-outs renderWork asks for at once: while nothing waits for the image, as many
    // as fill a run of passes of about renderRunSeconds, up to passes per launch.
    std::uint32_t workSteps(std::uint32_t passesPerLaunch);
    int renderRun(const std::uint32_t* sampleRows, std::uint32_t passes, double areaFraction, float& samplesAdded);
    void countSamples(float samples, double areaFraction);
    void answerResultRequest();
    void fillResultStatistics(RenderResult& result) const;

    // What the derived class reads of the applied data.
    KernelSettingsData& kernelData() { return kernel; }
    PostProcSettingsData& postProcData() { return postProc; }
    RenderLayerSettingsData& renderLayerData() { return renderLayer; }
    RenderPassWipeData& renderPassWipeData() { return wipeData; }
    RenderPassNoWipeData& renderPassNoWipeData() { return noWipeData; }
    KernelCamera& kernelCamera() { return camera; }
    EnvironmentState& environmentState() { return environment; }
    ImagerParams& imagerParams() { return imager; }
    const RenderViewBlock& view() const { return viewBlock; }
    const RenderPassIdSet& tonemapPasses() const { return tonemapPassSet; }
    std::uint32_t filmWidth() const { return filmSize[0]; }
    std::uint32_t filmHeight() const { return filmSize[1]; }
    bool noInstances() const { return noInstancesFlag; }
    const std::array<std::int32_t, 2>& emitterInfo() const { return emitterValues; }
    std::uint32_t subsamplingMode() const { return viewBlock.subsamplingMode; }
    std::uint32_t clayMode() const { return viewBlock.clayMode; }
    std::uint32_t asyncTonemapType() const { return asyncTonemap; }
    bool premultipliedAlpha() const { return premultiplied; }
    bool postProcessPending() const { return postProcessNeeded; }
    void setPostProcessPending(bool pending) { postProcessNeeded = pending; }
    float totalSamples() const { return samplesTotal; }
    float regionSamples() const { return samplesInRegion; }
    bool hasCompleteData() const { return completeData; }
    const RenderWorkItem& currentWorkItem() const { return workItem; }
    // The levels of every part the device holds; its data references stay empty.
    const RenderTargetData& appliedData() const { return applied; }
    RenderDevice& device() const { return deviceRef; }
    RenderTarget& target() const { return targetRef; }
    std::int32_t pendingState() const { return pending.load(); }

private:
    // Steps of applyRenderData, in their order; each false on a failed device operation.
    struct ApplyFlags;
    bool applyRenderPasses(RenderTargetData& snapshot, ApplyFlags& flags);
    bool applyGeometry(RenderTargetData& snapshot, ApplyFlags& flags);
    bool applyEmitters(RenderTargetData& snapshot);
    bool applyDisplacement(RenderTargetData& snapshot);
    bool applyKernel(RenderTargetData& snapshot, ApplyFlags& flags);
    bool applyResolutionAndFilm(RenderTargetData& snapshot, ApplyFlags& flags);
    bool applyShaders(RenderTargetData& snapshot);
    bool applyShaderProgram(const ShaderData& shaders);
    bool applyEnvironment(RenderTargetData& snapshot);
    bool applyCamera(RenderTargetData& snapshot, ApplyFlags& flags);
    bool applyImager(RenderTargetData& snapshot, ApplyFlags& flags);
    bool uploadResponseCurve();
    bool applyPostProcessing(RenderTargetData& snapshot, ApplyFlags& flags);
    void clearFilmForRestart(const ApplyFlags& flags);
    bool regionIsWholeFilm(const std::uint32_t regionMin[2], const std::uint32_t regionMax[2]) const;

    RenderDevice& deviceRef;
    RenderTarget& targetRef;

    KernelCamera camera;
    EnvironmentState environment;
    ImagerParams imager;

    // Read without locks by the render target and the engine.
    std::atomic<std::int32_t> status{STATUS_OK};
    std::atomic<std::uint64_t> appliedLevel{0};
    std::atomic<std::uint64_t> uploadedHierarchy{0};

    RenderTargetData applied;
    RenderViewBlock viewBlock;
    bool noInstancesFlag = false;
    // Whether the device holds height blocks and a block index, and the index it was not given
    // while it held no blocks (applyDisplacement).
    bool heightsOnDevice = false;
    bool indexOnDevice = false;
    VersionedRef<RefVector<std::uint32_t>> heldDisplacementIndex;
    std::array<std::int32_t, 2> emitterValues{{-1, 0}};
    KernelSettingsData kernel;
    PostProcSettingsData postProc;
    RenderLayerSettingsData renderLayer;
    std::uint32_t asyncTonemap = 0;
    RenderPassIdSet tonemapPassSet;
    RenderPassWipeData wipeData;
    RenderPassNoWipeData noWipeData;
    std::uint32_t filmSize[2] = {0, 0};
    bool premultiplied = false;
    bool completeData = false;
    RenderWorkItem workItem;
    float samplesInRegion = 0.0f;
    bool postProcessNeeded = false;
    // The imager's camera response curve (program-lifetime tables) until the device has it.
    const float* responseCurve[3] = {nullptr, nullptr, nullptr};
    std::uint64_t responseLength = 0;
    bool responseUploadPending = false;
    std::uint64_t clockStart = 0;
    float samplesAtClockStart = 0.0f;
    float samplesTotal = 0.0f;
    // What one hand-out took to render the last time; 0 when unknown (after every applied
    // snapshot, which may change it).
    double secondsPerStep = 0.0;

    // The snapshot hand-over: 0 nothing pending, 1 a new snapshot, 2 one that restarts.
    std::recursive_mutex dataMutex;
    std::atomic<std::int32_t> pending{0};
    std::unique_ptr<RenderTargetData> pendingData;

    std::recursive_mutex requestMutex;
    std::uint32_t answeredRequest = 0;
    std::uint32_t resultRequest = 0;
    std::uint64_t resultRequestLevel = 0;

    std::recursive_mutex resultMutex;
    RenderResultGroup resultList;
    RefPtr<RenderResult> hdrImage;

    std::unique_ptr<PreviewRender> previewRender;
    std::atomic<bool> previewActive{false};
};
