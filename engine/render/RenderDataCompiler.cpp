#include "render/RenderDataCompiler.h"

#include <optional>

#include "base/Log.h"
#include "base/OutOfMemory.h"
#include "base/ThreadStop.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/SceneGraph.h"
#include "render/RenderTarget.h"
#include "render/RenderTargetData.h"

namespace renderDataCompilerDetail
{
// The constructor's empty scene is built with Morton codes, every later scene with the
// surface-area heuristic.
constexpr uint32_t emptySceneBuild = 0;
constexpr uint32_t fullSceneBuild = 1;
constexpr int stopReportMs = 3000;
constexpr int idleWaitMs = 1000;
} // namespace renderDataCompilerDetail

using namespace renderDataCompilerDetail;

RenderDataCompiler::RenderDataCompiler(RenderTarget& owner, RenderDataCompilerProbe* threadProbe)
    : juce::Thread("render data compiler"), target(owner), probe(threadProbe)
{
    currentGeometry = std::make_unique<SceneGeometry>(nullptr, 0, 0);
    currentGeometry->compile(emptySceneBuild, &cancelRequested, &displacementCache);
    threadStarted = startThread();
}

RenderDataCompiler::~RenderDataCompiler()
{
    // The exit flag before the cancel byte: work taken before it sees the byte, and no work is
    // taken after it, so the thread ends within one poll of the running step.
    signalThreadShouldExit();
    cancel();
    stopThreadWithoutKill(*this, stopReportMs, [](int waitedMs) {
        reportError("The render data compiler did not stop within %d ms; still waiting for it.", waitedMs);
    });
}

bool RenderDataCompiler::compileAsync(SceneGraph& graph, uint64_t level)
{
    std::lock_guard<std::recursive_mutex> lock(compilerMutex);
    if (!acceptUpdate(graph, level))
        return false;
    requestCancel();
    notify();
    return true;
}

void RenderDataCompiler::compile(SceneGraph& graph, uint64_t level)
{
    // A compile running on the thread gives way; what it left unfinished is compiled here.
    requestCancel();
    std::lock_guard<std::mutex> running(compileLock);
    std::lock_guard<std::recursive_mutex> lock(compilerMutex);
    acceptUpdate(graph, level);
    if (takeWork())
        compileCurrent();
    // The caller commits this compile itself: a report the thread still owes is stale.
    requestCancel();
}

bool RenderDataCompiler::geometryFailed()
{
    std::lock_guard<std::recursive_mutex> lock(compilerMutex);
    return currentGeometryFailed;
}

void RenderDataCompiler::fillRenderData(RenderTargetData& snapshot)
{
    std::lock_guard<std::recursive_mutex> lock(compilerMutex);
    snapshot.geometry = compiledGeometry;
    displacementCache.copyTo(snapshot.displacement);
    emissionBuilder.copyTo(snapshot.emitters);
}

std::unique_ptr<GeometryData> RenderDataCompiler::releaseUploadedHierarchy(uint64_t uploadedLevel)
{
    // A compile reads the current scene's meshes: it is let go between compiles only.
    std::unique_lock<std::mutex> running(compileLock, std::try_to_lock);
    if (!running.owns_lock())
        return nullptr;
    auto uploaded = [&] {
        const GeometryData& published = compiledGeometry;
        return geometryCompiled && currentGeometry && published.changeLevel != 0 && published.bvhNodes.ref &&
               published.bvhNodes.level <= uploadedLevel && published.primitiveRefs.level <= uploadedLevel;
    };
    {
        std::lock_guard<std::recursive_mutex> lock(compilerMutex);
        if (!uploaded())
            return nullptr;
    }
    // The compile lock keeps the current geometry; the snapshots and updates that take the
    // compiler's mutex meanwhile need not wait for the packing.
    currentGeometry->packHierarchies();
    std::lock_guard<std::recursive_mutex> lock(compilerMutex);
    if (!uploaded() || !currentGeometry->releaseHierarchies(compiledGeometry))
        return nullptr;
    return std::make_unique<GeometryData>(compiledGeometry);
}

bool RenderDataCompiler::askForHierarchyRelease()
{
    if (!threadStarted)
        return false;
    hierarchyReleaseAsked = true;
    notify();
    return true;
}

// Always drops the pending parts, even while the byte is already raised: an update accepted
// just before would otherwise still be compiled and reported. The pending displacement list
// stays, so the height data never misses a change.
void RenderDataCompiler::cancel()
{
    std::lock_guard<std::recursive_mutex> lock(compilerMutex);
    requestCancel();
    newGeometryPending = false;
    pendingGeometry.reset();
    pendingEmitters.reset();
}

void RenderDataCompiler::run()
{
    while (!threadShouldExit())
    {
        bool worked = false;
        uint64_t level = 0;
        {
            std::lock_guard<std::mutex> running(compileLock);
            {
                std::lock_guard<std::recursive_mutex> lock(compilerMutex);
                worked = !threadShouldExit() && takeWork();
                level = compileChangeLevel;
            }
            if (worked)
            {
                if (probe)
                    probe->compileStarting(level, cancelRequested);
                compileCurrent();
            }
        }
        if (!worked)
        {
            // Outside the compile lock: the target takes its own mutex first.
            if (hierarchyReleaseAsked.exchange(false))
                target.releaseUploadedHierarchy();
            else
                wait(idleWaitMs);
        }
        else if (notifyTarget() && probe)
            probe->targetNotified(level);
    }
}

void RenderDataCompiler::timerCallback()
{
    stopTimer();
}

// An update takes exactly the parts whose scene graph level equals its level.
bool RenderDataCompiler::acceptUpdate(SceneGraph& graph, uint64_t level)
{
    // The scene graph hands its tree over once per level: a second snapshot at a level already
    // taken would be empty.
    const SceneGeometry* held = newGeometryPending ? pendingGeometry.get() : currentGeometry.get();
    const bool geometryTaken = held && held->changeLevel == level && level != 0;
    if (level == graph.geometryLevel() && !geometryTaken)
    {
        newGeometryPending = true;
        pendingGeometry = graph.createSceneGeometry();
        pendingEmitters.reset();
        pendingDisplacements.reset();
        pendingChangeLevel = level;
    }
    if (newGeometryPending ? !pendingGeometry : !currentGeometry)
        return false;
    if (level == graph.emitterLevel())
    {
        pendingEmitters = graph.emitterMaterials();
        pendingChangeLevel = level;
    }
    if (level == graph.displacementLevel())
    {
        pendingDisplacements = graph.displacementMaterials();
        pendingChangeLevel = level;
        return true;
    }
    return pendingChangeLevel == level;
}

// Under compilerMutex and compileLock.
bool RenderDataCompiler::takeWork()
{
    if (newGeometryPending)
    {
        geometryCompiled = false;
        if (currentGeometry && currentGeometry->done)
            lastFinishedGeometry = std::move(currentGeometry);
        currentGeometry = std::move(pendingGeometry);
        newGeometryPending = false;
        compiledGeometry = GeometryData();
        currentGeometryFailed = false;
    }
    else if (!pendingEmitters && !pendingDisplacements)
    {
        if (geometryCompiled)
            return false;
        // A cancelled geometry is compiled again.
        cancelRequested.store(0, std::memory_order_relaxed);
        return true;
    }
    if (pendingEmitters)
        currentEmitters = std::move(pendingEmitters);
    if (pendingDisplacements)
        currentDisplacements = std::move(pendingDisplacements);
    compileChangeLevel = pendingChangeLevel;
    cancelRequested.store(0, std::memory_order_relaxed);
    return true;
}

// Under compileLock; compilerMutex only to install the result, so that updates can raise the
// cancel byte meanwhile. Memory that runs out fails the scene; nothing leaves the compile thrown,
// or the thread would end without a word and later compiles would wait for it for good.
void RenderDataCompiler::compileCurrent()
{
    runFailingForMemory([this] { compileParts(); }, [this] { failForMemory(); });
}

void RenderDataCompiler::failForMemory()
{
    reportError("Out of memory while compiling the scene");
    std::lock_guard<std::recursive_mutex> lock(compilerMutex);
    compiledGeometry = GeometryData();
    geometryCompiled = true;
    currentGeometryFailed = true;
}

void RenderDataCompiler::compileParts()
{
    if (currentDisplacements)
    {
        displacementCache.update(*currentDisplacements, compileChangeLevel, &cancelRequested);
        // A cancelled update keeps the old heights published: its list is used again next time.
        if (!isCancelled())
            currentDisplacements.reset();
    }
    const bool newGeometry = compileGeometry();
    compileEmission(newGeometry);
}

// True when a geometry compile finished just now.
bool RenderDataCompiler::compileGeometry()
{
    if (!currentGeometry)
        return false;
    // A failed tree would fail again: only an update with another tree compiles anew.
    const bool compileNow = !currentGeometry->done && !currentGeometry->failed;
    if (compileNow)
    {
        currentGeometry->compile(fullSceneBuild, &cancelRequested, &displacementCache, lastFinishedGeometry.get());
        if (currentGeometry->done)
            lastFinishedGeometry.reset();
    }
    std::lock_guard<std::recursive_mutex> lock(compilerMutex);
    // The constructor's empty scene arrives compiled; it is installed all the same, or the
    // thread would take it as unfinished work forever.
    if (!compileNow && geometryCompiled)
        return false;
    compiledGeometry = GeometryData();
    if (currentGeometry->done)
        currentGeometry->toGeometryData(compiledGeometry, false);
    currentGeometryFailed = currentGeometry->failed;
    geometryCompiled = currentGeometry->done || currentGeometryFailed;
    return compileNow && currentGeometry->done;
}

// Without a finished geometry the emitter list waits for the next compile; a cancelled build
// keeps the published table and its list too. The table addresses the geometry's instances, so
// a new geometry is given a table of its own even when no emitter material changed (a scene
// that lost every mesh keeps its emitter level, yet must not keep its emitters).
void RenderDataCompiler::compileEmission(bool newGeometry)
{
    if (!currentGeometry || !currentGeometry->done)
        return;
    if (!currentEmitters && newGeometry)
    {
        if (movedWithoutEmitters() || movedKeepingEmission())
        {
            emissionVersion = currentGeometry->version;
            return;
        }
        currentEmitters = builtEmitters;
    }
    if (!currentEmitters)
        return;
    if (currentEmitters->empty() || currentGeometry->instances.instances.empty())
        emissionBuilder.clear(compileChangeLevel);
    else
        emissionBuilder.build(currentGeometry->instances, *currentEmitters, compileChangeLevel, &cancelRequested);
    if (!isCancelled())
    {
        builtEmitters = std::move(currentEmitters);
        emissionLineage = currentGeometry->stamp;
        emissionVersion = currentGeometry->version;
    }
}

// A geometry whose objects only moved keeps its meshes, slots and transform records in place;
// when the table published for its lineage has no emitter, it names no instance and no mesh's
// areas changed, so a new build would give the same table.
bool RenderDataCompiler::movedWithoutEmitters() const
{
    if (!currentGeometry->movedOnly || emissionLineage == 0 || emissionLineage != currentGeometry->stamp)
        return false;
    EmitterData published;
    emissionBuilder.copyTo(published);
    return published.emitterCount == 0;
}

// A geometry placed from the very compile the published table was built for, whose placed
// instances keep what the table reads of them, would be given the same table again: the move's
// cost must follow the move, not the emitters.
bool RenderDataCompiler::movedKeepingEmission() const
{
    return currentGeometry->movedOnly && emissionVersion != 0 && emissionVersion == currentGeometry->previousVersion
           && EmissionCdfBuilder::keptAfterPlacing(currentGeometry->instances, currentGeometry->replacedInstances,
                                                   *builtEmitters);
}

// Lock order: message manager lock, render target mutex, compilerMutex. The render target may
// hold its mutex while it destroys this compiler, so both waits give up once the thread is
// asked to exit.
bool RenderDataCompiler::notifyTarget()
{
    std::optional<juce::MessageManagerLock> messageLock;
    // Without a message manager there is no message thread to exclude, and the lock could
    // never be gained.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        messageLock.emplace(this);
        if (!messageLock->lockWasGained())
            return false;
    }
    std::unique_lock<std::recursive_mutex> targetLock(target.targetMutex(), std::try_to_lock);
    while (!targetLock.owns_lock())
    {
        if (threadShouldExit())
            return false;
        wait(1);
        targetLock.try_lock();
    }
    std::lock_guard<std::recursive_mutex> lock(compilerMutex);
    const bool superseded = isCancelled();
    if (!superseded)
        target.onCompileFinished();
    requestCancel();
    return !superseded;
}
