/*
 * Shares out sample passes among the registered render threads and decides, from what they report,
 * when their results are due for a blend. A thread is registered and handed its data by
 * addRenderThread, gets passes from nextWork once the level it applied is the committed one, and
 * returns its progress through reportProgress. Samples given and samples done are totalled apart:
 * the first limits what is handed out, the second tells when enough is rendered. The thread
 * entries and totals are guarded by one recursive mutex, since public methods call each other with
 * it held; the private helpers for entries, totals and thresholds expect their caller to hold it.
 */
#include "render/RenderTarget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "geometry/DeferredRelease.h"
#include "nodes/NodeTypes.h"
#include "render/RenderDataCompiler.h"
#include "render/KernelSettingsData.h"
#include "render/RenderThread.h"
#include "render/RenderWindow.h"
#include "render/ResolutionSettings.h"
#include "render/ShuffledSobolSequence.h"

void RenderTarget::addRenderThread(RenderThread* thread)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // A null or already registered thread is ignored: a second entry would count its samples
    // twice.
    if (thread == nullptr || findEntry(thread) != nullptr)
        return;
    RenderThreadEntry entry;
    entry.thread = thread;
    renderThreads.push_back(entry);
    // Both sequences learn the thread count, not just the current one, because updateRenderWindow
    // can switch between them at a later snapshot.
    fullImageSequence->setInterval(std::uint32_t(renderThreads.size()));
    windowSequence->setInterval(std::uint32_t(renderThreads.size()));
    updateDeviceStatistics();
    if (compilePending)
        return;
    // Level 0 stands for nothing committed: this is the first thread, or the first after the last
    // one left.
    if (committedChangeLevel.load() == 0)
    {
        commitRenderData();
        return;
    }
    // The others keep rendering what they have; the newcomer needs all of that at once, at the
    // committed level. Edits that wait for a commit are not in it: a newcomer at their level would
    // answer no result request, and the blend, and with it every later commit, would wait for it
    // for good.
    thread->setRenderData(everythingCommitted());
    requestResults();
}

void RenderTarget::removeRenderThread(RenderThread* thread)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const auto found = std::find_if(renderThreads.begin(), renderThreads.end(),
                                    [thread](const RenderThreadEntry& entry) { return entry.thread == thread; });
    if (found == renderThreads.end())
        return;
    renderThreads.erase(found);
    // The totals lose what the leaving thread had rendered or was given. If it had 3 samples done
    // and the other 5, done drops from 8 to 5, and the rest is handed out again up to the maximum.
    recomputeSampleTotals();
    if (!renderThreads.empty())
    {
        fullImageSequence->setInterval(std::uint32_t(renderThreads.size()));
        windowSequence->setInterval(std::uint32_t(renderThreads.size()));
    }
    updateDeviceStatistics();
    // Requests posted to the leaving thread must not wait for it.
    releaseRequestsOf(thread);
    if (renderThreads.empty())
    {
        // The next thread gets a fresh commit: nothing it could answer is awaited.
        committedChangeLevel = 0;
        completeChangeLevel = 0;
        committedData.reset();
        awaitingResults = false;
        return;
    }
    // The others may all have answered already.
    queueBlendIfDue();
}

void RenderTarget::updateDeviceStatistics()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // This is a high-water mark, so it stays when threads leave, unlike the failed count below,
    // which is taken anew on each call.
    statistics.maxRenderThreads = std::max(statistics.maxRenderThreads, std::uint32_t(renderThreads.size()));
    std::uint32_t failed = 0;
    std::vector<RenderDevice*> devices;
    for (const RenderThreadEntry& entry : renderThreads)
    {
        if (entry.thread->renderStatus() != 0)
            ++failed;
        devices.push_back(&entry.thread->renderDevice());
    }
    statistics.failedRenderThreads = failed;
    memoryStats = DeviceMemoryStatistics::combine(devices);
    statistics.usedMemory = memoryStats.usedMemory;
}

void RenderTarget::updateRenderWindow(const RenderTargetData& snapshot)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const Zizuza::Vec2<std::uint32_t> size = filmSize(snapshot);
    const RenderWindow window = renderWindowFor(size, regionActive, regionMin, regionMax, regionMarginAllowed);
    const RenderWorkItem& item = window.item;
    // Compares with the old work item, so it has to come before workItem is replaced. Only an
    // active region that really moved starts the window sequence over; an edit that leaves it in
    // place continues the sequence.
    const bool regionMoved = !std::equal(item.regionMin, item.regionMin + 2, workItem.regionMin) ||
                             !std::equal(item.regionMax, item.regionMax + 2, workItem.regionMax);
    if (regionActive && regionMoved)
        windowSequence->reset(true);
    workItem = item;
    areaFraction = window.areaFraction;

    // The region's maximum is inclusive: on a 64 x 48 film the whole image ends at 63, 47, hence
    // the + 1.
    const bool wholeImage = item.regionMin[0] == 0 && item.regionMin[1] == 0 && item.regionMax[0] + 1 >= size.x &&
                            item.regionMax[1] + 1 >= size.y;
    const auto* kernel = snapshot.setting(SettingsPart::Kernel).as<KernelSettingsData>();
    // With this kernel there is no current sequence, and nextWork then gives passes without sample
    // rows.
    if (kernel != nullptr && kernel->nodeType == NT_KERN_PMC)
        currentSequence = nullptr;
    else
        currentSequence = wholeImage ? fullImageSequence.get() : windowSequence.get();
}

// Fills the request with the current window and as many passes as the limits allow. A thread that
// is unregistered, or whose applied level is not the committed one, still gets the window but zero
// passes.
void RenderTarget::nextWork(RenderThread* thread, RenderWorkRequest& request, std::uint32_t steps)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    RenderThreadEntry* entry = findEntry(thread);
    request.reset();
    request.item = workItem;
    request.areaFraction = areaFraction;
    const bool renders = entry != nullptr && rendersCommittedData(thread);
    float given = 0.0f;
    // Zero steps count as one. The total grows inside the loop, so a later step sees the earlier
    // ones: at 22 of 23 samples, a first step counting 1 reaches the maximum and the second ends
    // the loop.
    for (std::uint32_t step = 0; renders && step < std::max(steps, 1u); ++step)
    {
        std::uint32_t passes = 0;
        // While the minimum display samples are awaited, a pause does not hold passes back; the
        // image could not appear without them.
        if (waitMinDisplay)
            passes = totalSamplesGiven < float(minDisplaySamples) ? 1 : 0;
        else
            passes = totalSamplesGiven < maxSamples && !paused ? 1 : 0;
        if (passes == 0 || !(areaFraction > 0.0))
            break;
        if (!waitMinDisplay)
            passes = passesForWindow(passes, areaFraction);
        // Samples are counted over the whole film, so a pass over a quarter of it counts 0.25.
        const float stepGiven = float(double(passes) * areaFraction);
        // Must run before totalSamplesGiven is raised below, as it compares the total without and
        // with this step.
        checkSampleThresholds(stepGiven);
        if (currentSequence != nullptr)
        {
            request.sampleRows.reserve(request.sampleRows.size() + std::size_t(passes) * RenderWorkRequest::wordsPerPass);
            for (std::uint32_t pass = 0; pass < passes; ++pass)
            {
                // The row is copied before advance moves the sequence on. Both happen under the
                // mutex, so two threads cannot read the same position.
                const std::uint32_t* row = currentSequence->current();
                request.sampleRows.insert(request.sampleRows.end(), row, row + RenderWorkRequest::wordsPerPass);
                currentSequence->advance();
            }
        }
        request.passCount += passes;
        totalSamplesGiven += stepGiven;
        given += stepGiven;
    }
    if (entry != nullptr)
        entry->samplesGiven = given;
    updateRenderClock(request.passCount != 0);
}

// The samplesDone passed in is the thread's running total, not an increment, and replaces the
// entry's value.
void RenderTarget::reportProgress(RenderThread* thread, bool ok, std::int32_t answeredRequest, float samplesDone)
{
    // Consumers are told outside the target mutex, which their own calls may take.
    if (!ok)
        notifyRenderFailure();
    else
        failureReported = false;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    RenderThreadEntry* entry = findEntry(thread);
    if (entry == nullptr)
        return;
    // Read before the totals are rebuilt, so that the last check can tell which report reached the
    // maximum.
    const float oldDone = totalSamplesDone;
    const bool current = rendersCommittedData(thread);
    // Samples of a thread at another level belong to a different image and stay out of the totals.
    if (current && ok && (entry->samplesGiven != 0.0f || entry->samplesDone != samplesDone))
    {
        entry->samplesGiven = 0.0f;
        entry->samplesDone = samplesDone;
        recomputeSampleTotals();
    }
    else if (!ok && (entry->samplesGiven != 0.0f || entry->samplesDone != 0.0f))
    {
        // A failed thread's samples reach no image, and those it was given stay undone: the
        // other threads render them, or the render would wait for them for good.
        entry->samplesGiven = 0.0f;
        entry->samplesDone = 0.0f;
        recomputeSampleTotals();
    }
    entry->answeredRequest = answeredRequest;
    if (!ok)
        awaitingResults = false;
    if (!current)
        return;
    queueBlendIfDue();
    checkInfoTask();
    // True for the report that takes the total over the limit, such as 22 to 23 of 23; later ones
    // find oldDone already there. A blend still needed takes precedence.
    if (samplesDone > 0.0f && !blendNeeded && maxSamples > oldDone && totalSamplesDone >= maxSamples)
    {
        infoRequest = true;
        wakeBlendThread();
    }
}

std::size_t RenderTarget::renderThreadCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return renderThreads.size();
}

RenderWorkItem RenderTarget::renderWorkItem() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return workItem;
}

double RenderTarget::renderAreaFraction() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return areaFraction;
}

float RenderTarget::totalSamplesGivenCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return totalSamplesGiven;
}

float RenderTarget::totalSamplesDoneCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return totalSamplesDone;
}

std::uint32_t RenderTarget::resultRequestNumber() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return resultRequest;
}

// The pointer leads into the vector, so it holds only until a thread is added or removed.
RenderTarget::RenderThreadEntry* RenderTarget::findEntry(const RenderThread* thread)
{
    for (RenderThreadEntry& entry : renderThreads)
        if (entry.thread == thread)
            return &entry;
    return nullptr;
}

bool RenderTarget::rendersCommittedData(const RenderThread* thread) const
{
    return thread->appliedChangeLevel() == committedChangeLevel.load();
}

// Rebuilds both totals from the entries. Entries with 5 done and 2 given, and 3 done and 0 given,
// make 10 given and 8 done.
void RenderTarget::recomputeSampleTotals()
{
    totalSamplesGiven = 0.0f;
    totalSamplesDone = 0.0f;
    for (const RenderThreadEntry& entry : renderThreads)
    {
        totalSamplesGiven += entry.samplesDone + entry.samplesGiven;
        totalSamplesDone += entry.samplesDone;
    }
}

// Asks for results on the step that crosses a limit, not on those after it. With a maximum of 23,
// one sample on top of 22 crosses; at 23 the total is no longer below it. The minimum is scaled by
// the area: 1 sample over a quarter of the film is reached at 0.25.
void RenderTarget::checkSampleThresholds(float samples)
{
    const float total = totalSamplesGiven;
    bool crossed = total < maxSamples && total + samples >= maxSamples;
    if (waitMinDisplay)
    {
        const float minimum = float(double(minDisplaySamples) * areaFraction);
        crossed = crossed || (total < minimum && total + samples >= minimum);
    }
    if (crossed)
        requestResults();
}

void RenderTarget::updateRenderClock(bool passesGiven)
{
    const std::uint32_t now = juce::Time::getMillisecondCounter();
    if (passesGiven && !renderClockRunning)
    {
        renderTimeStart = now;
        // An empty hand-out does not stop the clock while the minimum display samples are awaited,
        // because threads are then still rendering towards them.
        renderClockRunning = true;
    }
    else if (!passesGiven && renderClockRunning && !waitMinDisplay)
    {
        renderTimeAccumulated += now - renderTimeStart;
        renderClockRunning = false;
    }
}

void RenderTarget::queueBlendIfDue()
{
    // Nothing to do if no blend is wanted, or if this request is already blended or queued;
    // otherwise each report would wake the blend thread again.
    if (!blendNeeded || resultRequest == lastBlendedRequest || resultRequest <= blendRequest.load())
        return;
    bool due = true;
    // For the minimum display the samples done suffice, whoever rendered them. Otherwise one
    // missing answer holds the blend: with request 4, answers 4 and 3 are not enough.
    if (waitMinDisplay)
        due = double(totalSamplesDone) >= double(minDisplaySamples) * areaFraction;
    else
        for (const RenderThreadEntry& entry : renderThreads)
            due = due && entry.answeredRequest == std::int32_t(resultRequest);
    if (!due)
        return;
    // Stored before the wake-up, so the blend thread finds the number when it looks.
    blendRequest = resultRequest;
    wakeBlendThread();
}

std::uint32_t RenderTarget::renderTimeMilliseconds() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    std::uint32_t milliseconds = renderTimeAccumulated;
    // Adds the stretch still running without storing it, so reading the time leaves the clock
    // untouched.
    if (renderClockRunning)
        milliseconds += juce::Time::getMillisecondCounter() - renderTimeStart;
    return milliseconds;
}

// The packing runs without the target mutex, which the render threads and the message thread
// take: whatever registers or is handed out meanwhile holds the arrays or their packed form.
void RenderTarget::releaseUploadedHierarchy()
{
    // The slowest thread decides: with levels 7 and 5 uploaded, 5 is passed on, as the other
    // thread still needs what is newer. The starting maximum never gets through, because an empty
    // thread list returns first.
    std::uint64_t uploaded = std::numeric_limits<std::uint64_t>::max();
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (!compiler || renderThreads.empty())
            return;
        for (const RenderThreadEntry& entry : renderThreads)
            uploaded = std::min(uploaded, entry.thread->uploadedHierarchyLevel());
    }
    const std::unique_ptr<GeometryData> released = compiler->releaseUploadedHierarchy(uploaded);
    if (!released)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        // These two snapshots hold the hierarchy as well, and would keep its memory in use after
        // the packing.
        for (RenderTargetData* kept : {&keptData, &committedData})
            kept->geometry.letGoOfHierarchyAs(*released);
    }
    // The arrays' pages lie freed in the pieces the allocator keeps for reuse.
    DeferredRelease::returnFreedMemory();
}
