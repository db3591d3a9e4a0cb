/*
 * Hands out the sampling of the info passes in batches and accumulates the returned images, with
 * one entry per enabled pass. setup() fits the entries to new settings and a new change level,
 * nextTask() picks a pass and a batch size, and taskFinished() checks a returned task against the
 * level and merges it. Samples are reserved in the entry's inFlight count when a task leaves and
 * released when it is accepted back. Images and statistics are read from the entries. The methods
 * take no lock, so calls from several threads have to be serialised outside.
 */
#include "render/RenderPassesInfoScheduler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/Log.h"
#include "base/MonotonicClock.h"

namespace renderPassesInfoSchedulerDetail
{

bool sameMembers(const RenderPassIdSet& a, const RenderPassIdSet& b)
{
    // With equal sizes a subset in one direction already means equal sets.
    return a.size() == b.size() && RenderPassIdSet::isSubsetOf(a, b);
}

// Differences of the scheduler's float arithmetic become batch sizes: clamp instead of
// overflowing, and read NaN as nothing left.
std::int32_t saturatedInt32(double value)
{
    // NaN is the only value that differs from itself.
    if (!(value == value))
        return 0;
    // Both comparisons include the limit itself, so the cast below sees only values that fit;
    // casting any other would be undefined behaviour.
    if (value <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (value >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(value);
}

double secondsSince(std::uint64_t ticks)
{
    // Ticks are nanoseconds: 2000000 of them make 0.002 seconds. The subtraction is unsigned, so
    // the given tick must not lie in the future.
    return double(monotonicClockTicks() - ticks) * 1e-9;
}

} // namespace renderPassesInfoSchedulerDetail


// The default record gives the first setup() something to compare with.
RenderPassesInfoScheduler::RenderPassesInfoScheduler() : settings(new RenderPassNoWipeData()) {}

RenderPassesInfoScheduler::~RenderPassesInfoScheduler()
{
    settings.reset();
    entries.clear();
    if (!flying.empty())
        reportError("we still have %lu info passes tasks flying around", static_cast<unsigned long>(flying.size()));
    flying.clear();
}

// A difference in one of these fields discards every entry. Changes of the pass set or of a single
// pass's parameters go through applyPassChanges(), which lets the other passes keep their samples.
bool RenderPassesInfoScheduler::needsFullReset(bool force, const RenderPassNoWipeData& noWipe) const
{
    // The last flag byte is set in every record read from a node and clear in a default one, so
    // the first real settings always start from scratch.
    return force || noWipe.filterRadius != settings->filterRadius
           || noWipe.applyTonemapping != settings->applyTonemapping
           || noWipe.distributedTracing != settings->distributedTracing || noWipe.reserved47 != settings->reserved47;
}

void RenderPassesInfoScheduler::setup(std::uint64_t level, bool force, const RenderPassIdSet& viewed,
                                      const RenderPassNoWipeData& noWipe, Zizuza::Vec2<unsigned> size)
{
    // Both comparisons need the previous settings and viewed set, so they come before the members
    // are overwritten.
    const bool fullReset = needsFullReset(force, noWipe);
    const bool viewedChanged = !renderPassesInfoSchedulerDetail::sameMembers(viewed, viewedPasses);
    // Has to be set before the branches below, which stamp it on entries and tasks.
    changeLevel = level;
    viewedPasses = viewed;
    filmSize = size;
    if (fullReset)
        resetAll(noWipe);
    else
        applyPassChanges(noWipe, viewedChanged);
    // Comes last, because applyPassChanges() and restartedPasses() compare against the previous
    // record.
    settings->assignFrom(noWipe);
}

InfoPassEntry RenderPassesInfoScheduler::makeEntry(RenderPassId pass, const RenderPassNoWipeData& noWipe) const
{
    InfoPassEntry made;
    made.result = RefPtr<RenderResult>(new RenderResult());
    made.result->renderPassId = pass;
    made.result->maxSamples = float(noWipe.maxSamplesFor(pass));
    made.result->changeLevel = changeLevel;
    return made;
}

// Relies on a raised level: with an unchanged one, tasks in flight would pass the check in
// taskFinished() and be merged into the new entries. With background work off, only viewed passes
// get tasks.
void RenderPassesInfoScheduler::resetAll(const RenderPassNoWipeData& noWipe)
{
    // Tasks in flight keep their older level and are dropped when they come back.
    backgroundAllowed = false;
    entries.clear();
    for (RenderPassId pass : noWipe.infoPasses)
        entries[pass] = makeEntry(pass, noWipe);
}

RenderPassIdSet RenderPassesInfoScheduler::restartedPasses(const RenderPassNoWipeData& noWipe,
                                                           const RenderPassIdSet& kept) const
{
    const RenderPassNoWipeData& old = *settings;
    // Each of these parameters belongs to one pass, so a new aoDistance restarts ambient occlusion
    // and leaves the depth pass alone.
    const std::pair<RenderPassId, bool> ownParameterChanged[] = {
        {RENDER_PASS_Z_DEPTH, noWipe.zDepthMax != old.zDepthMax},
        {RENDER_PASS_UV_COORD, noWipe.uvMax != old.uvMax || noWipe.uvSet != old.uvSet},
        {RENDER_PASS_MOTION_VECTOR, noWipe.maxSpeed != old.maxSpeed},
        {RENDER_PASS_AMBIENT_OCCLUSION, noWipe.aoDistance != old.aoDistance || noWipe.aoAlphaShadows != old.aoAlphaShadows},
    };
    RenderPassIdSet restarted;
    // Limited to kept passes: an added pass has a fresh entry already, and a removed one must not
    // get an entry again.
    for (const auto& [pass, changed] : ownParameterChanged)
        if (changed && kept.contains(pass))
            restarted.insert(pass);
    return restarted;
}

void RenderPassesInfoScheduler::applyPassChanges(const RenderPassNoWipeData& noWipe, bool viewedChanged)
{
    // A reference into the old record, valid because setup() overwrites that record only after
    // this method.
    const RenderPassIdSet& oldPasses = settings->infoPasses;
    for (RenderPassId pass : RenderPassIdSet::difference(oldPasses, noWipe.infoPasses))
        entries.erase(pass);
    for (RenderPassId pass : RenderPassIdSet::difference(noWipe.infoPasses, oldPasses))
        entries[pass] = makeEntry(pass, noWipe);
    RenderPassIdSet kept = RenderPassIdSet::intersection(oldPasses, noWipe.infoPasses);
    for (RenderPassId pass : kept)
    {
        RenderResult& result = *entries.at(pass).result;
        // The image and its samples stay. If the maximum rises from 100 to 200, a pass that was
        // complete at 100 goes on; if it falls below the samples taken, nextTask() finds nothing
        // left to hand out.
        result.changeLevel = changeLevel;
        result.maxSamples = float(noWipe.maxSamplesFor(pass));
    }
    for (RenderPassId pass : restartedPasses(noWipe, kept))
    {
        entries[pass] = makeEntry(pass, noWipe);
        // Taken out of the kept set so that the loop below cancels this pass's tasks, which were
        // rendered with the old parameter.
        kept.erase(pass);
    }
    for (const RefPtr<RenderPassesInfoTask>& task : flying)
    {
        // Tasks of kept passes move to the new level; without that taskFinished() would discard
        // them. This holds for cancelled ones too, so that their reserved samples are released.
        const bool stillValid = kept.contains(task->passId);
        if (stillValid)
            task->changeLevel = changeLevel;
        // A new viewed set wants its passes first: running batches make room for it.
        if (viewedChanged || !stillValid)
            task->cancelled = true;
    }
}

// Null for a pass that is not enabled. The pointer must not be held across setup(), which can
// erase or replace the entry.
InfoPassEntry* RenderPassesInfoScheduler::findEntry(RenderPassId pass)
{
    const auto found = entries.find(pass);
    return found == entries.end() ? nullptr : &found->second;
}

const InfoPassEntry* RenderPassesInfoScheduler::entry(RenderPassId pass) const
{
    const auto found = entries.find(pass);
    return found == entries.end() ? nullptr : &found->second;
}

// Viewed passes without any sample come first, then the first viewed pass below its maximum, and
// only then, if background work is allowed, any unfinished pass.
InfoPassEntry* RenderPassesInfoScheduler::chooseEntry()
{
    if (!viewedPasses.empty())
    {
        InfoPassEntry* started = nullptr;
        for (auto& [pass, candidate] : entries)
        {
            if (!viewedPasses.contains(pass))
                continue;
            const float samples = candidate.result->samples;
            if (samples <= 0.0f)
                return &candidate;
            if (started == nullptr && samples < candidate.result->maxSamples)
                started = &candidate;
        }
        if (started != nullptr)
            return started;
    }
    if (!backgroundAllowed)
        return nullptr;
    for (auto& [pass, candidate] : entries)
        if (!candidate.finished())
            return &candidate;
    return nullptr;
}

RefPtr<RenderPassesInfoTask> RenderPassesInfoScheduler::nextTask()
{
    if (paused)
        return nullptr;
    InfoPassEntry* chosen = chooseEntry();
    if (chosen == nullptr)
        return nullptr;
    const RenderResult& result = *chosen->result;
    // Samples in flight count as done, so parallel tasks together stay within the maximum: with a
    // maximum of 10, 4 merged and 2 in flight, 4 remain.
    const std::int32_t remaining =
        renderPassesInfoSchedulerDetail::saturatedInt32(double(result.maxSamples) - double(result.samples) - double(chosen->inFlight));
    if (remaining <= 0)
        return nullptr;
    // The first five batches double (1, 2, 4, 8, 16), so a new pass gets its first image after a
    // single sample; later ones use maxBatchSamples. The remainder caps them: with a maximum of 10
    // the fourth batch is 3, not 8.
    const std::uint32_t doubling = chosen->dispatchCount < 5 ? 1u << chosen->dispatchCount : maxBatchSamples;
    const std::uint32_t samples = std::min({std::uint32_t(remaining), doubling, maxBatchSamples});
    chosen->dispatchCount += 1;
    chosen->inFlight += samples;
    RefPtr<RenderPassesInfoTask> task(new RenderPassesInfoTask(result.renderPassId, samples, changeLevel));
    // The measured time runs from hand-out to return and so includes any wait before a worker
    // begins.
    task->startTime = monotonicClockTicks();
    // The list shares the task with its worker, which lets applyPassChanges() cancel it while it
    // is out.
    flying.push_back(task);
    return task;
}

void RenderPassesInfoScheduler::taskFinished(const RefPtr<RenderPassesInfoTask>& task)
{
    if (!task)
        return;
    const auto kept = std::remove(flying.begin(), flying.end(), task);
    const auto removed = std::distance(kept, flying.end());
    flying.erase(kept, flying.end());
    if (removed != 1)
        reportError("we found a zombie task");
    // A task that was not in flight was handed back before: merging it again would count its
    // samples twice.
    if (removed == 0 || task->changeLevel < changeLevel)
        return;
    // A task whose pass has no entry any more (removed under an unchanged level) has nowhere to
    // go: drop it like an outdated one.
    InfoPassEntry* owner = findEntry(task->passId);
    if (owner == nullptr)
        return;
    if (task->status == RenderPassesInfoTask::FINISHED)
    {
        // Merging also releases the reserved samples, hence the return before the release below.
        mergeFinished(*task, *owner);
        return;
    }
    if (task->status == RenderPassesInfoTask::FAILED)
        Log::error("failed to finish info pass \"%s\"", renderPassName(task->passId));
    // A failed or cancelled task adds no image but gives its samples back, so that nextTask() can
    // hand them out again. The minimum keeps the count from dropping below zero.
    owner->inFlight -= std::min(owner->inFlight, task->samples);
}

void RenderPassesInfoScheduler::mergeFinished(RenderPassesInfoTask& task, InfoPassEntry& owner)
{
    const double elapsed = renderPassesInfoSchedulerDetail::secondsSince(task.startTime);
    RenderResult& batch = *task.result;
    RenderResult& total = *owner.result;
    batch.maxSamples = total.maxSamples;
    batch.renderTime = float(elapsed);
    batch.changeLevel = changeLevel;
    batch.subsampling = 1;
    batch.premultipliedAlpha = false;
    batch.keepEnvironment = false;
    // The weight is the sample count, so a batch of 8 counts eight times as much as a batch of 1.
    batch.setWeight(float(task.samples));
    owner.inFlight -= std::min(owner.inFlight, task.samples);
    owner.renderTime += elapsed;
    // Before the first batch the entry's image holds nothing worth keeping, so it is cleared
    // before accumulating.
    if (total.samples <= 0.0f)
        total.clearAll();
    total.accumulate(batch);
    // Asked after accumulating, so the batch that completes the pass already sets the speed to 0.
    // A time of 0 must not reach the division. Otherwise 100 x 50 pixels with 4 samples in 0.5
    // seconds give 40000 samples per second.
    if (owner.finished() || !(elapsed > 0.0))
        total.samplesPerSecond = 0.0f;
    else
        total.samplesPerSecond = float(double(batch.width()) * batch.height() * task.samples / elapsed);
}

// Null both for a pass that is not enabled and for one without samples; loadHdrResult() has to
// tell the two apart itself.
RenderResult* RenderPassesInfoScheduler::resolvedResult(RenderPassId pass)
{
    InfoPassEntry* found = findEntry(pass);
    if (found == nullptr || !(found->result->samples > 0.0f))
        return nullptr;
    found->result->resolveIncrementalBlend();
    return found->result.get();
}

RefPtr<RenderResult> RenderPassesInfoScheduler::result(RenderPassId pass)
{
    // Shares the entry's own image and does not copy it, so batches merged later change what the
    // caller holds.
    return RefPtr<RenderResult>(resolvedResult(pass));
}

bool RenderPassesInfoScheduler::loadHdrResult(RenderPassId pass, bool hdr, RenderResult& target)
{
    if (findEntry(pass) == nullptr)
    {
        Log::error("cannot tonemap info pass \"%s\" because it's not enabled", renderPassName(pass));
        return false;
    }
    if (RenderResult* resolved = resolvedResult(pass))
    {
        if (hdr)
            target.copyFrom(*resolved);
        else
            resolved->copyToLdr(target);
        return true;
    }
    // The pass is enabled but has no samples yet: the caller gets an image of the film's size and
    // true, not a failure.
    target.reset(hdr ? HDR_RGBA : LDR_RGBA, true, filmSize);
    Log::warning("sync tonemap request for \"%s\" which hasn't started yet", renderPassName(pass));
    return true;
}

void RenderPassesInfoScheduler::appendStatistics(Zizuza::Vec2<unsigned>& imageSize, std::uint64_t& level,
                                                 std::vector<Zizuza::RenderPassStats>& statistics) const
{
    for (const auto& [pass, each] : entries)
    {
        const RenderResult& result = *each.result;
        Zizuza::RenderPassStats record;
        record.renderPassId = pass;
        record.calculatedSamples = result.samples;
        record.blendedSamples = result.samples;
        record.regionSamples = result.samples;
        record.maxSamples = result.maxSamples;
        record.samplesPerSecond = result.samplesPerSecond;
        record.renderTime = result.renderTime;
        statistics.push_back(record);
        // Overwritten by each entry, so the last one decides; without entries the caller's value
        // stays, while the level is set in either case.
        imageSize = result.size();
    }
    level = changeLevel;
}

bool RenderPassesInfoScheduler::allComplete() const
{
    // True without entries: when no info pass is enabled, there is nothing to wait for.
    return std::all_of(entries.begin(), entries.end(), [](const auto& item) { return item.second.finished(); });
}
