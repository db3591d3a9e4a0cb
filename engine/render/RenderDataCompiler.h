#pragma once
// Turns the geometric state of a render target's scene graph into what the render threads
// upload: displacement height data, compiled geometry with its hierarchies, and the emission
// sampling table. It decides what to compile, in which order and on which thread, gives up a
// compile when newer data arrives, and tells the render target when new data is ready.
//
// A synchronous compile runs on the caller's thread; asynchronous updates are compiled on the
// thread "render data compiler". Of a burst of updates only the last compile reports to the
// render target: every accepted update raises the cancel byte that the running compile polls.
//
// Locks, outermost first: the message manager lock (reporting only), the render target's
// mutex, the compile lock (held while one compile runs), the compiler's own mutex.

#include <cstdint>
#include <memory>
#include <atomic>
#include <mutex>

#include <juce_events/juce_events.h>

#include "geometry/Cancelable.h"
#include "geometry/GeometryData.h"
#include "geometry/emission/EmissionCdfBuilder.h"
#include "geometry/primitives/DisplacementDataCache.h"
#include "nodes/RefCounter.h"
#include "nodes/RefVector.h"
#include "shaders/DisplacementMaterialData.h"
#include "shaders/EmitterMaterialData.h"

class RenderTarget;
class RenderTargetData;
class SceneGeometry;
class SceneGraph;

// Watches the compiler thread, so that tests can pace it and count its reports. Called on the
// compiler thread while it holds none of the compiler's locks.
class RenderDataCompilerProbe
{
public:
    // Work of the given level was taken; its compile steps poll cancel next.
    virtual void compileStarting(uint64_t level, const CancelFlag& cancel) = 0;
    // The render target was told that the compile of the given level finished.
    virtual void targetNotified(uint64_t level) = 0;

protected:
    ~RenderDataCompilerProbe() = default;
};

class RenderDataCompiler : public juce::Thread, private juce::Timer
{
public:
    // Compiles the empty scene at once and starts the thread, whose first round reports it.
    explicit RenderDataCompiler(RenderTarget& target, RenderDataCompilerProbe* probe = nullptr);
    ~RenderDataCompiler() override;
    RenderDataCompiler(const RenderDataCompiler&) = delete;
    RenderDataCompiler& operator=(const RenderDataCompiler&) = delete;

    // Takes the parts of the scene graph that changed at level and wakes the thread; false when
    // nothing matched the level (the render target then waits for no compile).
    bool compileAsync(SceneGraph& graph, uint64_t level);
    // Compiles on the calling thread; the render target is not told: the caller commits itself.
    void compile(SceneGraph& graph, uint64_t level);
    // The last complete geometry (arrays shared) and the current displacement and emitter data.
    void fillRenderData(RenderTargetData& snapshot);
    // Once every render thread uploaded the published hierarchy (the lowest of their applied node
    // and reference levels given), lets the host's arrays of it go (SceneGeometry::
    // releaseHierarchies): the published geometry then holds it packed, and is returned so that
    // the render target's kept snapshots let the same arrays go. Null while a compile runs, before
    // the render threads caught up, or where nothing was let go.
    std::unique_ptr<GeometryData> releaseUploadedHierarchy(uint64_t uploadedLevel);
    // Has the thread ask the render target for that release (RenderTarget::
    // releaseUploadedHierarchy) when it is idle: the packing takes a few hundred milliseconds for
    // millions of triangles, which the message thread's poll must not wait for. False without a
    // thread.
    bool askForHierarchyRelease();
    // The current scene could not be compiled (memory ran out, or a mesh could not be held),
    // with its line: no render data of it exists, and it is not compiled again until an update
    // brings another.
    bool geometryFailed();
    // False when the system refused the thread: every compile then runs on its caller.
    bool hasThread() const { return threadStarted; }
    // Stops the running compile and drops the pending geometry and emitter list.
    void cancel();

private:
    using EmitterList = RefPtr<RefVector<EmitterMaterialData>>;
    using DisplacementList = RefPtr<RefVector<DisplacementMaterialData>>;

    void run() override;
    void timerCallback() override;

    bool acceptUpdate(SceneGraph& graph, uint64_t level);
    bool takeWork();
    void compileCurrent();
    void compileParts();
    void failForMemory();
    bool compileGeometry();
    void compileEmission(bool newGeometry);
    bool movedWithoutEmitters() const;
    bool movedKeepingEmission() const;
    bool notifyTarget();
    bool isCancelled() const { return cancelRequested.load(std::memory_order_relaxed) != 0; }
    void requestCancel() { cancelRequested.store(1, std::memory_order_relaxed); }

    DisplacementDataCache displacementCache;
    EmissionCdfBuilder emissionBuilder;
    std::recursive_mutex compilerMutex;
    // Held by whoever runs takeWork and compileCurrent, so that a synchronous compile never
    // works on the current parts while the thread compiles them.
    std::mutex compileLock;
    RenderTarget& target;
    RenderDataCompilerProbe* const probe;
    bool geometryCompiled = false;
    // Under compilerMutex.
    bool currentGeometryFailed = false;
    bool threadStarted = false;
    // Set by askForHierarchyRelease, taken by the thread.
    std::atomic<bool> hierarchyReleaseAsked{false};
    CancelFlag cancelRequested{0};
    bool newGeometryPending = false;
    std::unique_ptr<SceneGeometry> pendingGeometry;
    EmitterList pendingEmitters;
    DisplacementList pendingDisplacements;
    uint64_t pendingChangeLevel = 0;
    // Guarded by compileLock. The last geometry whose compile finished stays until the next
    // compile finishes: a scene in which only objects moved takes over its compiled data.
    std::unique_ptr<SceneGeometry> currentGeometry;
    std::unique_ptr<SceneGeometry> lastFinishedGeometry;
    EmitterList currentEmitters;
    DisplacementList currentDisplacements;
    uint64_t compileChangeLevel = 0;
    // The emitter list of the published emission table, and the compile lineage of the geometry
    // it was built for (SceneGeometry::stamp; 0 before the first).
    EmitterList builtEmitters{new RefVector<EmitterMaterialData>()};
    uint64_t emissionLineage = 0;
    // The compile (SceneGeometry::version) the published table is right for; 0 before the first.
    uint64_t emissionVersion = 0;
    // Empty (no arrays, inverted bounds) until a geometry compile finishes.
    GeometryData compiledGeometry;
};
