#pragma once
// The render target: renders one render target node on every active device. It follows the node
// and its settings nodes through the change manager, numbers every accepted change with a change
// level, has the geometry compiled, hands data snapshots and work to one render thread per
// device, blends their results on its own thread ("BlendThread") and tells its consumers. A poll
// timer on the message thread asks the render threads for results at growing intervals.
//
// Lock order, outermost first: the change manager's lock (a flush, setRenderTargetNode and a pick
// take it before their own, since they read the node graph; the engine's stop holds it while it
// deletes the target), pick mutex, target mutex, then the compiler's mutex, a settings object's
// mutex or the request mutex. The consumer mutex is taken alone or inside the target
// mutex (destruction only). Render threads call in holding none of their own mutexes.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "base/ApiRecords.h"
#include "base/HeartbeatSubSystem.h"
#include "geometry/scene/SceneGraphOwner.h"
#include "image/RenderPassCatalogue.h"
#include "image/RenderPassIdSet.h"
#include "nodes/ChangeEvent.h"
#include "nodes/RefCounter.h"
#include "render/PickHit.h"
#include "render/RenderDevice.h"
#include "render/RenderPassStats.h"
#include "render/RenderResultGroup.h"
#include "render/RenderStatisticsRecord.h"
#include "render/RenderTargetData.h"
#include "render/RenderWorkItem.h"

class CameraSettings;
class EnvironmentSettings;
class ImagerSettings;
class KernelSettings;
class Node;
class NodePin;
class PostProcSettings;
class RenderDataCompiler;
class RenderEngine;
class RenderLayerSettings;
class RenderPassesInfoScheduler;
class RenderPassesInfoTask;
class RenderResult;
class RenderThread;
class RenderingConsumer;
class ResolutionSettings;
class SceneGraph;
class ShuffledSobolSequence;
struct RenderPassSettings;

class RenderTarget : public juce::Thread,
                     public juce::Timer,
                     public NodeItemObserver,
                     public UpdateObserver,
                     public HeartbeatSubSystem,
                     public SceneGraphOwner
{
public:
    using RenderThread = ::RenderThread;
    // Minimum x, y, z, then maximum x, y, z.
    using Bounds = std::array<float, 6>;
    // Called on the compiler thread after an asynchronous compile was committed.
    using AsyncUpdateCallback = void (*)(std::uint64_t changeLevel, void* userData);

    // What a pick hands to its caller: the nodes behind the hit (either may be null) and the hit.
    struct PickIntersection
    {
        Node* materialNode = nullptr;
        Node* geometryNode = nullptr;
        // The input whose material (or object layer) was hit, or null.
        NodePin* materialPin = nullptr;
        float distance = 0.0f;
        Zizuza::Vec3<float> position{0, 0, 0};
        Zizuza::Vec3<float> geometricNormal{0, 0, 0};
        Zizuza::Vec3<float> shadingNormal{0, 0, 0};
    };

    // The figures of one render, handed to the application's statistics when it ends.
    using RenderStatisticsRecord = ::RenderStatisticsRecord;

    // One registered render thread and its sample accounting.
    struct RenderThreadEntry
    {
        RenderThread* thread = nullptr; // not owned
        float samplesGiven = 0.0f;      // handed out with the last work request, not yet reported
        float samplesDone = 0.0f;       // the thread's own total, as last reported
        std::int32_t answeredRequest = 0;
    };

    // Created by the render engine only; starts the blend thread.
    explicit RenderTarget(RenderEngine& engine);
    // Stops the poll timer and the blend thread before taking the target mutex.
    ~RenderTarget() override;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    std::recursive_mutex& targetMutex() { return mutex; }
    RenderEngine* renderEngine() const { return engine.load(); }

    // --- The render target node, flush, restart and pause -------------------------------------

    // Every argument may be null; a node of the wrong output type changes nothing.
    void setRenderTargetNode(Node* renderTargetNode, Node* meshNode = nullptr, Node* cameraNode = nullptr,
                             Node* previewNode = nullptr);
    // The resolved nodes: each the node the render reads, found through linker nodes.
    Node* renderTargetNode() const;
    Node* cameraNode() const;
    Node* resolutionNode() const;
    Node* environmentNode() const;
    Node* imagerNode() const;
    Node* postProcessingNode() const;
    Node* kernelNode() const;
    Node* renderPassesNode() const;
    Node* renderLayerNode() const;
    // Null when there is none or when it is the application's material-ball mesh.
    Node* meshNode() const;
    Node* previewNode() const;

    void restart();
    void pause();
    void continueRendering();
    bool isPaused() const { return paused.load(); }

    std::uint64_t currentChangeLevel() const;
    std::uint64_t renderRestartedChangeLevel() const;
    std::uint64_t committedLevel() const { return committedChangeLevel.load(); }
    std::uint64_t completeLevel() const;

    // An empty scene has no bounds: the box stays inverted (minimum above maximum).
    Bounds sceneBounds() const;
    // Commits copy the compiled scene's bounds here; tests without a compile set them directly.
    void setSceneBounds(const Bounds& bounds);

    float shutterTime() const;
    std::uint32_t shutterAlignment() const;
    std::uint32_t subsamplingValue() const;
    std::uint32_t clayModeValue() const;
    // Start and end around the current time: alignment 2 centres the shutter, 1 ends it now,
    // anything else opens it now.
    Zizuza::Vec2<float> shutterInterval() const override;
    // 0 without a render target node; the kernel's limit otherwise.
    float maximumSamples() const;

    void setAsyncUpdateCallback(AsyncUpdateCallback callback, void* userData);
    // The compiler thread, after an asynchronous compile: commits and calls the callback.
    void onCompileFinished();
    // Once every registered render thread uploaded the compiled hierarchy, lets the host's
    // arrays of it go (RenderDataCompiler::releaseUploadedHierarchy), in the kept snapshots too;
    // a thread that needs them later lays them out from the packed form the snapshots carry.
    // Polled with the results; between compiles only.
    void releaseUploadedHierarchy();

    // Node observer: the project settings node's options, and deletions of the followed nodes.
    void itemChanged(const ChangeEvent& event);
    void notify(const ChangeEvent& event, void* userData) override;
    using juce::Thread::notify;
    // The flush after edits.
    void update() override;
    // Alive when the target mutex can be taken.
    bool heartbeat() override;

    SceneGraph& sceneGraph() { return *scene; }
    RenderDataCompiler& renderDataCompiler() { return *compiler; }

    // --- Snapshots and commits ----------------------------------------------------------------

    void commitRenderData();
    // After a compile: its render data, or the failure of a compile that could not hold the
    // scene (nothing committed, the consumers told).
    void commitCompiled();
    // lastLevel is the level the restart decision compares against; 0 builds a complete one.
    void buildRenderData(std::uint64_t lastLevel, RenderTargetData& snapshot);
    // Does nothing unless results must be blended.
    void requestResults();
    // After the first blended image at a reduced resolution: the full resolution again.
    void leaveSubsampling();

    // --- Render threads, work and sample accounting -------------------------------------------

    void addRenderThread(RenderThread* thread);
    void removeRenderThread(RenderThread* thread);
    // Up to steps hand-outs in one request, each what one call would give, their passes and rows
    // one after the other: a thread that renders several passes per launch asks for them at once.
    void nextWork(RenderThread* thread, RenderWorkRequest& request, std::uint32_t steps = 1);
    void reportProgress(RenderThread* thread, bool ok, std::int32_t answeredRequest, float samplesDone);
    void updateDeviceStatistics();
    void updateRenderWindow(const RenderTargetData& snapshot);

    std::size_t renderThreadCount() const;
    RenderWorkItem renderWorkItem() const;
    double renderAreaFraction() const;
    float totalSamplesGivenCount() const;
    float totalSamplesDoneCount() const;
    std::uint32_t resultRequestNumber() const;

    // --- Blend thread, poll timer, results and consumers --------------------------------------

    void run() override;
    void timerCallback() override;
    // The poll's look at the results, under the target mutex; false once the timer is closed.
    // renderIdle tells whether the render has all its samples, blended, or is paused: only then
    // is an uploaded hierarchy let go, so that its packing never takes a core from the render.
    bool pollResults(bool& renderIdle);
    // The beauty image of the current level has all its samples blended.
    bool finalImageBlended() const;
    void blendResults();
    // False when no info-pass result was ready: the info request then stays set.
    bool collectInfoResults();
    void collectPassStatistics(std::vector<Zizuza::RenderPassStats>& statistics);
    void checkInfoTask();

    void addRenderingConsumer(RenderingConsumer* consumer);
    void removeRenderingConsumer(RenderingConsumer* consumer);
    // Tells the consumers of a failure once per failure, not at every failing report.
    void notifyRenderFailure();
    // True from a failure's report until the failing thread renders again or leaves, and from a
    // compile that could not hold the scene until one that can.
    bool renderFailureStands();
    // The blend thread's: tells the consumers of a compile that could not hold the scene.
    void tellCompileFailure();
    // Read lock of the render results; pair every lock with an unlock on the same thread.
    RenderResultGroup& lockRenderResults();
    void unlockRenderResults();
    // Results lent to a client (read across calls, on any thread) stay in place until the lend
    // ends: the blend thread waits before it replaces them, but at most the lend time-out, after
    // which it gives the open lends up with an error line. The client keeps its references, so
    // its pixels stay valid either way; only the render threads never wait for it for long.
    void beginResultsLend();
    // False, after an error line, when no lend is open (nor was given up).
    bool endResultsLend();
    static constexpr std::chrono::milliseconds defaultLendTimeout{2000};
    void setLendTimeout(std::chrono::milliseconds timeout);
    std::uint64_t renderImageChangeLevel();
    int pollInterval() const { return pollIntervalMs.load(); }
    static constexpr std::int32_t firstPollIntervalMs = 50;
    static constexpr std::int32_t lastPollIntervalMs = 5000;
    // The poll timer's next interval: 9/8 of the current one until 5000 ms.
    static std::int32_t nextPollInterval(std::int32_t interval);
    // Hands the statistics of a render that ended to the application when it is worth keeping.
    void handOverStatistics();

    // --- Picking, render region, tonemapping and statistics -----------------------------------

    void setRenderRegion(bool active, Zizuza::Vec2<std::uint32_t> cornerA, Zizuza::Vec2<std::uint32_t> cornerB);
    void renderRegion(bool& active, Zizuza::Vec2<std::uint32_t>& minimum, Zizuza::Vec2<std::uint32_t>& maximum) const;

    void setAsyncTonemapType(std::uint32_t type);
    std::uint32_t asyncTonemapType() const;
    bool setAsyncTonemapPasses(const RenderPassIdSet& passes);
    RenderPassIdSet asyncTonemapPasses() const;
    bool setAsyncTonemapPass(RenderPassId pass);
    RenderPassId firstAsyncTonemapPass() const;

    bool loadHdrResult(RenderPassId pass, std::uint32_t tonemapType, RenderResult& result);
    bool pick(std::uint32_t x, std::uint32_t y, bool objectLayers, bool filterDuplicates, bool selectPreview,
              std::vector<PickIntersection>& intersections);
    bool pickWhitePoint(std::uint32_t x, std::uint32_t y, Zizuza::Vec3<float>& whitePoint);
    void wakeRenderThreads();

    // Render thread side of the requests.
    bool takePickRequest(RenderThread* thread, std::uint32_t& x, std::uint32_t& y, std::uint32_t& kind);
    void deliverPickResults(const std::vector<PickHit>& hits, const Zizuza::Vec3<float>& whitePoint);
    bool takeHdrRequest(RenderThread* thread, RenderPassId& pass, std::uint32_t& tonemapType);
    void deliverHdrResult(RenderResult* resultOrNull);
    RefPtr<RenderPassesInfoTask> takeInfoJob(RenderThread* thread);
    void deliverInfoJob(const RefPtr<RenderPassesInfoTask>& job);
    // A leaving thread counts as having answered every request it was expected to answer.
    void releaseRequestsOf(RenderThread* thread);
    // Answers the posted pick, white point or HDR request still waits for.
    std::int32_t pendingRequestAnswers() const;
    // How long a pick, white point or HDR request waits for the render threads at most.
    static constexpr std::chrono::milliseconds defaultRequestTimeout{10000};
    void setRequestTimeout(std::chrono::milliseconds timeout);

    void renderPassStatistics(RenderPassId pass, Zizuza::Vec2<std::uint32_t>& size, std::uint64_t& level,
                              Zizuza::RenderPassStats& statistics);
    void allRenderPassesStatistics(Zizuza::Vec2<std::uint32_t>& size, std::uint64_t& level,
                                   std::vector<Zizuza::RenderPassStats>& statistics);
    DeviceMemoryStatistics memoryStatistics() const;
    void geometryStatistics(std::uint32_t& triangles, std::uint32_t& displacementTriangles,
                            std::uint32_t& hairSegments, std::uint32_t& meshes) const;

private:
    // The node the caller gave and the node it resolves to through linkers.
    struct NodePair
    {
        Node* given = nullptr;
        Node* resolved = nullptr;
    };

    // The compiler's class comes from its own header, which this one does not include.
    struct CompilerDeleter
    {
        void operator()(RenderDataCompiler* compiler) const;
    };

    // Flush steps.
    void flushWithNewNodes();
    bool flushEdits();
    void resolveNodes();
    void pointSettingsAtNodes(std::uint64_t level);
    void clearSettingsNodes(std::uint64_t level);
    void compile();
    void readProjectOptions();
    void observeProjectSettings();
    Node* projectSettingsNode() const;
    void clearDeletedNode(const NodeItem* item);

    // Commit steps.
    void fillRestartingParts(std::uint64_t lastLevel, RenderTargetData& snapshot);
    // The film size of the snapshot, or of the resolution settings when it carries none.
    Zizuza::Vec2<std::uint32_t> filmSize(const RenderTargetData& snapshot) const;
    // The render region inside the film, or the whole film without a region.
    void clampedRegion(Zizuza::Vec2<std::uint32_t> size, std::uint32_t minimum[2], std::uint32_t maximum[2]) const;
    void chooseTonemapPasses(RenderTargetData& snapshot);
    void setUpInfoPasses(const RenderTargetData& snapshot);
    void startResultCycle(bool restarts);
    void fillStatisticsFromSnapshot(const RenderTargetData& snapshot);
    void resetSampling(const RenderTargetData& snapshot);
    void resetSampleCounts();
    void handOutSnapshot(const RenderTargetData& snapshot);
    // The committed data whole, for a thread that has none: restarting, without subsampling.
    RenderTargetData everythingCommitted() const;
    void startPolling(bool fromStart);

    // Work steps.
    RenderThreadEntry* findEntry(const RenderThread* thread);
    bool rendersCommittedData(const RenderThread* thread) const;
    void recomputeSampleTotals();
    void checkSampleThresholds(float samples);
    void updateRenderClock(bool passesGiven);
    void queueBlendIfDue();
    std::uint32_t renderTimeMilliseconds() const;

    // Blend steps.
    bool qualifiesForBlend(const RenderResultGroup& group) const;
    void notifyConsumers(void (RenderingConsumer::*call)());
    // Render threads that are no longer registered or render again start a new failure.
    void forgetEndedFailures();

    // Request steps; the request mutex guards what they touch.
    std::vector<RenderThread*> registeredThreads() const;
    void postPickRequest(std::uint32_t kind, std::uint32_t x, std::uint32_t y);
    // True once every asked thread answered or left; false after the time-out's error line.
    bool waitForAnswers(const char* request);
    void clearRequests();
    // The preview node to select, when the pick selects it instead of returning hits.
    Node* mapPickHits(const std::vector<PickHit>& hits, bool objectLayers, bool filterDuplicates,
                      bool selectPreview, std::vector<PickIntersection>& intersections);
    // Size and change level of the first render result; under the results' read lock.
    void readImageFacts(Zizuza::Vec2<std::uint32_t>& size, std::uint64_t& level) const;

    // Before the results are replaced: until no lend is open or the lend time-out has passed.
    void waitForResultsLends();

    // Wakes the blend thread (the thread's notify, hidden by the node observer's).
    void wakeBlendThread() { juce::Thread::notify(); }

    std::atomic<RenderEngine*> engine;
    mutable std::recursive_mutex mutex;

    // Nodes (not owned).
    NodePair renderTargetNodes;
    NodePair meshNodes;
    NodePair cameraNodes;
    NodePair previewNodes;
    bool nodesChanged = false;

    // Settings objects, the scene graph, the compiler and the info-pass scheduler.
    std::unique_ptr<CameraSettings> cameraSettings;
    std::unique_ptr<EnvironmentSettings> environmentSettings;
    std::unique_ptr<KernelSettings> kernelSettings;
    std::unique_ptr<ResolutionSettings> resolutionSettings;
    std::unique_ptr<ImagerSettings> imagerSettings;
    std::unique_ptr<PostProcSettings> postProcSettings;
    std::unique_ptr<RenderPassSettings> renderPassSettings;
    std::unique_ptr<RenderLayerSettings> renderLayerSettings;
    std::unique_ptr<SceneGraph> scene;
    std::unique_ptr<RenderDataCompiler, CompilerDeleter> compiler;
    std::unique_ptr<RenderPassesInfoScheduler> infoScheduler;

    // Project options.
    // Read lock-free: the scene graph asks for the shutter interval while it compiles.
    std::atomic<float> shutter{0.0f};
    std::atomic<std::uint32_t> alignment{3};
    std::uint32_t subsampling = 1;
    std::uint32_t clayMode = 0;
    std::uint64_t clayModeChangeLevel = 0;
    float maxSamples = 0.0f;

    // Change levels.
    std::uint64_t changeLevel = 0;
    // Read by the render threads' request side under the request mutex only.
    std::atomic<std::uint64_t> committedChangeLevel{0};
    std::uint64_t completeChangeLevel = 0;
    std::uint64_t restartedChangeLevel = 0;

    // Flags.
    std::atomic<bool> paused{false};
    bool restartRequested = false;
    std::atomic<bool> compilePending{false};
    AsyncUpdateCallback asyncCallback = nullptr;
    void* asyncUserData = nullptr;

    // Render region.
    bool regionActive = false;
    std::uint32_t regionMin[2] = {0, 0};
    std::uint32_t regionMax[2] = {0, 0};
    bool regionChanged = false;
    bool regionMarginAllowed = true;

    // Render threads, work and sampling.
    std::vector<RenderThreadEntry> renderThreads;
    float totalSamplesGiven = 0.0f;
    float totalSamplesDone = 0.0f;
    std::uint32_t renderTimeAccumulated = 0; // milliseconds
    std::uint32_t renderTimeStart = 0;       // milliseconds
    bool renderClockRunning = false;
    RenderWorkItem workItem;
    double areaFraction = 1.0;
    std::unique_ptr<ShuffledSobolSequence> fullImageSequence;
    std::unique_ptr<ShuffledSobolSequence> windowSequence;
    ShuffledSobolSequence* currentSequence = nullptr;
    bool fullImageMasked = false;

    // Snapshots, result requests and blending.
    std::uint32_t resultRequest = 0;
    std::uint32_t lastBlendedRequest = 0;
    // Read by the blend thread's loop without the target mutex.
    std::atomic<std::uint32_t> blendRequest{0};
    std::atomic<bool> infoRequest{false};
    bool awaitingResults = false;
    bool waitMinDisplay = false;
    std::uint32_t minDisplaySamples = 0;
    std::int32_t subsamplingInUse = 1;
    RenderPassIdSet renderedPasses;
    bool blendNeeded = true;
    RenderPassIdSet infoPasses;
    RenderTargetData keptData;
    // What the committed snapshots add up to (the last complete one with the paused ones since),
    // at the committed level: a thread that registers late starts from it, as the others render.
    RenderTargetData committedData;
    Bounds bounds = emptyBounds();

    // Consumers, render results and statistics.
    std::recursive_mutex consumerMutex;
    std::vector<RenderingConsumer*> consumers;
    // Set by the first failing report after a good state, cleared by the next good report.
    std::atomic<bool> failureReported{false};
    // The last compile could not hold the scene (set and cleared under the target mutex); the
    // blend thread, which holds no lock, tells the consumers of each such compile.
    std::atomic<bool> compileFailed{false};
    std::atomic<bool> compileFailureUntold{false};
    // The system refused the blend thread (written before any consumer comes).
    bool blendThreadMissing = false;
    // The render threads whose failure the consumers have heard of. Its mutex is taken last and
    // alone: consumers may call into the target while they are told.
    std::mutex failureMutex;
    std::vector<RenderThread*> failedThreads;
    RenderResultGroup renderResults;
    mutable std::shared_mutex renderResultsLock;
    // Taken alone.
    std::mutex lendMutex;
    std::condition_variable lendEnded;
    int openLends = 0;
    int givenUpLends = 0;
    std::chrono::milliseconds lendTimeout = defaultLendTimeout;
    std::vector<Zizuza::RenderPassStats> passStatistics;
    std::atomic<int> pollIntervalMs{50};
    // Set under the target mutex when destruction begins: from then on the timer is never armed
    // again, and a callback that gets the mutex afterwards leaves at once.
    bool pollTimerClosed = false;
    // Held by a timer callback for its whole run, taken before the target mutex: destruction
    // passes it once to wait for a callback in flight on the message thread.
    std::mutex pollCallbackMutex;
    RenderStatisticsRecord statistics;
    DeviceMemoryStatistics memoryStats;

    // Picking and result requests.
    std::recursive_mutex pickMutex;
    mutable std::recursive_mutex requestMutex;
    juce::WaitableEvent waitEvent; // automatic reset
    std::int32_t pendingAnswers = 0;
    std::uint32_t pickKind = 0; // 0 none, 1 pick, 2 white point
    std::uint32_t pickX = 0;
    std::uint32_t pickY = 0;
    // The threads a posted request still waits for; a thread that leaves is struck off.
    std::vector<RenderThread*> pickExpectedFrom;
    std::vector<PickHit> pickHits;
    Zizuza::Vec3<float> whitePoint{1.0f, 1.0f, 1.0f};
    bool hdrActive = false;
    RenderPassId hdrPass = RenderPassId(0);
    std::uint32_t hdrTonemapType = 0;
    RenderResult* hdrResult = nullptr; // not owned
    std::vector<RenderThread*> hdrTakenBy;
    std::vector<RenderThread*> hdrExpectedFrom;
    // A pick taken by a render thread and not yet answered.
    bool pickTaken = false;
    // HDR answers counted so far; a late answer of a request given up is not.
    std::size_t hdrDelivered = 0;
    std::chrono::milliseconds requestTimeout = defaultRequestTimeout;
    std::uint32_t asyncTonemapTypeValue = 0;
    RenderPassIdSet asyncTonemapPassSet;

    static Bounds emptyBounds();
};

// True for a box that holds no point (inverted, or with a coordinate that is not finite).
bool isEmptyBounds(const RenderTarget::Bounds& bounds);
