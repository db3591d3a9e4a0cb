/*
 * Drives the scheduler from a single thread and plays the render device itself, so every hand-over
 * happens in a fixed order. A test calls setup with a rising level, takes a batch with nextTask,
 * fills its image and status through render, and returns it with taskFinished. What came of it is
 * read back through entry, result, the statistics and the log. Pixels are one flat colour per
 * batch, which makes a merged value easy to work out by hand.
 */
#include "render/RenderPassesInfoScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "nodes/NodesTestSupport.h"

namespace renderPassesInfoSchedulerTest
{

// Width and height differ, so a result or statistic that swaps the two fails the size checks.
constexpr Zizuza::Vec2<unsigned> film{8, 4};

// Info-pass settings as a node publishes them (the flag byte is set), with the given passes.
RefPtr<RenderPassNoWipeData> nodeSettings(std::initializer_list<RenderPassId> passes, int maxSamples = 100)
{
    // Ambient occlusion has a sample target field of its own. Both targets get the same value
    // here, so a test can mix that pass with the others and still count on one number.
    RefPtr<RenderPassNoWipeData> data(new RenderPassNoWipeData());
    data->reserved47 = 1;
    data->infoMaxSamples = maxSamples;
    data->aoMaxSamples = maxSamples;
    for (RenderPassId pass : passes)
        data->infoPasses.insert(pass);
    return data;
}

RenderPassIdSet passSet(std::initializer_list<RenderPassId> passes)
{
    RenderPassIdSet set;
    for (RenderPassId pass : passes)
        set.insert(pass);
    return set;
}

// What a device does with a task: an HDR image of the film size in one colour.
void render(RenderPassesInfoTask& task, float value, std::int32_t status = RenderPassesInfoTask::FINISHED)
{
    // Fills the image whatever the status, so an unfinished batch also carries pixels and samples
    // that would show up if they were merged. The cancelled flag is not looked at: a test can
    // return a cancelled batch as FINISHED, as a device does that was already done when the flag
    // was set.
    RenderResult& result = *task.result;
    result.reset(HDR_RGBA, true, film);
    float* pixels = reinterpret_cast<float*>(result.pixels());
    for (size_t i = 0; i < result.byteCount() / sizeof(float); ++i)
        pixels[i] = value;
    result.samples = float(task.samples);
    task.status = status;
}

// Reads one channel of one pixel, which stands for the whole image because render writes the same
// value everywhere. The copy through memcpy avoids reading the byte buffer through a float
// pointer.
float firstPixel(const RenderResult& result)
{
    float value;
    std::memcpy(&value, result.pixels(), sizeof(float));
    return value;
}

float samplesOf(const RenderPassesInfoScheduler& scheduler, RenderPassId pass)
{
    // A pass that is not configured gives -1, which keeps it apart from a configured pass without
    // samples, which gives 0.
    const InfoPassEntry* entry = scheduler.entry(pass);
    return entry != nullptr ? entry->result->samples : -1.0f;
}

// Hands out and finishes one task; its sample count, or 0 when there was none.
std::uint32_t runOne(RenderPassesInfoScheduler& scheduler, float value = 1.0f)
{
    // A batch holds at least one sample, so 0 can only mean that no task was handed out. Loops
    // that run until 0 rely on this, and they end because each finished batch brings the pass
    // nearer its target.
    RefPtr<RenderPassesInfoTask> task = scheduler.nextTask();
    if (!task)
        return 0;
    render(*task, value);
    scheduler.taskFinished(task);
    return task->samples;
}

} // namespace renderPassesInfoSchedulerTest

using namespace renderPassesInfoSchedulerTest;

TEST(RenderPassesInfoScheduler, BatchesDoubleUpToThirtyTwoAndStopAtTheTarget)
{
    RenderPassesInfoScheduler scheduler;
    scheduler.setup(1, false, passSet({RENDER_PASS_Z_DEPTH}), *nodeSettings({RENDER_PASS_Z_DEPTH}, 100), film);

    std::vector<std::uint32_t> sizes;
    while (std::uint32_t n = runOne(scheduler))
        sizes.push_back(n);

    // The first six batches add up to 63 samples and the next 32 make 95. Only 5 are then missing
    // from 100, so the last batch is cut to 5 instead of overshooting.
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{1, 2, 4, 8, 16, 32, 32, 5}));
    EXPECT_FLOAT_EQ(samplesOf(scheduler, RENDER_PASS_Z_DEPTH), 100.0f);
    EXPECT_TRUE(scheduler.allComplete());
    EXPECT_EQ(scheduler.tasksInFlight(), 0u);
    // The render helper leaves renderClock at zero; the rate is expected to read 0 then, not
    // infinity or NaN.
    EXPECT_FLOAT_EQ(scheduler.entry(RENDER_PASS_Z_DEPTH)->result->samplesPerSecond, 0.0f);
}

TEST(RenderPassesInfoScheduler, SamplesInFlightCountAgainstTheTarget)
{
    const RenderPassId pass = RENDER_PASS_Z_DEPTH;
    const RenderPassIdSet viewed = passSet({pass});
    RenderPassesInfoScheduler scheduler;
    scheduler.setup(1, false, viewed, *nodeSettings({pass}, 990), film);
    // Six doubling batches give 63 samples, 28 batches of 32 bring 959, and a last one of 31
    // reaches 990. The pass has long reached the largest batch size by now, so any smaller batch
    // below is due to the target alone.
    while (runOne(scheduler) != 0)
    {
    }
    ASSERT_FLOAT_EQ(samplesOf(scheduler, pass), 990.0f);

    // A higher target keeps the samples done and the task in flight.
    scheduler.setup(2, false, viewed, *nodeSettings({pass}, 998), film);
    // 998 - 990 leaves 8 samples, fewer than a full batch of 32.
    RefPtr<RenderPassesInfoTask> eight = scheduler.nextTask();
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->samples, 8u);
    scheduler.setup(3, false, viewed, *nodeSettings({pass}, 1000), film);
    EXPECT_FALSE(eight->cancelled);
    EXPECT_EQ(eight->changeLevel, 3u);

    // The new target leaves 1000 - 990 = 10 samples, of which 8 are still out with the first task.
    // Without counting those, this batch would be 10 and the pass would end at 1008.
    RefPtr<RenderPassesInfoTask> two = scheduler.nextTask();
    ASSERT_TRUE(two);
    EXPECT_EQ(two->samples, 2u);
    EXPECT_FALSE(scheduler.nextTask()); // 10 in flight
    // Nothing is left to hand out, yet the pass is not complete: samples in flight count against
    // the target but not as done.
    EXPECT_FALSE(scheduler.allComplete());

    render(*eight, 1.0f);
    scheduler.taskFinished(eight);
    render(*two, 1.0f);
    scheduler.taskFinished(two);
    EXPECT_FLOAT_EQ(samplesOf(scheduler, pass), 1000.0f);
    EXPECT_TRUE(scheduler.allComplete());
}

TEST(RenderPassesInfoScheduler, ChoosesViewedThenBackgroundPasses)
{
    const RenderPassId normal = RENDER_PASS_GEOMETRIC_NORMAL;
    const RenderPassId depth = RENDER_PASS_Z_DEPTH;
    const RenderPassId uv = RENDER_PASS_UV_COORD;
    RenderPassesInfoScheduler scheduler;
    // The viewed passes are listed with uv first, while depth is expected to start first: the id
    // decides, not the order of insertion.
    scheduler.setup(1, false, passSet({uv, depth}), *nodeSettings({normal, depth, uv}), film);

    // Among passes without samples the lower id wins; then an unstarted pass beats a started one.
    EXPECT_EQ(runOne(scheduler), 1u);
    EXPECT_FLOAT_EQ(samplesOf(scheduler, depth), 1.0f);
    RefPtr<RenderPassesInfoTask> task = scheduler.nextTask();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->passId, uv);
    EXPECT_EQ(task->samples, 1u);
    render(*task, 1.0f);
    scheduler.taskFinished(task);

    // Both viewed passes started: the lower id goes on; the unviewed pass waits for permission.
    task = scheduler.nextTask();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->passId, depth);
    render(*task, 1.0f);
    scheduler.taskFinished(task);
    // Ends once both viewed passes have their 100 samples, although normal is configured and still
    // has none.
    while (runOne(scheduler) != 0)
    {
    }
    EXPECT_FLOAT_EQ(samplesOf(scheduler, normal), 0.0f);
    EXPECT_FALSE(scheduler.allComplete());

    scheduler.setBackgroundAllowed(true);
    task = scheduler.nextTask();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->passId, normal);

    // The normal pass has 1 sample out and 99 open, and background work is allowed, so only the
    // pause can explain the missing task.
    scheduler.setPaused(true);
    EXPECT_FALSE(scheduler.nextTask());
    scheduler.setPaused(false);
    render(*task, 1.0f);
    scheduler.taskFinished(task);
    while (runOne(scheduler) != 0)
    {
    }
    EXPECT_TRUE(scheduler.allComplete());
}

TEST(RenderPassesInfoScheduler, SettingChangesRestartOnlyWhatTheyConcern)
{
    const RenderPassId all[] = {RENDER_PASS_Z_DEPTH, RENDER_PASS_UV_COORD, RENDER_PASS_AMBIENT_OCCLUSION,
                                RENDER_PASS_MOTION_VECTOR, RENDER_PASS_WIREFRAME};
    // One edited setting and the passes that must start over because of it. A list as long as
    // everyPass doubles as the mark of a full reset.
    struct Case
    {
        const char* name;
        std::function<void(RenderPassNoWipeData&)> edit;
        std::vector<RenderPassId> restarted; // empty: none; all five: a full reset
    };
    const std::vector<RenderPassId> everyPass(std::begin(all), std::end(all));
    const std::vector<Case> cases = {
        {"nothing", [](RenderPassNoWipeData&) {}, {}},
        {"zDepthMax", [](RenderPassNoWipeData& d) { d.zDepthMax = 5; }, {RENDER_PASS_Z_DEPTH}},
        {"uvMax", [](RenderPassNoWipeData& d) { d.uvMax = 2; }, {RENDER_PASS_UV_COORD}},
        {"uvSet", [](RenderPassNoWipeData& d) { d.uvSet = 1; }, {RENDER_PASS_UV_COORD}},
        {"maxSpeed", [](RenderPassNoWipeData& d) { d.maxSpeed = 3; }, {RENDER_PASS_MOTION_VECTOR}},
        {"aoDistance", [](RenderPassNoWipeData& d) { d.aoDistance = 4; }, {RENDER_PASS_AMBIENT_OCCLUSION}},
        {"aoAlphaShadows", [](RenderPassNoWipeData& d) { d.aoAlphaShadows = 1; }, {RENDER_PASS_AMBIENT_OCCLUSION}},
        {"infoMaxSamples", [](RenderPassNoWipeData& d) { d.infoMaxSamples = 50; }, {}},
        {"filterRadius", [](RenderPassNoWipeData& d) { d.filterRadius = 2; }, everyPass},
        {"applyTonemapping", [](RenderPassNoWipeData& d) { d.applyTonemapping = 1; }, everyPass},
        {"distributedTracing", [](RenderPassNoWipeData& d) { d.distributedTracing = 1; }, everyPass},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderPassesInfoScheduler scheduler;
        const RefPtr<RenderPassNoWipeData> before = nodeSettings({all[0], all[1], all[2], all[3], all[4]}, 3);
        scheduler.setup(1, false, RenderPassIdSet(), *before, film);
        // No pass is viewed in this test, so none would get a task without this permission. It is
        // granted after setup because a full reset withdraws it, which is checked further down.
        scheduler.setBackgroundAllowed(true);
        // Three samples a pass: a batch of one, then one of two, pass after pass.
        for (int i = 0; i < 10; ++i)
            runOne(scheduler);
        // Held, so that a restart's new result can never take an old one's address.
        std::vector<RefPtr<RenderResult>> results;
        // Each pass must have samples before the change, or the later check that a kept pass still
        // has some would prove nothing.
        for (RenderPassId pass : all)
        {
            ASSERT_GT(samplesOf(scheduler, pass), 0.0f);
            results.push_back(scheduler.entry(pass)->result);
        }

        // Built anew with the same values, so the edit is the only difference in content and the
        // "nothing" case compares equal settings held in two objects.
        RefPtr<RenderPassNoWipeData> after = nodeSettings({all[0], all[1], all[2], all[3], all[4]}, 3);
        c.edit(*after);
        scheduler.setup(2, false, RenderPassIdSet(), *after, film);

        const bool fullReset = c.restarted.size() == everyPass.size();
        // A partial restart leaves the background permission as it was; a full reset takes it
        // away.
        EXPECT_EQ(scheduler.isBackgroundAllowed(), !fullReset);
        for (size_t i = 0; i < everyPass.size(); ++i)
        {
            const RenderPassId pass = all[i];
            const bool restarted = std::find(c.restarted.begin(), c.restarted.end(), pass) != c.restarted.end();
            const InfoPassEntry& entry = *scheduler.entry(pass);
            // A kept pass goes on with the very same result object, while a restarted one gets a
            // new object without samples.
            EXPECT_EQ(entry.result.get() == results[i].get(), !restarted) << pass;
            EXPECT_EQ(entry.result->samples > 0.0f, !restarted) << pass;
            // Kept results move to the new level too, even when no setting changed, so the level
            // alone does not tell whether a pass restarted.
            EXPECT_EQ(entry.result->changeLevel, 2u) << pass;
            // Kept passes take over a changed target as well: with infoMaxSamples at 50, a depth
            // result keeps its 3 samples and now aims for 50.
            EXPECT_FLOAT_EQ(entry.result->maxSamples, float(after->maxSamplesFor(pass))) << pass;
            if (restarted)
            {
                EXPECT_EQ(entry.dispatchCount, 0u) << pass;
            }
        }
    }
}

TEST(RenderPassesInfoScheduler, TasksFollowPassAndViewChanges)
{
    const RenderPassId depth = RENDER_PASS_Z_DEPTH;
    const RenderPassId uv = RENDER_PASS_UV_COORD;
    const RenderPassId wire = RENDER_PASS_WIREFRAME;
    RenderPassesInfoScheduler scheduler;
    scheduler.setup(1, false, passSet({depth}), *nodeSettings({depth, uv}), film);
    RefPtr<RenderPassesInfoTask> depthTask = scheduler.nextTask();
    ASSERT_TRUE(depthTask);

    // A new viewed set stops running batches; those of passes that stay keep a valid level.
    scheduler.setup(2, false, passSet({uv}), *nodeSettings({depth, uv}), film);
    // Depth is still configured, so its task moves on to level 2, but it is no longer viewed and
    // its batch is told to stop.
    EXPECT_TRUE(depthTask->cancelled);
    EXPECT_EQ(depthTask->changeLevel, 2u);
    RefPtr<RenderPassesInfoTask> uvTask = scheduler.nextTask();
    ASSERT_TRUE(uvTask);
    EXPECT_EQ(uvTask->passId, uv);

    // Same view, one pass dropped and one added: the dropped pass's batch stops, the kept one
    // goes on.
    scheduler.setup(3, false, passSet({uv}), *nodeSettings({uv, wire}), film);
    EXPECT_EQ(scheduler.entry(depth), nullptr);
    EXPECT_FLOAT_EQ(samplesOf(scheduler, wire), 0.0f);
    EXPECT_FALSE(uvTask->cancelled);
    EXPECT_EQ(uvTask->changeLevel, 3u);
    // The depth pass is gone, so its task stays at level 2 while the uv task moves on to 3.
    EXPECT_EQ(depthTask->changeLevel, 2u);

    // This batch comes back finished for a pass that has no entry any more. It has to be taken
    // back without one, and uv must not gain its sample.
    render(*depthTask, 1.0f);
    scheduler.taskFinished(depthTask);
    render(*uvTask, 1.0f);
    scheduler.taskFinished(uvTask);
    EXPECT_FLOAT_EQ(samplesOf(scheduler, uv), 1.0f);
    EXPECT_EQ(scheduler.entry(uv)->inFlight, 0u);

    // A batch handed back after a full reset touches nothing of the new entries.
    RefPtr<RenderPassesInfoTask> stale = scheduler.nextTask();
    ASSERT_TRUE(stale);
    // Settings and view are the same as before; the force argument alone causes the reset.
    scheduler.setup(4, true, passSet({uv}), *nodeSettings({uv, wire}), film);
    render(*stale, 1.0f);
    scheduler.taskFinished(stale);
    EXPECT_FLOAT_EQ(samplesOf(scheduler, uv), 0.0f);
    EXPECT_EQ(scheduler.entry(uv)->inFlight, 0u);
    EXPECT_EQ(scheduler.tasksInFlight(), 0u);
}

TEST(RenderPassesInfoScheduler, UnfinishedTasksGiveTheirSamplesBack)
{
    const RenderPassId pass = RENDER_PASS_AMBIENT_OCCLUSION;
    struct Case
    {
        std::int32_t status;
        bool errorLine;
    };
    for (const Case& c : {Case{RenderPassesInfoTask::FAILED, true}, Case{RenderPassesInfoTask::STOPPED, false},
                          Case{RenderPassesInfoTask::NOT_FINISHED, false}})
    {
        SCOPED_TRACE(c.status);
        // Each case needs a log of its own: the FAILED case runs first, and its error line must
        // not be found by the two cases that expect none.
        NodesTestLog log;
        RenderPassesInfoScheduler scheduler;
        scheduler.setup(1, false, passSet({pass}), *nodeSettings({pass}, 3), film);
        RefPtr<RenderPassesInfoTask> first = scheduler.nextTask();
        // With a target of 3, the first task takes 1 sample and the second the remaining 2.
        RefPtr<RenderPassesInfoTask> second = scheduler.nextTask();
        ASSERT_TRUE(first && second);
        EXPECT_FALSE(scheduler.nextTask()); // all three samples out
        render(*second, 1.0f, c.status);
        scheduler.taskFinished(second);
        EXPECT_EQ(NodesTestLog::contains("failed to finish info pass"), c.errorLine);
        // Only the second task's 2 samples are given back; the 1 of the first task is still out.
        EXPECT_EQ(scheduler.entry(pass)->inFlight, 1u);
        RefPtr<RenderPassesInfoTask> again = scheduler.nextTask();
        ASSERT_TRUE(again);
        // 3 wanted, 0 done and 1 in flight leave 2, so the samples that failed to arrive are
        // handed out again.
        EXPECT_EQ(again->samples, 2u);
        // Both go back unrendered and hence as NOT_FINISHED. Returning them empties the list of
        // flying tasks, which the destructor would otherwise report.
        scheduler.taskFinished(first);
        scheduler.taskFinished(again);
    }
}

TEST(RenderPassesInfoScheduler, MergesBatchesWeightedBySamples)
{
    const RenderPassId pass = RENDER_PASS_POSITION;
    RenderPassesInfoScheduler scheduler;
    scheduler.setup(7, false, passSet({pass}), *nodeSettings({pass}), film);
    // A configured pass has a result object from the start, but it is not given out before its
    // first samples are in.
    EXPECT_FALSE(scheduler.result(pass));
    runOne(scheduler, 1.0f); // one sample
    runOne(scheduler, 4.0f); // two samples

    RefPtr<RenderResult> merged = scheduler.result(pass);
    ASSERT_TRUE(merged);
    // Weighted by samples this is (1 * 1 + 2 * 4) / 3 = 3; a plain average of the two batches
    // would be 2.5.
    EXPECT_FLOAT_EQ(firstPixel(*merged), 3.0f);
    EXPECT_FLOAT_EQ(merged->samples, 3.0f);
    EXPECT_EQ(merged->renderPassId, pass);
    EXPECT_EQ(merged->changeLevel, 7u);
    EXPECT_EQ(merged->size().x, film.x);

    std::vector<Zizuza::RenderPassStats> statistics;
    Zizuza::Vec2<unsigned> size{0, 0};
    std::uint64_t level = 0;
    scheduler.appendStatistics(size, level, statistics);
    ASSERT_EQ(statistics.size(), 1u);
    EXPECT_EQ(statistics[0].renderPassId, pass);
    EXPECT_FLOAT_EQ(statistics[0].calculatedSamples, 3.0f);
    EXPECT_FLOAT_EQ(statistics[0].maxSamples, 100.0f);
    EXPECT_EQ(size.x, film.x);
    EXPECT_EQ(size.y, film.y);
    EXPECT_EQ(level, 7u);
}

TEST(RenderPassesInfoScheduler, LoadsHdrAndLdrResults)
{
    const RenderPassId started = RENDER_PASS_Z_DEPTH;
    const RenderPassId waiting = RENDER_PASS_UV_COORD;
    NodesTestLog log;
    RenderPassesInfoScheduler scheduler;
    scheduler.setup(1, false, passSet({started}), *nodeSettings({started, waiting}), film);
    runOne(scheduler, 0.5f);

    RenderResult target;
    // A pass that is not configured is refused with a log line, unlike a configured pass that is
    // merely waiting.
    EXPECT_FALSE(scheduler.loadHdrResult(RENDER_PASS_WIREFRAME, true, target));
    EXPECT_TRUE(NodesTestLog::contains("because it's not enabled"));

    struct Case
    {
        RenderPassId pass;
        bool hdr;
        ImageType type;
    };
    // The waiting pass has no samples, as it is neither viewed nor allowed in the background.
    // Loading it still succeeds and gives an image of the film size in the requested type.
    for (const Case& c : {Case{started, true, HDR_RGBA}, Case{started, false, LDR_RGBA},
                          Case{waiting, true, HDR_RGBA}, Case{waiting, false, LDR_RGBA}})
    {
        // Puts pass and flag into one number for the failure message: the last digit is 1 for HDR
        // and 0 for LDR.
        SCOPED_TRACE(c.pass * 10 + c.hdr);
        RenderResult image;
        EXPECT_TRUE(scheduler.loadHdrResult(c.pass, c.hdr, image));
        EXPECT_EQ(image.type(), c.type);
        EXPECT_EQ(image.width(), film.x);
        EXPECT_EQ(image.height(), film.y);
        // Only here is the value known exactly: the HDR image holds the floats that were rendered,
        // while LDR pixels are not floats firstPixel could read.
        if (c.pass == started && c.hdr)
        {
            EXPECT_FLOAT_EQ(firstPixel(image), 0.5f);
        }
    }
}

TEST(RenderPassesInfoScheduler, ReportsMisuse)
{
    // Declared outside the inner block so that it is still there for the line the scheduler logs
    // in its destructor.
    NodesTestLog log;
    {
        RenderPassesInfoScheduler scheduler;
        scheduler.setup(1, false, passSet({RENDER_PASS_Z_DEPTH}), *nodeSettings({RENDER_PASS_Z_DEPTH}), film);
        RefPtr<RenderPassesInfoTask> task = scheduler.nextTask();
        render(*task, 1.0f);
        scheduler.taskFinished(task);
        EXPECT_FALSE(NodesTestLog::contains("zombie"));
        // The task left the flying list on its first return, so this second one is reported and
        // not merged; the samples stay at 1 instead of growing to 2.
        scheduler.taskFinished(task);
        EXPECT_TRUE(NodesTestLog::contains("we found a zombie task"));
        EXPECT_FLOAT_EQ(samplesOf(scheduler, RENDER_PASS_Z_DEPTH), 1.0f);
        // The test drops its reference at once, but the scheduler keeps the task in its flying
        // list. That is the 1 task reported when the block ends.
        EXPECT_TRUE(scheduler.nextTask());
    }
    EXPECT_TRUE(NodesTestLog::contains("we still have 1 info passes tasks flying around"));

    RefPtr<RenderPassesInfoTask> misused(new RenderPassesInfoTask(RENDER_PASS_BEAUTY, 1, 0));
    EXPECT_TRUE(NodesTestLog::contains("task mechanism shouldn't be used for pass"));
    EXPECT_EQ(misused->status, RenderPassesInfoTask::NOT_FINISHED);
}
