#pragma once
// Exporting a render target's passes in one action: each pass is fetched from the target with
// one tonemapping, packed into save jobs, and the jobs are saved in the run or handed to the
// save queue afterwards. Subclasses decide how passes are named and packed into files. Nothing
// is written unless every pass could be fetched.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

#include "base/ThreadWithStatus.h"
#include "image/RenderPassCatalogue.h"
#include "nodes/RefCounter.h"

class ImageSaveJob;
class RenderResult;
class RenderTarget;

// One pass to export and the name its exporter gave it.
struct RenderPassExport
{
    RenderPassId id = RENDER_PASS_BEAUTY;
    std::string exportName;
};

class RenderPassesExporter : public ThreadWithStatus
{
public:
    // What the render target does to each pass before it is written.
    enum TonemapType : std::uint32_t
    {
        LDR_TONEMAP = 0,
        HDR_TONEMAP = 1,
        HDR_TONEMAP_LINEAR = 2,
    };
    using StatusObserver = std::function<void(const juce::String& status, int progress)>;

    // Waits for a started worker thread (after reporting it) before the members go.
    ~RenderPassesExporter() override;

    // Build the entries with this exporter's exportName.
    void addPasses(const std::vector<RenderPassExport>& entries);
    const std::vector<RenderPassExport>& passList() const { return passes; }
    virtual std::string exportName(RenderPassId pass) const = 0;

    // Runs the export in the calling thread; errorText gets the failure's text (empty on
    // success). Saves that fail after the jobs went to the save queue are not reported here.
    bool exportPasses(std::string& errorText);

    // The export's status reports also go to the observer (called in the exporting thread).
    void setStatusObserver(StatusObserver observer) { statusObserver = std::move(observer); }

protected:
    RenderPassesExporter(RenderTarget& target, std::uint32_t tonemapType, bool queueSaves);

    void run() override;
    // Fetches the passes and builds the jobs; false (with error set) when a pass failed.
    virtual bool collect(const std::vector<RenderPassExport>& entries) = 0;

    // Called once per pass before it is fetched: the status shows the pass and the share done.
    void beginPass(RenderPassId pass);
    // Fetches the current pass into the result with the export's tonemapping.
    bool fetchPass(RenderResult& result);
    void reportStatus(const juce::String& status, int progress);

    std::string error;
    std::vector<RefPtr<ImageSaveJob>> jobs;
    const std::uint32_t tonemapType;

private:
    void saveJobsInRun();

    std::vector<RenderPassExport> passes;
    RenderTarget& renderTarget;
    bool succeeded = false;
    RenderPassId currentPass = RENDER_PASS_BEAUTY;
    std::uint32_t progressCount = 0;
    const bool queueSaves;
    StatusObserver statusObserver;
};
