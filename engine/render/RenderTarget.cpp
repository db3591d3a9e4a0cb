#include "render/RenderTarget.h"

#include <cfloat>
#include <cmath>

#include "base/Log.h"
#include "base/ThreadStop.h"
#include "geometry/scene/SceneGraph.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NullObjects.h"
#include "nodes/ProjectSettingsGraph.h"
#include "project/ProjectManager.h"
#include "render/CameraSettings.h"
#include "render/EnvironmentSettings.h"
#include "render/ImagerSettings.h"
#include "render/KernelSettings.h"
#include "render/PostProcSettings.h"
#include "render/RenderDataCompiler.h"
#include "render/RenderEngine.h"
#include "render/RenderLayerSettings.h"
#include "render/RenderPassSettings.h"
#include "render/RenderPassesInfoScheduler.h"
#include "render/RenderingConsumer.h"
#include "render/ResolutionSettings.h"
#include "render/ShuffledSobolSequence.h"
#include "shaders/ShaderSystem.h"


namespace renderTargetDetail
{
// The project settings node's options are all the target reads of it.
constexpr int projectSettingsMask = ITEM_VALUE_CHANGED;
// Linkers on the way to a followed node, and the node itself.
constexpr int linkerMask = ITEM_ADDED | ITEM_DELETE | CONNECTION_CHANGED;
constexpr int nodeMask = linkerMask | ITEM_VALUE_CHANGED;

// The node that feeds the input (possibly a linker), or the node the pin holds itself.
Node* nodeAtInput(Node* node, PinId id)
{
    NodePin* pin = node != nullptr ? node->pinById(id) : nullptr;
    if (pin == nullptr)
        return nullptr;
    if (Node* connected = pin->connectedItem())
        return connected;
    NodeItem* owned = pin->ownedItem();
    return owned != nullptr && owned->isNode() ? static_cast<Node*>(owned) : nullptr;
}

// Without a change manager nothing is observed; the chain of linkers is still followed.
Node* resolveWithoutObserving(Node* start)
{
    Node* node = start;
    for (int steps = 0; node != nullptr && node->isLinker(); ++steps)
    {
        if (steps > 1000 || node->pinCount() == 0)
            return nullptr;
        node = node->pinByIndex(0)->inputNode();
    }
    return node;
}

bool hasOutputType(Node* node, std::initializer_list<NodePinType> types)
{
    if (node == nullptr)
        return true;
    for (NodePinType type : types)
        if (node->outType() == type)
            return true;
    return false;
}

template <typename Settings>
std::uint64_t stampOf(Settings& settings)
{
    RefPtr<typename Settings::Record> record;
    std::uint64_t stamp = 0;
    settings.get(record, stamp);
    return stamp;
}

template <typename Settings>
void followAtLevel(Settings& settings, Node* source, std::uint64_t level)
{
    settings.setItem(source);
    settings.update(level);
}
} // namespace renderTargetDetail

using namespace renderTargetDetail;

void RenderTarget::CompilerDeleter::operator()(RenderDataCompiler* doomed) const
{
    delete doomed;
}

RenderTarget::RenderTarget(RenderEngine& renderEngine)
    : juce::Thread("BlendThread"),
      engine(&renderEngine),
      environmentSettings(std::make_unique<EnvironmentSettings>()),
      kernelSettings(std::make_unique<KernelSettings>()),
      resolutionSettings(std::make_unique<ResolutionSettings>()),
      imagerSettings(std::make_unique<ImagerSettings>()),
      postProcSettings(std::make_unique<PostProcSettings>()),
      renderPassSettings(std::make_unique<RenderPassSettings>()),
      renderLayerSettings(std::make_unique<RenderLayerSettings>()),
      infoScheduler(std::make_unique<RenderPassesInfoScheduler>()),
      fullImageSequence(std::make_unique<ShuffledSobolSequence>(false)),
      windowSequence(std::make_unique<ShuffledSobolSequence>(true)),
      waitEvent(false)
{
    currentSequence = fullImageSequence.get();
    statistics.deviceCount = renderEngine.deviceCount();
    if (ChangeManager* changes = ChangeManager::instance())
        changes->addUpdateObserver(this);
    observeProjectSettings();
    readProjectOptions();
    cameraSettings = std::make_unique<CameraSettings>(this);
    scene = std::make_unique<SceneGraph>(this);
    compiler.reset(new RenderDataCompiler(*this));
    asyncTonemapPassSet.insert(RENDER_PASS_BEAUTY);
    // Without the blend thread no image would ever come: the render has failed from the start.
    if (!startThread())
    {
        reportError("The render target's blend thread could not start: nothing renders");
        blendThreadMissing = true;
    }
}

RenderTarget::~RenderTarget()
{
    // The timer's callback runs on the message thread and re-arms the timer under the target
    // mutex: closing it under the mutex leaves nothing to re-arm it, and passing the callback
    // mutex waits for a callback already running. Neither is held while the blend thread, which
    // takes the target mutex, is stopped.
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        pollTimerClosed = true;
        stopTimer();
    }
    {
        const std::lock_guard<std::mutex> waitForCallback(pollCallbackMutex);
    }
    stopThreadWithoutKill(*this);
    // The compiler reports a finished compile under the target mutex: ended first for the same
    // reason. Its thread reads this pointer until the compiler's destructor has joined it, and a
    // reset would clear the pointer before the delete.
    if (compiler != nullptr)
    {
        CompilerDeleter()(compiler.get());
        static_cast<void>(compiler.release());
    }

    // The target, its settings objects and its scene graph drop their observations under the
    // target mutex: the change manager's lock comes first, as in a flush.
    const ChangeManager::LockHold changesHeld = ChangeManager::holdLock();
    std::lock_guard<std::recursive_mutex> lock(mutex);
    {
        std::lock_guard<std::recursive_mutex> consumerLock(consumerMutex);
        const std::vector<RenderingConsumer*> detached = consumers;
        for (RenderingConsumer* consumer : detached)
            consumer->onRenderTargetDetached();
    }
    handOverStatistics();
    if (ChangeManager* changes = ChangeManager::instance())
    {
        changes->removeUpdateObserver(this);
        changes->stopObserving(this);
    }
    infoScheduler.reset();
    keptData.reset();
    committedData.reset();
    scene.reset();
    renderLayerSettings.reset();
    renderPassSettings.reset();
    postProcSettings.reset();
    imagerSettings.reset();
    resolutionSettings.reset();
    kernelSettings.reset();
    environmentSettings.reset();
    cameraSettings.reset();
    currentSequence = nullptr;
    fullImageSequence.reset();
    windowSequence.reset();
}

// --- Nodes -------------------------------------------------------------------------------------

void RenderTarget::setRenderTargetNode(Node* renderTargetNode, Node* meshNode, Node* cameraNode, Node* previewNode)
{
    if (!hasOutputType(renderTargetNode, {PT_RENDERTARGET}) || !hasOutputType(meshNode, {PT_GEOMETRY}) ||
        !hasOutputType(cameraNode, {PT_CAMERA}) || !hasOutputType(previewNode, {PT_TEXTURE, PT_MATERIAL}))
    {
        reportError("Invalid render target node specified");
        return;
    }
    // Following the new nodes registers observations under the target mutex: the change
    // manager's lock comes first, as in a flush.
    const ChangeManager::LockHold changesHeld = ChangeManager::holdLock();
    std::lock_guard<std::recursive_mutex> lock(mutex);
    renderTargetNodes.given = renderTargetNode;
    meshNodes.given = meshNode;
    cameraNodes.given = cameraNode;
    previewNodes.given = previewNode;
    nodesChanged = true;
    update();
}

Node* RenderTarget::renderTargetNode() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return renderTargetNodes.resolved;
}

Node* RenderTarget::cameraNode() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return cameraSettings->followedNode();
}

Node* RenderTarget::resolutionNode() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return resolutionSettings->followedNode();
}

Node* RenderTarget::environmentNode() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return environmentSettings->followedNode();
}

Node* RenderTarget::imagerNode() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return imagerSettings->followedNode();
}

Node* RenderTarget::postProcessingNode() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return postProcSettings->followedNode();
}

Node* RenderTarget::kernelNode() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return kernelSettings->followedNode();
}

Node* RenderTarget::renderPassesNode() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return renderPassSettings->wipe->followedNode();
}

Node* RenderTarget::renderLayerNode() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return renderLayerSettings->followedNode();
}

Node* RenderTarget::meshNode() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    Node* mesh = scene->meshNode();
    return mesh != nullptr && mesh == materialBallMesh() ? nullptr : mesh;
}

Node* RenderTarget::previewNode() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return previewNodes.resolved;
}

// --- Rendering control -------------------------------------------------------------------------

void RenderTarget::restart()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    restartRequested = true;
    paused = false;
    {
        std::lock_guard<std::recursive_mutex> requestLock(requestMutex);
        infoScheduler->setPaused(false);
    }
    ++changeLevel;
    commitRenderData();
}

void RenderTarget::pause()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    stopTimer();
    paused = true;
    // The last state is blended once more.
    requestResults();
    // The poll that would let an uploaded hierarchy go is stopped: the compiler's thread is asked
    // now (it takes this mutex once the pause is done).
    if (compiler)
        compiler->askForHierarchyRelease();
    std::lock_guard<std::recursive_mutex> requestLock(requestMutex);
    infoScheduler->setPaused(true);
}

void RenderTarget::continueRendering()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!paused)
        return;
    paused = false;
    if (completeChangeLevel != committedChangeLevel.load())
    {
        ++changeLevel;
        commitRenderData();
    }
    else
        startPolling(true);
    std::lock_guard<std::recursive_mutex> requestLock(requestMutex);
    infoScheduler->setPaused(false);
}

std::uint64_t RenderTarget::currentChangeLevel() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return changeLevel;
}

std::uint64_t RenderTarget::renderRestartedChangeLevel() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return restartedChangeLevel;
}

std::uint64_t RenderTarget::completeLevel() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return completeChangeLevel;
}

RenderTarget::Bounds RenderTarget::sceneBounds() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return bounds;
}

void RenderTarget::setSceneBounds(const Bounds& sceneBounds)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    bounds = sceneBounds;
}

RenderTarget::Bounds RenderTarget::emptyBounds()
{
    return {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
}

bool isEmptyBounds(const RenderTarget::Bounds& bounds)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const float low = bounds[axis], high = bounds[axis + 3];
        if (!std::isfinite(low) || !std::isfinite(high) || low > high)
            return true;
    }
    return false;
}

// --- Project options ---------------------------------------------------------------------------

float RenderTarget::shutterTime() const
{
    return shutter.load();
}

std::uint32_t RenderTarget::shutterAlignment() const
{
    return alignment.load();
}

std::uint32_t RenderTarget::subsamplingValue() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return subsampling;
}

std::uint32_t RenderTarget::clayModeValue() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return clayMode;
}

Zizuza::Vec2<float> RenderTarget::shutterInterval() const
{
    // Lock-free: the scene graph asks while compiling on the compiler thread.
    const float time = shutter.load();
    switch (alignment.load())
    {
    case 2:
        return {-0.5f * time, 0.5f * time};
    case 1:
        return {-time, 0.0f};
    default:
        return {0.0f, time};
    }
}

float RenderTarget::maximumSamples() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return maxSamples;
}

Node* RenderTarget::projectSettingsNode() const
{
    ProjectManager* projects = ProjectManager::instance();
    if (projects == nullptr || !projects->project || !projects->project->settingsGraph)
        return nullptr;
    return projects->project->settingsGraph->projectSettingsNode();
}

void RenderTarget::observeProjectSettings()
{
    ChangeManager* changes = ChangeManager::instance();
    Node* settings = projectSettingsNode();
    if (changes != nullptr && settings != nullptr)
        changes->observe(settings, this, projectSettingsMask, nullptr);
}

void RenderTarget::readProjectOptions()
{
    const AttributeContainer& options = asNode(projectSettingsNode()).attributes();
    shutter = options.valueById(A_SHUTTER_TIME).getFloat();
    alignment = std::uint32_t(options.valueById(A_SHUTTER_ALIGNMENT).getInt());
    clayMode = std::uint32_t(options.valueById(A_CLAY_MODE).getInt());
    subsampling = std::uint32_t(options.valueById(A_SUBSAMPLING).getInt());
}

// --- Change events and the flush ---------------------------------------------------------------

void RenderTarget::notify(const ChangeEvent& event, void*)
{
    itemChanged(event);
}

void RenderTarget::itemChanged(const ChangeEvent& event)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    Node* settings = projectSettingsNode();
    if (event.item != nullptr && event.item == settings)
    {
        const AttributeContainer& options = settings->attributes();
        const std::uint32_t newAlignment = std::uint32_t(options.valueById(A_SHUTTER_ALIGNMENT).getInt());
        const float newTime = options.valueById(A_SHUTTER_TIME).getFloat();
        const std::uint32_t newClayMode = std::uint32_t(options.valueById(A_CLAY_MODE).getInt());
        const std::uint32_t newSubsampling = std::uint32_t(options.valueById(A_SUBSAMPLING).getInt());
        const float oldTime = shutter.load();
        const bool timeChanged = newTime != oldTime || std::isnan(newTime) || std::isnan(oldTime);
        const bool alignmentChanged = newAlignment != alignment.load();
        if (timeChanged)
            shutter = newTime;
        if (alignmentChanged)
            alignment = newAlignment;
        if ((timeChanged || alignmentChanged) && ChangeManager::instance() != nullptr)
            ChangeManager::instance()->notifyTimeChanged(TimeChange{TimeChange::SHUTTER_CHANGED, nullptr});
        if (newClayMode != clayMode)
        {
            clayMode = newClayMode;
            clayModeChangeLevel = ++changeLevel;
            commitRenderData();
        }
        // Takes effect at the next restart.
        subsampling = newSubsampling;
        return;
    }
    if (event.type == ITEM_DELETE)
        clearDeletedNode(event.item);
    nodesChanged = true;
}

void RenderTarget::clearDeletedNode(const NodeItem* item)
{
    if (item == nullptr)
        return;
    const bool previewDeleted = item == previewNodes.given || item == previewNodes.resolved;
    for (NodePair* pair : {&renderTargetNodes, &meshNodes, &cameraNodes, &previewNodes})
    {
        if (pair->given == item)
            pair->given = pair->resolved = nullptr;
        else if (pair->resolved == item)
            pair->resolved = nullptr;
    }
    if (previewDeleted)
        meshNodes = NodePair();
}

bool RenderTarget::heartbeat()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return true;
}

void RenderTarget::update()
{
    const ChangeManager::LockHold changesHeld = ChangeManager::holdLock();
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (nodesChanged)
        flushWithNewNodes();
    else if (renderTargetNodes.resolved != nullptr && flushEdits())
        compile();
}

void RenderTarget::flushWithNewNodes()
{
    nodesChanged = false;
    const std::uint64_t level = ++changeLevel;
    resolveNodes();
    if (renderTargetNodes.resolved != nullptr)
        pointSettingsAtNodes(level);
    else
        clearSettingsNodes(level);
    compile();
}

void RenderTarget::resolveNodes()
{
    ChangeManager* changes = ChangeManager::instance();
    if (changes != nullptr)
        changes->stopObserving(this);
    observeProjectSettings();
    for (NodePair* pair : {&renderTargetNodes, &meshNodes, &cameraNodes, &previewNodes})
    {
        if (pair->given == nullptr)
            pair->resolved = nullptr;
        else if (changes == nullptr)
            pair->resolved = resolveWithoutObserving(pair->given);
        else
        {
            NodeItem* reached = nullptr;
            changes->observeThroughLinkers(pair->given, reached, this, nodeMask, nullptr, this, linkerMask, nullptr);
            pair->resolved = reached != nullptr && reached->isNode() ? static_cast<Node*>(reached) : nullptr;
        }
    }
}

void RenderTarget::pointSettingsAtNodes(std::uint64_t level)
{
    Node* target = renderTargetNodes.resolved;
    followAtLevel(*cameraSettings, cameraNodes.resolved ? cameraNodes.resolved : nodeAtInput(target, P_CAMERA), level);
    followAtLevel(*environmentSettings, nodeAtInput(target, P_ENVIRONMENT), level);
    followAtLevel(*kernelSettings, nodeAtInput(target, P_KERNEL), level);
    followAtLevel(*resolutionSettings, nodeAtInput(target, P_RESOLUTION), level);
    followAtLevel(*imagerSettings, nodeAtInput(target, P_IMAGER), level);
    followAtLevel(*postProcSettings, nodeAtInput(target, P_POST_PROCESSING), level);
    followAtLevel(*renderPassSettings->wipe, nodeAtInput(target, P_RENDER_PASSES), level);
    followAtLevel(*renderPassSettings->noWipe, nodeAtInput(target, P_RENDER_PASSES), level);
    followAtLevel(*renderLayerSettings, nodeAtInput(target, P_RENDER_LAYER), level);
    Node* mesh = meshNodes.resolved ? meshNodes.resolved : nodeAtInput(target, P_MESH);
    scene->setNodes(mesh, previewNodes.resolved, environmentSettings->followedNode(), level);
    environmentSettings->setShaderIndex(std::int16_t(scene->shaderSystem().environmentIndex()), level);
    maxSamples = kernelSettings->maxSamples();
}

void RenderTarget::clearSettingsNodes(std::uint64_t level)
{
    stopTimer();
    renderTargetNodes.resolved = nullptr;
    followAtLevel(*cameraSettings, nullptr, level);
    followAtLevel(*environmentSettings, nullptr, level);
    followAtLevel(*kernelSettings, nullptr, level);
    followAtLevel(*resolutionSettings, nullptr, level);
    followAtLevel(*imagerSettings, nullptr, level);
    followAtLevel(*renderPassSettings->wipe, nullptr, level);
    followAtLevel(*renderPassSettings->noWipe, nullptr, level);
    followAtLevel(*renderLayerSettings, nullptr, level);
    followAtLevel(*postProcSettings, nullptr, level);
    scene->setNodes(nullptr, nullptr, nullptr, level);
    maxSamples = 0.0f;
    restartRequested = false;
    paused = false;
    regionMarginAllowed = true;
    RefPtr<RenderPassNoWipeData> noWipe;
    std::uint64_t noWipeLevel = 0;
    renderPassSettings->noWipe->get(noWipe, noWipeLevel);
    std::lock_guard<std::recursive_mutex> requestLock(requestMutex);
    infoScheduler->setup(level, true, RenderPassIdSet(), *noWipe, Zizuza::Vec2<unsigned>{0, 0});
    infoScheduler->setPaused(false);
}

bool RenderTarget::flushEdits()
{
    const std::uint64_t level = changeLevel + 1;
    cameraSettings->update(level);
    environmentSettings->update(level);
    kernelSettings->update(level);
    resolutionSettings->update(level);
    imagerSettings->update(level);
    renderPassSettings->wipe->update(level);
    renderPassSettings->noWipe->update(level);
    renderLayerSettings->update(level);
    postProcSettings->update(level);
    if (stampOf(*environmentSettings) == level)
        scene->setEnvironmentNode(environmentSettings->followedNode());
    scene->update(level);
    environmentSettings->setShaderIndex(std::int16_t(scene->shaderSystem().environmentIndex()), level);
    const float oldMaxSamples = maxSamples;
    maxSamples = kernelSettings->maxSamples();

    const std::uint64_t stamps[] = {
        stampOf(*cameraSettings),          stampOf(*environmentSettings),       stampOf(*kernelSettings),
        stampOf(*resolutionSettings),      stampOf(*imagerSettings),            stampOf(*renderPassSettings->wipe),
        stampOf(*renderPassSettings->noWipe), stampOf(*renderLayerSettings),    stampOf(*postProcSettings),
        scene->shaderSystem().changeLevel(), scene->geometryLevel(),            scene->emitterLevel(),
        scene->displacementLevel()};
    bool changed = maxSamples != oldMaxSamples;
    for (std::uint64_t stamp : stamps)
        changed = changed || stamp == level;
    if (!changed)
        return false;
    changeLevel = level;
    return true;
}

void RenderTarget::compile()
{
    // No compiler only while the target is being destroyed.
    if (!compiler)
        return;
    if (asyncCallback != nullptr && compiler->hasThread())
    {
        if (compiler->compileAsync(*scene, changeLevel))
            compilePending = true;
    }
    else
    {
        compiler->compile(*scene, changeLevel);
        // The synchronous compile took over what an asynchronous one still had running; that
        // one's report is dropped as stale, so nothing else would clear its pending mark, and
        // no scene would be committed again.
        compilePending = false;
    }
    if (compilePending)
        return;
    commitCompiled();
    // An update the compiler had nothing to do for (a camera or settings edit) was taken over
    // here: its client hears of its end now, as it would from the compiler's thread, or it would
    // wait for a report that never comes.
    if (asyncCallback != nullptr)
        asyncCallback(changeLevel, asyncUserData);
}

// Under the target mutex. Every update that finds the scene failed tells it again: its change
// level will never have an image.
void RenderTarget::commitCompiled()
{
    if (compiler->geometryFailed())
    {
        compileFailureUntold = true;
        compileFailed = true;
        notify();
        return;
    }
    compileFailed = false;
    commitRenderData();
}

void RenderTarget::setAsyncUpdateCallback(AsyncUpdateCallback callback, void* userData)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    asyncCallback = callback;
    asyncUserData = userData;
}

void RenderTarget::onCompileFinished()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!compilePending)
        return;
    compilePending = false;
    commitCompiled();
    if (asyncCallback != nullptr)
        asyncCallback(changeLevel, asyncUserData);
}
