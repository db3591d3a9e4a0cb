#pragma once
// Decides which info pass renders next and in how many samples, hands the batches to render
// threads as tasks, merges the finished ones into one result per pass and follows changes of the
// info-pass settings so that only what changed renders again.
//
// No lock of its own: the render target calls every operation but construction and destruction
// under its request mutex.

#include <cstdint>
#include <map>
#include <vector>

#include "base/ApiRecords.h"
#include "image/RenderPassIdSet.h"
#include "image/RenderResult.h"
#include "nodes/RefCounter.h"
#include "render/RenderPassSettingsData.h"
#include "render/RenderPassStats.h"
#include "render/RenderPassesInfoTask.h"

struct InfoPassEntry
{
    // Samples handed out in tasks that have not come back.
    std::uint32_t inFlight = 0;
    // Seconds spent by the finished tasks of this entry.
    double renderTime = 0.0;
    std::uint32_t dispatchCount = 0;
    // Shared with the blend thread; its samples are the entry's samples done.
    RefPtr<RenderResult> result;

    bool finished() const { return result->samples >= result->maxSamples; }
};

class RenderPassesInfoScheduler
{
public:
    // Batches double from one sample up to this size.
    static constexpr std::uint32_t maxBatchSamples = 32;

    RenderPassesInfoScheduler();
    ~RenderPassesInfoScheduler();
    RenderPassesInfoScheduler(const RenderPassesInfoScheduler&) = delete;
    RenderPassesInfoScheduler& operator=(const RenderPassesInfoScheduler&) = delete;

    void setup(std::uint64_t level, bool force, const RenderPassIdSet& viewed, const RenderPassNoWipeData& noWipe,
               Zizuza::Vec2<unsigned> size);
    // Null when paused or when no pass may take more samples now.
    RefPtr<RenderPassesInfoTask> nextTask();
    void taskFinished(const RefPtr<RenderPassesInfoTask>& task);

    // The pass's accumulated result once it has samples, otherwise null.
    RefPtr<RenderResult> result(RenderPassId pass);
    bool loadHdrResult(RenderPassId pass, bool hdr, RenderResult& target);
    void appendStatistics(Zizuza::Vec2<unsigned>& imageSize, std::uint64_t& level,
                          std::vector<Zizuza::RenderPassStats>& statistics) const;
    bool allComplete() const;

    void setBackgroundAllowed(bool allowed) { backgroundAllowed = allowed; }
    bool isBackgroundAllowed() const { return backgroundAllowed; }
    void setPaused(bool pause) { paused = pause; }
    bool isPaused() const { return paused; }

    std::uint64_t level() const { return changeLevel; }
    const RenderPassNoWipeData& appliedSettings() const { return *settings; }
    // Null when the pass is not configured.
    const InfoPassEntry* entry(RenderPassId pass) const;
    std::size_t tasksInFlight() const { return flying.size(); }

private:
    bool needsFullReset(bool force, const RenderPassNoWipeData& noWipe) const;
    void resetAll(const RenderPassNoWipeData& noWipe);
    void applyPassChanges(const RenderPassNoWipeData& noWipe, bool viewedChanged);
    RenderPassIdSet restartedPasses(const RenderPassNoWipeData& noWipe, const RenderPassIdSet& kept) const;
    InfoPassEntry makeEntry(RenderPassId pass, const RenderPassNoWipeData& noWipe) const;
    InfoPassEntry* chooseEntry();
    InfoPassEntry* findEntry(RenderPassId pass);
    void mergeFinished(RenderPassesInfoTask& task, InfoPassEntry& entry);
    RenderResult* resolvedResult(RenderPassId pass);

    RefPtr<RenderPassNoWipeData> settings;
    std::uint64_t changeLevel = 0;
    bool backgroundAllowed = false;
    RenderPassIdSet viewedPasses;
    std::map<RenderPassId, InfoPassEntry> entries;
    std::vector<RefPtr<RenderPassesInfoTask>> flying;
    bool paused = false;
    Zizuza::Vec2<unsigned> filmSize{0, 0};
};
