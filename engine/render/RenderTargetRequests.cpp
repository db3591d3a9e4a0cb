/*
 * Serves the calls that set what is rendered and the ones that need an answer from the render
 * threads. A changed region or tonemap setting raises the change level and commits; an unchanged
 * one leaves both alone. A pick, white point or HDR request is posted into a single set of request
 * fields, then the caller sleeps until the count of pending answers reaches zero or the time-out
 * passes, while render threads take the request and deliver into the same fields. pickMutex keeps
 * a second request out until the first is over. Locks are taken in the order pickMutex, mutex,
 * requestMutex, and the wait for answers holds neither of the last two.
 */
#include "render/RenderTarget.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "base/Log.h"
#include "geometry/scene/SceneGraph.h"
#include "image/RenderResult.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "project/ProjectManager.h"
#include "render/RenderPassesInfoScheduler.h"
#include "render/RenderPassesInfoTask.h"
#include "render/RenderThread.h"
#include "shaders/ShaderInfo.h"
#include "shaders/ShaderSystem.h"

namespace renderTargetRequestsDetail
{
// How long a caller waits for the render threads between two looks at the pending answers.
constexpr int answerPollMs = 100;

template <typename T>
bool contains(const std::vector<T>& list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Removes every entry equal to the value; a value that is not in the list leaves it as it was.
template <typename T>
void eraseValue(std::vector<T>& list, const T& value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// Decides whether an HDR load succeeded: threads may all have answered without one usable image,
// and the result is then still empty.
bool hasImage(const RenderResult& result)
{
    return result.pixels() != nullptr && result.width() > 0 && result.height() > 0;
}

RenderTarget::PickIntersection intersectionOf(const PickHit& hit, Node* material, Node* geometry,
                                              NodePin* materialPin = nullptr)
{
    RenderTarget::PickIntersection intersection;
    intersection.materialNode = material;
    // A pin is reported only together with its material node, so a caller may look up a slot's pin
    // without first checking that the slot named a node.
    intersection.materialPin = material != nullptr ? materialPin : nullptr;
    intersection.geometryNode = geometry;
    intersection.distance = hit.distance;
    intersection.position = {hit.position[0], hit.position[1], hit.position[2]};
    intersection.geometricNormal = {hit.geometricNormal[0], hit.geometricNormal[1], hit.geometricNormal[2]};
    intersection.shadingNormal = {hit.shadingNormal[0], hit.shadingNormal[1], hit.shadingNormal[2]};
    return intersection;
}

// Null for an index past the end as well as for a slot without an entry, so hit indices can be
// passed in unchecked.
Node* slotNode(const std::vector<ShaderSystem::Slot>& slots, std::uint32_t index)
{
    if (index >= slots.size() || slots[index].entry == nullptr)
        return nullptr;
    return slots[index].entry->node;
}

NodePin* slotPin(const std::vector<ShaderSystem::Slot>& slots, std::uint32_t index)
{
    return index < slots.size() ? slots[index].pin : nullptr;
}

// Null when there is no project manager or no open project; a caller comparing graphs has to rule
// out null on its own side too.
RootNodeGraph* projectRootGraph()
{
    ProjectManager* manager = ProjectManager::instance();
    return manager != nullptr && manager->project ? manager->project->sceneGraph.get() : nullptr;
}
} // namespace renderTargetRequestsDetail

using namespace renderTargetRequestsDetail;

// --- Render region -----------------------------------------------------------------------------

void RenderTarget::setRenderRegion(bool active, Zizuza::Vec2<std::uint32_t> cornerA,
                                   Zizuza::Vec2<std::uint32_t> cornerB)
{
    // Ordered per axis, so any two opposite corners describe the region: (10, 80) and (40, 20)
    // become minimum (10, 20) and maximum (40, 80).
    const std::uint32_t minimum[2] = {std::min(cornerA.x, cornerB.x), std::min(cornerA.y, cornerB.y)};
    const std::uint32_t maximum[2] = {std::max(cornerA.x, cornerB.x), std::max(cornerA.y, cornerB.y)};
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const bool cornersDiffer = minimum[0] != regionMin[0] || minimum[1] != regionMin[1] ||
                               maximum[0] != regionMax[0] || maximum[1] != regionMax[1];
    // Corners count only while the region is active. Switching off a region that is already off
    // returns here and keeps the stored corners, whatever corners come with the call; a change of
    // the flag always goes on and stores them.
    if (active == regionActive && !(active && cornersDiffer))
        return;
    regionActive = active;
    std::copy(minimum, minimum + 2, regionMin);
    std::copy(maximum, maximum + 2, regionMax);
    regionChanged = true;
    ++changeLevel;
    commitRenderData();
}

void RenderTarget::renderRegion(bool& active, Zizuza::Vec2<std::uint32_t>& minimum,
                                Zizuza::Vec2<std::uint32_t>& maximum) const
{
    // One lock for all three values, so the flag and the corners come from the same
    // setRenderRegion call.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    active = regionActive;
    minimum = {regionMin[0], regionMin[1]};
    maximum = {regionMax[0], regionMax[1]};
}

// --- Tonemapping of the delivered images -------------------------------------------------------

void RenderTarget::setAsyncTonemapType(std::uint32_t type)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Setting the type already in use must not raise the level, since threads are matched to
    // requests by the level they have applied.
    if (type == asyncTonemapTypeValue)
        return;
    asyncTonemapTypeValue = type;
    ++changeLevel;
    commitRenderData();
}

std::uint32_t RenderTarget::asyncTonemapType() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return asyncTonemapTypeValue;
}

bool RenderTarget::setAsyncTonemapPasses(const RenderPassIdSet& passes)
{
    // Keeps the stored set from becoming empty through this call, as firstAsyncTonemapPass reads
    // its first member.
    if (passes.empty())
    {
        reportError("async tonemap passes set cannot be empty");
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Equal size plus subset means equal members, whatever their order. A set that differs only in
    // order is therefore not stored: with {info, beauty} in use, passing {beauty, info} returns
    // true and the first pass stays info.
    const bool same = passes.size() == asyncTonemapPassSet.size() &&
                      RenderPassIdSet::isSubsetOf(passes, asyncTonemapPassSet);
    if (same)
        return true;
    asyncTonemapPassSet = passes;
    ++changeLevel;
    commitRenderData();
    return true;
}

RenderPassIdSet RenderTarget::asyncTonemapPasses() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return asyncTonemapPassSet;
}

bool RenderTarget::setAsyncTonemapPass(RenderPassId pass)
{
    RenderPassIdSet passes;
    passes.insert(pass);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Takes the same mutex again, which works because it is recursive.
    return setAsyncTonemapPasses(passes);
}

RenderPassId RenderTarget::firstAsyncTonemapPass() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (asyncTonemapPassSet.empty())
    {
        // Reported, and answered with the beauty pass so that the caller still gets a valid id.
        reportError("async tonemap passes set is empty");
        return RENDER_PASS_BEAUTY;
    }
    return asyncTonemapPassSet[0];
}

// --- Requests answered by the render threads ---------------------------------------------------

std::vector<RenderTarget::RenderThread*> RenderTarget::registeredThreads() const
{
    // Takes no lock itself: the callers hold the target mutex, which guards the thread list.
    std::vector<RenderThread*> threads;
    for (const RenderThreadEntry& entry : renderThreads)
        threads.push_back(entry.thread);
    return threads;
}

std::int32_t RenderTarget::pendingRequestAnswers() const
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex);
    return pendingAnswers;
}

void RenderTarget::setRequestTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex);
    requestTimeout = timeout;
}

// Returns true once no answer is pending, false after the time-out. Call it without the target
// mutex: deliverHdrResult needs that mutex, so a caller holding it would keep out the very answers
// it waits for.
bool RenderTarget::waitForAnswers(const char* request)
{
    std::chrono::milliseconds timeout;
    {
        // Read once, so a new time-out applies from the next request on.
        std::lock_guard<std::recursive_mutex> lock(requestMutex);
        timeout = requestTimeout;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        {
            std::lock_guard<std::recursive_mutex> lock(requestMutex);
            // The count decides, not the event: releaseRequestsOf signals even when other answers
            // are still due. It is looked at before the deadline, so an answer that came in during
            // the last sleep still counts.
            if (pendingAnswers <= 0)
                return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            reportError("The render threads did not answer the %s request within %lld ms.", request,
                        static_cast<long long>(timeout.count()));
            std::lock_guard<std::recursive_mutex> lock(requestMutex);
            // Withdraws the request. Late deliveries then find pickTaken or hdrActive false and
            // are dropped, and hdrResult no longer points to an object that the caller is about to
            // take back.
            clearRequests();
            return false;
        }
        // The sleep is not cut to the time left, so a failure can come up to one poll late: with a
        // time-out of 150 ms and no signal, the looks fall at about 0, 100 and 200 ms.
        waitEvent.wait(answerPollMs);
    }
}

// Called with requestMutex held. It leaves pickHits and whitePoint alone; postPickRequest resets
// those when the next pick begins.
void RenderTarget::clearRequests()
{
    pendingAnswers = 0;
    pickKind = 0;
    pickTaken = false;
    pickExpectedFrom.clear();
    hdrActive = false;
    hdrResult = nullptr;
    hdrTakenBy.clear();
    hdrExpectedFrom.clear();
    hdrDelivered = 0;
}

// Called with the target mutex held, for the thread list. The kind must not be 0, because 0 in
// pickKind means that no pick is waiting to be taken.
void RenderTarget::postPickRequest(std::uint32_t kind, std::uint32_t x, std::uint32_t y)
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex);
    clearRequests();
    pickKind = kind;
    pickX = x;
    pickY = y;
    // One answer however many threads are registered, because the first thread to take a pick
    // clears it for the others.
    pendingAnswers = 1;
    pickHits.clear();
    // What the caller gets when all the asked threads leave before answering: the wait then
    // succeeds with no hits and this colour.
    whitePoint = {1.0f, 1.0f, 1.0f};
    pickExpectedFrom = registeredThreads();
}

bool RenderTarget::pick(std::uint32_t x, std::uint32_t y, bool objectLayers, bool filterDuplicates,
                        bool selectPreview, std::vector<PickIntersection>& intersections)
{
    // Cleared before any check, so a failed pick leaves no hits of an earlier one behind.
    intersections.clear();
    // The hits are mapped to the scene graph's nodes, which an edit on another thread may be
    // destroying: edits hold the change manager's lock, and so does the pick, from before its
    // own locks until the caller has the nodes. The render threads answer without it.
    const ChangeManager::LockHold changesHeld = ChangeManager::holdLock();
    // Held to the end: the request fields have room for one request, and a second caller would
    // overwrite it.
    std::lock_guard<std::recursive_mutex> pickLock(pickMutex);
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (renderThreads.empty())
        {
            reportError("Could not pick, because we have no render threads.");
            return false;
        }
        // The geometry was built for a level that is not yet complete, so hits on what is being
        // rendered could not be matched to it. With level 0 complete, geometry of level 0 can be
        // picked and geometry of level 1 is refused.
        if (scene->geometryLevel() > completeChangeLevel)
        {
            reportError("Could not pick materials, because the geometry has changed and rendering is paused.");
            return false;
        }
        postPickRequest(1, x, y);
        wakeRenderThreads();
    }
    if (!waitForAnswers("pick"))
        return false;
    std::vector<PickHit> hits;
    {
        std::lock_guard<std::recursive_mutex> lock(requestMutex);
        // Moved out under the lock, so the mapping works on its own list and needs requestMutex no
        // longer.
        hits.swap(pickHits);
    }
    Node* previewToSelect = mapPickHits(hits, objectLayers, filterDuplicates, selectPreview, intersections);
    // Selected outside the target mutex: the selection observers may call into the target.
    if (previewToSelect != nullptr)
        if (ChangeManager* changes = ChangeManager::instance())
        {
            changes->clearSelection();
            changes->select(previewToSelect, false, true);
        }
    return true;
}

// Turns slot and layer indices into nodes. The return value is non-null only when the material
// ball was picked with selectPreview set; it is the node the caller should select, and the list
// stays empty then.
Node* RenderTarget::mapPickHits(const std::vector<PickHit>& hits, bool objectLayers, bool filterDuplicates,
                                bool selectPreview, std::vector<PickIntersection>& intersections)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    Node* ball = materialBallMesh();
    if (ball != nullptr && scene->meshNode() == ball)
    {
        if (selectPreview)
        {
            Node* preview = previewNodes.resolved;
            // The explicit null test on the root graph is needed: a preview without a root graph
            // would otherwise equal the null that projectRootGraph gives when no project is open.
            const bool inProject = preview != nullptr && meshNodes.resolved != nullptr &&
                                   preview->rootGraph() != nullptr && preview->rootGraph() == projectRootGraph();
            return inProject ? preview : nullptr;
        }
        // The ball stands for no node of the scene, so just the first hit is reported, with its
        // geometry data and without nodes.
        if (!hits.empty())
            intersections.push_back(intersectionOf(hits.front(), nullptr, nullptr));
        return nullptr;
    }

    const ShaderSystem& shaders = scene->shaderSystem();
    const std::vector<Node*>& owners = scene->layerOwners();
    // An edit since the last flush may have deleted nodes that the slots and owners still name
    // (the deletion only marks them for a rebuild): the hits then name no node.
    const bool nodesCurrent = !shaders.fullRecompilePending() && !scene->fullRebuildPending() &&
                              !scene->materialRebuildPending();
    std::set<const Node*> returned;
    for (const PickHit& hit : hits)
    {
        Node* material = nullptr;
        Node* geometry = nullptr;
        if (nodesCurrent)
        {
            material = objectLayers ? slotNode(shaders.objectLayerSlotList(), hit.objectIndex)
                                    : slotNode(shaders.materialSlotList(), hit.materialIndex);
            // The mesh is looked up only for a hit without a material, so an intersection names a
            // material or a geometry node, never both.
            if (material == nullptr && hit.objectIndex < owners.size())
                geometry = owners[hit.objectIndex];
        }
        // The key is the material, else the mesh. Hits on one material through different pins thus
        // collapse into the first, and so do all hits that name no node, as they share the null
        // key. Without the filter nothing is inserted.
        if (filterDuplicates && !returned.insert(material != nullptr ? material : geometry).second)
            continue;
        const auto& slots = objectLayers ? shaders.objectLayerSlotList() : shaders.materialSlotList();
        // The pin must come from the same list and index as the material. It is read even when the
        // nodes are out of date, but intersectionOf drops it then because the material is null.
        intersections.push_back(
            intersectionOf(hit, material, geometry, slotPin(slots, objectLayers ? hit.objectIndex : hit.materialIndex)));
    }
    return nullptr;
}

// Works like pick with another kind, but needs no change manager lock because the answer is a
// colour and no node is touched.
bool RenderTarget::pickWhitePoint(std::uint32_t x, std::uint32_t y, Zizuza::Vec3<float>& colour)
{
    std::lock_guard<std::recursive_mutex> pickLock(pickMutex);
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (renderThreads.empty())
        {
            reportError("Could not pick focus depth, because we have no render threads.");
            return false;
        }
        // Not woken: the render threads take it on their next pass through their loop.
        postPickRequest(2, x, y);
    }
    if (!waitForAnswers("white point"))
        return false;
    std::lock_guard<std::recursive_mutex> lock(requestMutex);
    // Copied while pickMutex is still held; otherwise the next pick could reset the colour first.
    colour = whitePoint;
    return true;
}

bool RenderTarget::loadHdrResult(RenderPassId pass, std::uint32_t tonemapType, RenderResult& result)
{
    std::lock_guard<std::recursive_mutex> pickLock(pickMutex);
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (renderThreads.empty())
        {
            reportError("Could not load HDR result, because we have no render threads.");
            return false;
        }
        // Info passes are answered from the scheduler's own results, with no request to the render
        // threads and no wait.
        if (pass >= RENDER_PASS_INFO_OFFSET)
        {
            std::lock_guard<std::recursive_mutex> requestLock(requestMutex);
            return infoScheduler->loadHdrResult(pass, tonemapType != 0, result);
        }
        result.renderPassId = pass;
        // The threads' images are added onto this object, so it has to start out empty.
        result.clearAll();
        {
            std::lock_guard<std::recursive_mutex> requestLock(requestMutex);
            clearRequests();
            hdrActive = true;
            hdrPass = pass;
            hdrTonemapType = tonemapType;
            // The render threads write into the caller's object through this pointer. It stays
            // valid because the caller is blocked here until clearRequests has taken it back.
            hdrResult = &result;
            hdrExpectedFrom = registeredThreads();
            // Unlike a pick, each registered thread owes an answer, since each holds only its own
            // share of the samples.
            pendingAnswers = static_cast<std::int32_t>(hdrExpectedFrom.size());
        }
        wakeRenderThreads();
    }
    const bool answered = waitForAnswers("HDR result");
    {
        std::lock_guard<std::recursive_mutex> lock(requestMutex);
        // Needed after success too, so that hdrResult does not outlive this call.
        clearRequests();
    }
    if (!answered)
        return false;
    result.finishIncrementalBlend();
    // The render threads know the samples they added; the goal and the time are the blend's, as
    // in the lent images.
    Zizuza::Vec2<std::uint32_t> size{0, 0};
    std::uint64_t level = 0;
    Zizuza::RenderPassStats statistics;
    // Size and level are not used. A pass without statistics gives the default record, whose
    // values then go into the result.
    renderPassStatistics(pass, size, level, statistics);
    result.maxSamples = statistics.maxSamples;
    result.renderTime = statistics.renderTime;
    return hasImage(result);
}

void RenderTarget::wakeRenderThreads()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    for (const RenderThreadEntry& entry : renderThreads)
        entry.thread->notify();
}

// --- The render threads' side ------------------------------------------------------------------

bool RenderTarget::takePickRequest(RenderThread* thread, std::uint32_t& x, std::uint32_t& y, std::uint32_t& kind)
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex);
    // A thread that has not yet applied the committed level would pick in an older scene. It is
    // refused, and the request stays open for another thread or for its own later try.
    if (pickKind == 0 || thread == nullptr || thread->appliedChangeLevel() != committedChangeLevel.load())
        return false;
    x = pickX;
    y = pickY;
    kind = pickKind;
    // One thread serves a pick.
    pickKind = 0;
    pickTaken = true;
    return true;
}

void RenderTarget::deliverPickResults(const std::vector<PickHit>& hits, const Zizuza::Vec3<float>& colour)
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex);
    // A pick given up after its time-out no longer waits for this answer.
    if (!pickTaken)
        return;
    pickTaken = false;
    pickHits = hits;
    whitePoint = colour;
    --pendingAnswers;
    waitEvent.signal();
}

// The thread's level is not checked here, unlike for a pick: a thread that lags behind must still
// answer so that the count can fall, and deliverHdrResult leaves its image out.
bool RenderTarget::takeHdrRequest(RenderThread* thread, RenderPassId& pass, std::uint32_t& tonemapType)
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex);
    // Only the threads counted when the request was posted answer it: a later one would lower
    // the count of answers below what the waiting caller still needs.
    if (!hdrActive || !contains(hdrExpectedFrom, thread) || contains(hdrTakenBy, thread))
        return false;
    // Noted at once, so the same thread cannot take the request again and answer twice.
    hdrTakenBy.push_back(thread);
    pass = hdrPass;
    tonemapType = hdrTonemapType;
    return true;
}

// Null is a valid answer, from a thread with nothing to give: it lowers the count and adds no
// image.
void RenderTarget::deliverHdrResult(RenderResult* resultOrNull)
{
    // The committed level and the subsampling in use are the target mutex's.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    std::lock_guard<std::recursive_mutex> requestLock(requestMutex);
    // Answers of a request given up after its time-out are not counted against a newer one.
    if (!hdrActive || hdrDelivered >= hdrTakenBy.size())
        return;
    ++hdrDelivered;
    // Images of another level or subsampling would blend different pictures. They are skipped, yet
    // the answer still counts below, so the caller does not run into the time-out.
    if (resultOrNull != nullptr && hdrResult != nullptr && resultOrNull->changeLevel == committedChangeLevel.load() &&
        resultOrNull->subsampling == static_cast<std::uint32_t>(subsamplingInUse))
        hdrResult->accumulate(*resultOrNull);
    if (--pendingAnswers <= 0)
        waitEvent.signal();
}

// Hands out a task only to a thread at the scheduler's level; any other thread gets a null
// reference.
RefPtr<RenderPassesInfoTask> RenderTarget::takeInfoJob(RenderThread* thread)
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex);
    if (thread == nullptr || thread->appliedChangeLevel() != infoScheduler->level())
        return RefPtr<RenderPassesInfoTask>();
    return infoScheduler->nextTask();
}

void RenderTarget::deliverInfoJob(const RefPtr<RenderPassesInfoTask>& job)
{
    if (!job)
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    std::lock_guard<std::recursive_mutex> requestLock(requestMutex);
    infoScheduler->taskFinished(job);
    // A pass in infoPasses wakes the blend thread after each finished task, not just when all of
    // them are done.
    if (infoPasses.contains(job->passId))
    {
        infoRequest = true;
        wakeBlendThread();
    }
    if (!infoScheduler->allComplete())
        return;
    // With the last task done, a blend that is needed anyway is started through requestResults;
    // otherwise the blend thread is woken for the info passes alone.
    if (blendNeeded)
        requestResults();
    else
    {
        infoRequest = true;
        wakeBlendThread();
    }
}

// Takes a leaving thread out of the open request, so the caller does not wait for it. If two
// threads were asked to pick, the first to leave changes nothing for the caller; when the second
// leaves, the wait ends as answered, with no hits.
void RenderTarget::releaseRequestsOf(RenderThread* thread)
{
    {
        std::lock_guard<std::recursive_mutex> lock(requestMutex);
        eraseValue(pickExpectedFrom, thread);
        // A pick nobody took: with no thread left that was asked, nobody will answer it.
        if (pickKind != 0 && pickExpectedFrom.empty())
        {
            pickKind = 0;
            pendingAnswers = 0;
        }
        // Only a thread that has not taken the request is written off, since one that has is
        // counted on delivery. With two threads, of which the first has answered (2 to 1), writing
        // off the first would end the wait while the second still owes its image. This has to run
        // before the thread is erased from hdrExpectedFrom.
        if (hdrActive && contains(hdrExpectedFrom, thread) && !contains(hdrTakenBy, thread))
            --pendingAnswers;
        eraseValue(hdrExpectedFrom, thread);
        // Signalled whether or not the count fell; the waiting caller looks at it again.
        waitEvent.signal();
    }
    std::lock_guard<std::mutex> failureLock(failureMutex);
    eraseValue(failedThreads, thread);
}

// --- Statistics --------------------------------------------------------------------------------

void RenderTarget::renderPassStatistics(RenderPassId pass, Zizuza::Vec2<std::uint32_t>& size, std::uint64_t& level,
                                        Zizuza::RenderPassStats& record)
{
    // Held over both reads, so size, level and statistics belong to the same images; several
    // readers may hold it at once.
    std::shared_lock<std::shared_mutex> readLock(renderResultsLock);
    readImageFacts(size, level);
    // Stays the default record when no statistics exist for the pass, which the caller is not
    // told.
    record = Zizuza::RenderPassStats();
    for (const Zizuza::RenderPassStats& candidate : passStatistics)
        if (candidate.renderPassId == pass)
        {
            record = candidate;
            break;
        }
}

void RenderTarget::allRenderPassesStatistics(Zizuza::Vec2<std::uint32_t>& size, std::uint64_t& level,
                                             std::vector<Zizuza::RenderPassStats>& list)
{
    std::shared_lock<std::shared_mutex> readLock(renderResultsLock);
    readImageFacts(size, level);
    list = passStatistics;
}

// Expects the caller to hold renderResultsLock. The first image speaks for all of them; without
// images the size is 0 x 0 and the level 0.
void RenderTarget::readImageFacts(Zizuza::Vec2<std::uint32_t>& size, std::uint64_t& level) const
{
    const RefPtr<RenderResult> first = renderResults.empty() ? RefPtr<RenderResult>() : renderResults.at(0);
    size = first ? Zizuza::Vec2<std::uint32_t>{first->width(), first->height()} : Zizuza::Vec2<std::uint32_t>{0, 0};
    level = first ? first->changeLevel : 0;
}

DeviceMemoryStatistics RenderTarget::memoryStatistics() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return memoryStats;
}

void RenderTarget::geometryStatistics(std::uint32_t& triangles, std::uint32_t& displacementTriangles,
                                      std::uint32_t& hairSegments, std::uint32_t& meshes) const
{
    // One lock for the four counts, so they are not mixed from two updates.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    triangles = statistics.triangles;
    displacementTriangles = statistics.displacementTriangles;
    hairSegments = statistics.hairSegments;
    meshes = statistics.meshes;
}
