/*
 * Runs one export in the calling thread: exportPasses() starts run(), which lets the subclass's
 * collect() fetch the passes and build the save jobs. The outcome comes back through succeeded and
 * error. For each pass beginPass() has to come before fetchPass(), which fetches whatever pass was
 * begun last. Jobs are saved inside the run, or queued by exportPasses() once the run has
 * succeeded.
 */
#include "render/RenderPassesExporter.h"

#include "base/Log.h"
#include "image/ImageSaveJob.h"
#include "image/ImageSaveQueue.h"
#include "image/RenderResult.h"
#include "render/RenderTarget.h"

RenderPassesExporter::RenderPassesExporter(RenderTarget& target, std::uint32_t tonemap, bool queue)
    : ThreadWithStatus("Render Passes Exporter"), tonemapType(tonemap), renderTarget(target), queueSaves(queue)
{
}

RenderPassesExporter::~RenderPassesExporter()
{
    if (isThreadRunning())
    {
        reportError("export thread is still running");
        // The run still uses the members freed below: they must outlive it.
        stopThread(-1);
    }
}

void RenderPassesExporter::addPasses(const std::vector<RenderPassExport>& entries)
{
    // Appends, so repeated calls add up; the list also stays after an export.
    passes.insert(passes.end(), entries.begin(), entries.end());
}

bool RenderPassesExporter::exportPasses(std::string& errorText)
{
    if (passes.empty())
    {
        errorText = "no render passes to export";
        return false;
    }
    reportStatus("exporting render passes", 0);
    runInCurrentThread();
    errorText = error;
    if (!succeeded)
        return false;
    // Without queueSaves the run has already saved the jobs and emptied the list, so nothing is
    // queued.
    for (const RefPtr<ImageSaveJob>& job : jobs)
        queueImageSave(job);
    jobs.clear();
    return true;
}

void RenderPassesExporter::run()
{
    progressCount = 0;
    succeeded = collect(passes);
    if (succeeded && !queueSaves)
    {
        saveJobsInRun();
        jobs.clear();
    }
    clearStatus();
}

void RenderPassesExporter::saveJobsInRun()
{
    for (const RefPtr<ImageSaveJob>& job : jobs)
        if (!job->save())
        {
            succeeded = false;
            error = "failed to save :" + job->fileName;
            return;
        }
}

void RenderPassesExporter::beginPass(RenderPassId pass)
{
    currentPass = pass;
    // The counter is raised afterwards, so this is the share before the pass: the third of four
    // passes reports 50. The division needs a non-empty list, which exportPasses() ensures.
    const int progress = int(float(progressCount) / float(passes.size()) * 100.0f);
    reportStatus(juce::String("exporting ") + renderPassName(pass), progress);
    ++progressCount;
}

bool RenderPassesExporter::fetchPass(RenderResult& result)
{
    if (renderTarget.loadHdrResult(currentPass, tonemapType, result))
        return true;
    error = std::string("failed to tonemap ") + renderPassName(currentPass);
    return false;
}

void RenderPassesExporter::reportStatus(const juce::String& status, int progress)
{
    setStatus(status, progress);
    if (statusObserver)
        statusObserver(status, progress);
}
