/*
 * Runs the loop that turns finished render work into the shared image: blendResults merges the
 * groups of the render threads that answered the current request, and collectInfoResults copies in
 * the info passes. The poll timer raises those requests at growing intervals, and run picks them
 * up, blending first. Bookkeeping is read and changed under the target mutex, which is released
 * before the write lock on renderResults is taken for the new pixels. Readers hold either a shared
 * lock or a counted lend, and a writer waits a limited time for lends to end. Consumers hear of
 * new images and failures under consumerMutex, through a walk that tolerates removals.
 */
#include "render/RenderTarget.h"

#include <algorithm>
#include <cmath>

#include "render/RenderPassSettings.h"
#include "render/RenderPassesInfoScheduler.h"
#include "render/RenderResultCollector.h"
#include "render/Statistics.h"
#include "render/RenderThread.h"
#include "render/RenderingConsumer.h"

namespace renderTargetBlendDetail
{
// A render that ran this long or this many samples per pixel is worth a statistics record.
constexpr float statisticsMinSeconds = 30.0f;
constexpr float statisticsMinSamples = 1000.0f;
// The blend thread's longest sleep when nothing wakes it.
constexpr int blendThreadIdleMs = 200;

bool hasPixels(const RenderResult& result)
{
    return result.pixels() != nullptr && result.width() > 0 && result.height() > 0;
}
} // namespace renderTargetBlendDetail

using namespace renderTargetBlendDetail;

// --- Blend thread ------------------------------------------------------------------------------

void RenderTarget::run()
{
    // When no info result is ready the request stays set; waiting instead of asking again at
    // once keeps the thread from spinning, and deliverInfoJob wakes it for the next result.
    while (!threadShouldExit())
    {
        // Told here at the top of each round, before any blending, so a compile failure reaches
        // the consumers even when no request is pending.
        tellCompileFailure();
        if (blendRequest.load() != 0)
            blendResults();
        else if (!(infoRequest.load() && collectInfoResults()))
            wait(blendThreadIdleMs);
    }
}

// Call with the thread's result lock held. The group is taken or refused as a whole: one unusable
// pass keeps all the passes of that thread out of this blend.
bool RenderTarget::qualifiesForBlend(const RenderResultGroup& group) const
{
    if (group.empty())
        return false;
    for (std::size_t index = 0; index < group.count(); ++index)
    {
        const RefPtr<RenderResult> result = group.at(index);
        // Zero weight means there is nothing to add. A result of another change level or another
        // subsampling belongs to a different image than the one being built and must not be mixed
        // into it.
        if (!result || !hasPixels(*result) || result->weight() == 0.0f ||
            result->changeLevel != committedChangeLevel.load() ||
            result->subsampling != static_cast<std::uint32_t>(subsamplingInUse))
            return false;
    }
    return true;
}

// Works in three steps: collect under the target mutex, blend under the results write lock, then
// write the statistics under the target mutex again. The result locks of the collected threads
// span the first two steps.
void RenderTarget::blendResults()
{
    RenderResultCollector collector;
    std::vector<RenderThread*> lockedThreads;
    std::vector<Zizuza::RenderPassStats> records;
    float samplesDone = 0.0f;
    float samplesLimit = 0.0f;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        for (const RenderThreadEntry& entry : renderThreads)
        {
            // A thread that has not answered the current request is passed over without its result
            // lock being taken.
            if (static_cast<std::uint32_t>(entry.answeredRequest) != resultRequest)
                continue;
            const RenderResultGroup& group = entry.thread->lockResults();
            if (qualifiesForBlend(group))
            {
                collector.addGroup(group);
                // This lock stays held until after blendInto, so the thread cannot change its
                // results while they are read. A refused group is unlocked at once.
                lockedThreads.push_back(entry.thread);
            }
            else
                entry.thread->unlockResults();
        }

        // Read before it is cleared below, because the end of this block needs the old value to
        // decide whether render threads must be woken.
        const bool wasWaitingMinDisplay = waitMinDisplay;
        // Takes the request and clears it in one step. The number is recorded even if no group
        // qualified: pollResults asks again only when resultRequest equals lastBlendedRequest, so
        // a request left unrecorded would hold back later ones.
        lastBlendedRequest = blendRequest.exchange(0);
        waitMinDisplay = false;
        awaitingResults = false;

        updateDeviceStatistics();
        forgetEndedFailures();
        collectPassStatistics(records);
        for (Zizuza::RenderPassStats& record : records)
        {
            float weight = 0.0f, samplesPerSecond = 0.0f;
            // Passes the collector has no totals for keep the values from collectPassStatistics.
            if (collector.passTotals(RenderPassId(record.renderPassId), weight, samplesPerSecond))
            {
                record.blendedSamples = weight;
                record.samplesPerSecond = samplesPerSecond;
            }
            // A finished pass shows a rate of zero instead of the last speed measured.
            if (record.calculatedSamples >= record.maxSamples)
                record.samplesPerSecond = 0.0f;
        }
        // Copied while the mutex is held, as the statistics below are written after it has been
        // released in between.
        samplesDone = totalSamplesDone;
        samplesLimit = maxSamples;

        // Comes after the groups were checked against subsamplingInUse, so a change made here
        // affects later blends and not the groups already collected.
        if (subsamplingInUse > 1 && committedChangeLevel.load() >= changeLevel)
            leaveSubsampling();
        commitRenderData();
        if (wasWaitingMinDisplay)
            wakeRenderThreads();
    }

    const bool blended = collector.isConsistent() && !collector.empty();
    if (blended)
    {
        // Waits before taking the write lock. The collected threads' result locks are still held,
        // so a longer lend timeout also holds those locks longer.
        waitForResultsLends();
        std::unique_lock<std::shared_mutex> writeLock(renderResultsLock);
        renderResults.retainChangeLevel(collector.changeLevel());
        collector.blendInto(renderResults);
        for (Zizuza::RenderPassStats& record : records)
        {
            const RefPtr<RenderResult> result = renderResults.find(RenderPassId(record.renderPassId));
            if (!result)
                continue;
            result->maxSamples = record.maxSamples;
            result->renderTime = record.renderTime;
            // The larger of the two counts wins: a weight of 996 with 1000 calculated samples
            // gives 1000. finalImageBlended compares this value with maxSamples to decide whether
            // the image is final.
            result->samples = std::max(result->weight(), record.calculatedSamples);
            record.regionSamples = result->regionSamples;
        }
        // Replaced under the same write lock as the pixels, here and in collectInfoResults, so the
        // two change together.
        passStatistics = records;
    }
    // Runs whether or not anything was blended, since each thread in the list still has its
    // results locked.
    for (RenderThread* thread : lockedThreads)
        thread->unlockResults();
    if (!blended)
        return;

    // The statistics record is the target mutex's: it is written only after the write lock and
    // the render threads' result locks are released, so the lock order stays the blend's.
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        // 4294967040 is the largest float below 2 to the power of 32, so the cast stays in range:
        // a limit of 5e9 is stored as 4294967040. An infinite, NaN, zero or negative limit is
        // stored as 0.
        statistics.maxSamples = std::isfinite(samplesLimit) && samplesLimit > 0.0f
                                    ? static_cast<std::uint32_t>(std::min(samplesLimit, 4294967040.0f))
                                    : 0;
        statistics.samplesDone = samplesDone;
        statistics.renderTime = records.empty() ? 0.0f : records.front().renderTime;
    }
    notifyConsumers(&RenderingConsumer::onNewImage);
}

// Returns false when no info pass has a result yet. infoRequest then stays set and nothing shared
// is replaced, so run sleeps and tries again.
bool RenderTarget::collectInfoResults()
{
    std::vector<RefPtr<RenderResult>> fresh;
    std::vector<Zizuza::RenderPassStats> records;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        {
            std::lock_guard<std::recursive_mutex> requestLock(requestMutex);
            for (RenderPassId pass : infoPasses)
            {
                const RefPtr<RenderResult> source = infoScheduler->result(pass);
                if (!source)
                    continue;
                // The pixels are copied while the request mutex is held, so the later exchange
                // under the write lock works on copies that belong to this call alone.
                RefPtr<RenderResult> copy(new RenderResult());
                if (asyncTonemapTypeValue != 0)
                    copy->copyFrom(*source);
                else
                    source->copyToLdr(*copy);
                fresh.push_back(copy);
            }
        }
        collectPassStatistics(records);
        if (fresh.empty())
            return false;
        // A pending blend still owes its results, so the flag is left for blendResults to clear.
        if (blendRequest.load() == 0)
            awaitingResults = false;
        commitRenderData();
    }
    waitForResultsLends();
    {
        std::unique_lock<std::shared_mutex> writeLock(renderResultsLock);
        // The change level of the first copy decides which one the shared group keeps.
        renderResults.retainChangeLevel(fresh.front()->changeLevel);
        for (const RefPtr<RenderResult>& result : fresh)
            renderResults.set(result);
        passStatistics = records;
        infoRequest = false;
    }
    notifyConsumers(&RenderingConsumer::onNewImage);
    return true;
}

// Rebuilds the list from nothing: one record for each rendered pass, all with the same sample
// totals and time, followed by what the info scheduler appends. The callers already hold the
// target mutex, which is recursive, and the request mutex is taken inside it.
void RenderTarget::collectPassStatistics(std::vector<Zizuza::RenderPassStats>& list)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    list.clear();
    const float seconds = static_cast<float>(renderTimeMilliseconds()) * 0.001f;
    for (RenderPassId pass : renderedPasses)
    {
        Zizuza::RenderPassStats record;
        record.renderPassId = pass;
        record.calculatedSamples = totalSamplesDone;
        record.maxSamples = maxSamples;
        record.renderTime = seconds;
        list.push_back(record);
    }
    std::lock_guard<std::recursive_mutex> requestLock(requestMutex);
    Zizuza::Vec2<unsigned> imageSize{0, 0};
    std::uint64_t level = 0;
    // Only the list is used after this call; the size and level are dropped.
    infoScheduler->appendStatistics(imageSize, level, list);
}

// Decides whether info passes may run in the background. Until minDisplaySamples are done the
// scheduler's setting is left as it is.
void RenderTarget::checkInfoTask()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (totalSamplesDone < static_cast<float>(minDisplaySamples))
        return;
    // The settings object's mutex is taken apart from the request mutex, never inside it.
    RefPtr<RenderPassNoWipeData> noWipe;
    std::uint64_t stamp = 0;
    renderPassSettings->noWipe->get(noWipe, stamp);
    const bool infoAfterBeauty = noWipe && noWipe->infoAfterBeauty != 0;
    std::lock_guard<std::recursive_mutex> requestLock(requestMutex);
    // With infoAfterBeauty set and a limit of 1000 samples, background work is refused at 400 and
    // allowed from 1000 on. Without the setting it is allowed at once.
    infoScheduler->setBackgroundAllowed(!infoAfterBeauty || totalSamplesDone >= maxSamples);
}

// --- Poll timer --------------------------------------------------------------------------------

std::int32_t RenderTarget::nextPollInterval(std::int32_t interval)
{
    if (interval < firstPollIntervalMs)
        return firstPollIntervalMs;
    // Computed in 64 bits because nine times a large interval would overflow 32 bits.
    const std::int64_t nineTimes = 9 * std::int64_t(interval);
    // The largest value the division can give is 39999 / 8 = 4999. For example 50 gives 450 / 8 =
    // 56 and 4444 gives 39996 / 8 = 4999, while 4445 gives 40005 and goes to the last interval.
    return nineTimes <= 39999 ? std::int32_t(nineTimes / 8) : lastPollIntervalMs;
}

void RenderTarget::timerCallback()
{
    // The destructor passes this mutex before it deletes the compiler.
    const std::lock_guard<std::mutex> running(pollCallbackMutex);
    bool renderIdle = false;
    // The hierarchy is released here only if there is no compiler or it declines the request.
    // pollResults has already let go of its own hold on the target mutex by then.
    if (pollResults(renderIdle) && renderIdle && !(compiler && compiler->askForHierarchyRelease()))
        releaseUploadedHierarchy();
}

// Under the target mutex. A reader lending the results makes it false until a later poll.
bool RenderTarget::finalImageBlended() const
{
    // Trying instead of blocking keeps a poll, which holds the target mutex, from waiting for a
    // writer of the results. A failed try counts as not final yet.
    const std::shared_lock<std::shared_mutex> reading(renderResultsLock, std::try_to_lock);
    if (!reading.owns_lock())
        return false;
    const RefPtr<RenderResult> beauty = renderResults.find(RENDER_PASS_BEAUTY);
    return beauty && beauty->changeLevel == currentChangeLevel() && beauty->samples >= maxSamples;
}

// Returns false only once polling is closed, and then does not start the timer again. Otherwise it
// raises at most one kind of request and sets the next interval, even while paused.
bool RenderTarget::pollResults(bool& renderIdle)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (pollTimerClosed)
        return false;
    bool infoComplete = false;
    {
        std::lock_guard<std::recursive_mutex> requestLock(requestMutex);
        infoComplete = infoScheduler->allComplete();
    }
    // Counts samples handed out, so no further request is raised once the last ones are given.
    // Being idle asks for more: the samples must be done and the final image blended.
    const bool done = totalSamplesGiven >= maxSamples && infoComplete;
    renderIdle = paused.load() || (totalSamplesDone >= maxSamples && infoComplete && finalImageBlended());
    if (!paused.load())
    {
        const bool minDisplayReached = !waitMinDisplay || totalSamplesGiven > static_cast<float>(minDisplaySamples);
        // Equal numbers mean the last result request has been blended, so a second one is never
        // raised on top of an open one.
        if (blendNeeded && !done && minDisplayReached && resultRequest == lastBlendedRequest)
            requestResults();
        else if (!infoPasses.empty() && !done)
        {
            infoRequest = true;
            wakeBlendThread();
        }
    }
    pollIntervalMs = nextPollInterval(pollIntervalMs.load());
    startPolling(false);
    return true;
}

// --- Consumers ---------------------------------------------------------------------------------

void RenderTarget::addRenderingConsumer(RenderingConsumer* consumer)
{
    if (consumer == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(consumerMutex);
    if (std::find(consumers.begin(), consumers.end(), consumer) == consumers.end())
        consumers.push_back(consumer);
    // A failure is told only once, when it happens: a consumer that comes while it stands would
    // otherwise wait for images that never come.
    if (renderFailureStands())
        consumer->onRenderFailure();
}

// Called with consumerMutex held, so the answer cannot cross with a failure being told at the same
// moment.
bool RenderTarget::renderFailureStands()
{
    // A compile failure still to be told is not news to a consumer that comes meanwhile: the
    // telling reaches it.
    if (blendThreadMissing || (compileFailed.load() && !compileFailureUntold.load()))
        return true;
    std::lock_guard<std::mutex> lock(failureMutex);
    return !failedThreads.empty() || failureReported.load();
}

void RenderTarget::tellCompileFailure()
{
    // A cheap look without the lock for the usual case. The exchange below decides again under
    // consumerMutex, so the failure is told once.
    if (!compileFailureUntold.load())
        return;
    // Held over the telling, as a consumer's registration holds it over its own look.
    std::lock_guard<std::recursive_mutex> consumersHeld(consumerMutex);
    if (compileFailureUntold.exchange(false))
        notifyConsumers(&RenderingConsumer::onRenderFailure);
}

void RenderTarget::removeRenderingConsumer(RenderingConsumer* consumer)
{
    // Notifications hold this mutex during the calls, so when another thread's removal returns,
    // the consumer is not being called and will not be. The mutex is recursive, which lets a
    // consumer remove itself from inside a call.
    std::lock_guard<std::recursive_mutex> lock(consumerMutex);
    const auto found = std::find(consumers.begin(), consumers.end(), consumer);
    if (found != consumers.end())
        consumers.erase(found);
}

void RenderTarget::notifyConsumers(void (RenderingConsumer::*call)())
{
    std::lock_guard<std::recursive_mutex> lock(consumerMutex);
    // A consumer may remove itself or others while it is called: walk a copy and skip those
    // that are gone by the time their turn comes.
    const std::vector<RenderingConsumer*> listed = consumers;
    // A consumer added during the walk is not in the copy and is first called in the next
    // notification.
    for (RenderingConsumer* consumer : listed)
        if (std::find(consumers.begin(), consumers.end(), consumer) != consumers.end())
            (consumer->*call)();
}

void RenderTarget::notifyRenderFailure()
{
    // Every failing report comes here; only the first one of a failure is news. A render thread
    // stays failed until a complete snapshot makes it render again, so its failure belongs to the
    // thread: another thread's good reports do not end it.
    auto* reporter = dynamic_cast<RenderThread*>(juce::Thread::getCurrentThread());
    // Held from the record to the telling: a consumer added meanwhile hears the failure either
    // from this call or from its own registration, never from both.
    std::lock_guard<std::recursive_mutex> consumersHeld(consumerMutex);
    if (reporter != nullptr)
    {
        std::lock_guard<std::mutex> lock(failureMutex);
        // The thread is still listed from an earlier report, so this one is a repeat.
        if (std::find(failedThreads.begin(), failedThreads.end(), reporter) != failedThreads.end())
            return;
        failedThreads.push_back(reporter);
    }
    else if (failureReported.exchange(true))
        return;
    notifyConsumers(&RenderingConsumer::onRenderFailure);
}

// Drops the threads whose failure is over, so that their next failure is told again.
// failureReported is not touched here.
void RenderTarget::forgetEndedFailures()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    std::lock_guard<std::mutex> failureLock(failureMutex);
    const auto ended = [this](RenderThread* thread) {
        // The entry is looked up first so that the status of a thread already removed from the
        // target is not read through its pointer.
        return findEntry(thread) == nullptr || thread->renderStatus() == 0;
    };
    failedThreads.erase(std::remove_if(failedThreads.begin(), failedThreads.end(), ended), failedThreads.end());
}

// --- Render results ----------------------------------------------------------------------------

RenderResultGroup& RenderTarget::lockRenderResults()
{
    // Must be paired with unlockRenderResults on the same thread, as a shared_mutex requires.
    // Blends wait for as long as it is held.
    renderResultsLock.lock_shared();
    return renderResults;
}

void RenderTarget::unlockRenderResults()
{
    renderResultsLock.unlock_shared();
}

// A lend is a count and not a lock, so it may be begun and ended on different threads.
void RenderTarget::beginResultsLend()
{
    std::lock_guard<std::mutex> lock(lendMutex);
    ++openLends;
}

bool RenderTarget::endResultsLend()
{
    {
        std::lock_guard<std::mutex> lock(lendMutex);
        // Open lends are used up first, then those a writer gave up on. If two lends time out,
        // their two late returns are still accepted and a third is reported as an error.
        int& lends = openLends > 0 ? openLends : givenUpLends;
        if (lends > 0)
        {
            --lends;
            lendEnded.notify_all();
            return true;
        }
    }
    reportError("render results were returned that were not lent");
    return false;
}

void RenderTarget::setLendTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard<std::mutex> lock(lendMutex);
    lendTimeout = timeout;
}

void RenderTarget::waitForResultsLends()
{
    std::unique_lock<std::mutex> lock(lendMutex);
    // Returns at once when nothing is lent.
    if (lendEnded.wait_for(lock, lendTimeout, [this] { return openLends == 0; }))
        return;
    const long long waited = static_cast<long long>(lendTimeout.count());
    // Moves the overdue lends aside, so the next writer does not wait for them again.
    givenUpLends += openLends;
    openLends = 0;
    lock.unlock();
    reportError("lent render results were not returned within %lld ms: replacing them", waited);
}

// Gives 0 when there are no results or the first one is null.
std::uint64_t RenderTarget::renderImageChangeLevel()
{
    std::shared_lock<std::shared_mutex> readLock(renderResultsLock);
    const RefPtr<RenderResult> first = renderResults.empty() ? RefPtr<RenderResult>() : renderResults.at(0);
    return first ? first->changeLevel : 0;
}

// --- Statistics hand-over ----------------------------------------------------------------------

void RenderTarget::handOverStatistics()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Either limit is enough: 12 seconds with 1500 samples is kept, 12 seconds with 200 is not.
    // Without samples nothing is kept, however long it ran.
    const bool worthKeeping = statistics.samplesDone > 0.0f && (statistics.renderTime >= statisticsMinSeconds ||
                                                                statistics.samplesDone >= statisticsMinSamples);
    if (worthKeeping)
        if (Statistics* appStatistics = Statistics::instance())
            appStatistics->addRenderRecord(statistics);
    // Cleared whether or not the record was kept, so the next render starts from zero and no
    // record is handed over twice.
    statistics.width = 0;
    statistics.height = 0;
    statistics.triangles = 0;
    statistics.displacementTriangles = 0;
    statistics.hairSegments = 0;
    statistics.meshes = 0;
    statistics.shaderCounts[0] = 0;
    statistics.shaderCounts[1] = 0;
    statistics.kernelType = 0;
    statistics.maxSamples = 0;
    statistics.samplesDone = 0.0f;
    statistics.renderTime = 0.0f;
}
