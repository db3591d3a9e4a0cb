// The render thread's loop and its hand-overs with the render target. The thread holds none of
// its own mutexes while it calls into the render target, and answers a result request, releases
// its result lock and only then reports: the blend thread takes a render thread's result lock
// while it holds the target's mutex.

#include "render/RenderThread.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "render/PreviewJobQueue.h"
#include "render/PreviewRender.h"
#include "render/RenderDevice.h"
#include "render/RenderEngine.h"
#include "render/RenderPassesInfoTask.h"
#include "render/RenderTarget.h"

namespace renderThreadLoop
{
constexpr int idleWaitMs = 200;
constexpr std::uint32_t whitePointPick = 2;
// A run of sample passes in one launch lasts about this long at most: a result request or a
// pick that comes during the run waits for its end (a restart or a stop ends it at once).
constexpr double renderRunSeconds = 0.1;

bool sameRegion(const RenderWorkItem& a, const RenderWorkItem& b)
{
    return a.regionMin[0] == b.regionMin[0] && a.regionMin[1] == b.regionMin[1] && a.regionMax[0] == b.regionMax[0] &&
           a.regionMax[1] == b.regionMax[1];
}
} // namespace renderThreadLoop

using namespace renderThreadLoop;

RenderThread::RenderThread(const juce::String& name, RenderDevice& device, RenderTarget& target)
    : juce::Thread(name), deviceRef(device), targetRef(target), hdrImage(new RenderResult())
{
}

// A preview still running when the thread ends is abandoned with the thread.
RenderThread::~RenderThread() = default;

void RenderThread::setRenderData(const RenderTargetData& snapshot)
{
    {
        std::lock_guard<std::recursive_mutex> lock(dataMutex);
        if (pendingData)
            pendingData->assignFrom(snapshot);
        else
            pendingData = std::make_unique<RenderTargetData>(snapshot);
        pending = snapshot.restart ? 2 : 1;
    }
    notify();
}

void RenderThread::requestResults(std::uint32_t requestNumber, std::uint64_t changeLevel)
{
    {
        std::lock_guard<std::recursive_mutex> lock(requestMutex);
        resultRequest = requestNumber;
        resultRequestLevel = changeLevel;
    }
    notify();
}

RenderResultGroup& RenderThread::lockResults()
{
    resultMutex.lock();
    return resultList;
}

void RenderThread::unlockResults()
{
    resultMutex.unlock();
}

bool RenderThread::shouldContinue()
{
    servePickRequest();
    return !batchAbandoned();
}

bool RenderThread::batchAbandoned() const
{
    return pending.load() == 2 || threadShouldExit();
}

void RenderThread::run()
{
    status = initializeDevice();
    if (status.load() != STATUS_OK)
    {
        // The view shows the device's failure; the target never waits for a thread that did not
        // register.
        if (RenderEngine* engine = targetRef.renderEngine())
            engine->updateRenderView();
        return;
    }
    targetRef.addRenderThread(this);
    while (!threadShouldExit())
        runOnceGuarded();
    targetRef.removeRenderThread(this);
    {
        // A blend still reading this thread's results finishes first.
        std::lock_guard<std::recursive_mutex> lock(resultMutex);
    }
    deviceRef.unbind();
}

void RenderThread::runOnce()
{
    if (applyRenderData())
        secondsPerStep = 0.0;
    servePickRequest();
    serveHdrRequest();
    serveInfoJob();
    const bool previewing = servePreviewJob();
    if (pending.load() != 0)
        return;

    const bool rendered = renderWork();
    if (pending.load() == 2)
        return;
    if (pending.load() == 1)
    {
        if (requestAnswered())
            return;
        // The answer must match the newer level.
        if (applyRenderData())
            secondsPerStep = 0.0;
    }

    answerResultRequest();
    if (pending.load() == 2)
        return;

    float samplesReported = samplesTotal;
    if (status.load() != STATUS_OK)
    {
        completeData = false;
        samplesTotal = 0.0f;
        samplesInRegion = 0.0f;
        samplesReported = 0.0f;
    }
    targetRef.reportProgress(this, status.load() == STATUS_OK, std::int32_t(answeredRequestNumber()),
                             samplesReported);

    if (pending.load() != 0)
        return;
    if (status.load() == STATUS_OK && (rendered || previewing))
        return;
    clockStart = 0;
    wait(idleWaitMs);
}

// A step that throws (memory that ran out while a snapshot was uploaded or rendered) would end
// the thread without a word, and the target would wait for its answers for good: the device's
// render fails instead, with its line, until a complete snapshot makes it render again.
void RenderThread::runOnceGuarded()
{
    try
    {
        runOnce();
    }
    catch (const std::exception& failure)
    {
        if (status.exchange(STATUS_DATA_FAILED) == STATUS_OK)
            reportError("%s: %s while rendering; the device renders nothing until the next complete scene",
                        getThreadName().toRawUTF8(),
                        dynamic_cast<const std::bad_alloc*>(&failure) != nullptr ? "out of memory" : failure.what());
        completeData = false;
        samplesTotal = 0.0f;
        samplesInRegion = 0.0f;
        targetRef.reportProgress(this, false, std::int32_t(answeredRequestNumber()), 0.0f);
        wait(idleWaitMs);
    }
}

bool RenderThread::requestAnswered()
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex);
    return resultRequest == answeredRequest;
}

std::uint32_t RenderThread::answeredRequestNumber()
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex);
    return answeredRequest;
}

void RenderThread::servePickRequest()
{
    std::uint32_t x = 0, y = 0, kind = 0;
    if (!targetRef.takePickRequest(this, x, y, kind))
        return;
    const Zizuza::Vec3<float> white{1.0f, 1.0f, 1.0f};
    std::vector<PickHit> hits;
    Zizuza::Vec3<float> whitePoint = white;
    if (completeData)
    {
        const int result = kind == whitePointPick ? pickWhitePoint(x, y, whitePoint) : pickObjects(x, y, hits);
        // A failed pick answers as one without data: what the device left behind is not a result.
        if (result != STATUS_OK)
        {
            hits.clear();
            whitePoint = white;
        }
    }
    targetRef.deliverPickResults(hits, whitePoint);
}

void RenderThread::serveHdrRequest()
{
    RenderPassId pass = RENDER_PASS_BEAUTY;
    std::uint32_t tonemapType = 0;
    if (!targetRef.takeHdrRequest(this, pass, tonemapType))
        return;
    const bool done = samplesTotal != 0.0f && completeData &&
                      toneMap(pass, tonemapType, viewBlock.subsamplingMode, *hdrImage) == STATUS_OK;
    if (done)
    {
        hdrImage->renderPassId = pass;
        fillResultStatistics(*hdrImage);
    }
    targetRef.deliverHdrResult(done ? hdrImage.get() : nullptr);
}

void RenderThread::serveInfoJob()
{
    const RefPtr<RenderPassesInfoTask> job = targetRef.takeInfoJob(this);
    if (!job)
        return;
    // The task carries its own outcome.
    renderInfoPassImage(*job);
    targetRef.deliverInfoJob(job);
}

bool RenderThread::servePreviewJob()
{
    if (!previewRender)
    {
        PreviewJobQueue* queue = PreviewJobQueue::installed();
        if (queue == nullptr)
            return false;
        previewRender = PreviewRender::create(*queue);
        if (!previewRender)
            return false;
        previewActive = true;
    }
    previewRender->renderSlice(*this);
    if (previewRender->isFinished())
    {
        previewRender.reset();
        previewActive = false;
        setPreviewShaderData(nullptr);
    }
    return previewRender != nullptr;
}

bool RenderThread::renderWork()
{
    if (!completeData || status.load() != STATUS_OK)
        return false;
    const std::uint32_t perLaunch = std::max(samplePassesPerLaunch(), 1u);
    const std::uint32_t steps = workSteps(perLaunch);
    RenderWorkRequest request;
    targetRef.nextWork(this, request, steps);
    if (request.passCount == 0)
        return false;
    if (!sameRegion(request.item, workItem))
        samplesInRegion = 0.0f;
    workItem = request.item;
    if (clockStart == 0)
    {
        clockStart = std::uint64_t(juce::Time::getHighResolutionTicks());
        samplesAtClockStart = samplesTotal;
    }
    const std::int64_t started = juce::Time::getHighResolutionTicks();

    // Rows shorter than the pass count asks for bound the passes: a pass never reads beyond them.
    std::uint32_t passCount = request.passCount;
    if (!request.sampleRows.empty())
        passCount = std::uint32_t(
            std::min<std::uint64_t>(passCount, request.sampleRows.size() / RenderWorkRequest::wordsPerPass));
    std::uint32_t done = 0;
    while (done < passCount && pending.load() != 2)
    {
        const std::uint32_t* rows = request.sampleRows.empty()
                                        ? nullptr
                                        : request.sampleRows.data() + std::size_t(RenderWorkRequest::wordsPerPass) * done;
        const std::uint32_t passes = std::min(perLaunch, passCount - done);
        float samples = 0.0f;
        const int result = passes > 1 ? renderRun(rows, passes, request.areaFraction, samples)
                                      : renderSamples(workItem, rows, samples, std::pow(samplesInRegion + 1.0f, 0.25f));
        status = result;
        if (result != STATUS_OK)
            break;
        if (passes > 1)
            for (std::uint32_t pass = 0; pass < std::uint32_t(samples); ++pass)
                countSamples(1.0f, request.areaFraction);
        else
            countSamples(samples, request.areaFraction);
        done += passes;
    }
    if (done == passCount && status.load() == STATUS_OK)
        secondsPerStep = juce::Time::highResolutionTicksToSeconds(juce::Time::getHighResolutionTicks() - started) /
                         double(std::max(steps, 1u));
    postProcessNeeded = true;
    return true;
}

std::uint32_t RenderThread::workSteps(std::uint32_t passesPerLaunch)
{
    // Anything waiting for the image is served after one hand-out, as it always was.
    if (passesPerLaunch < 2 || !(secondsPerStep > 0.0) || pending.load() != 0 || previewRender || !requestAnswered())
        return 1;
    const double fitting = std::floor(renderRunSeconds / secondsPerStep);
    return std::uint32_t(std::clamp(fitting, 1.0, double(passesPerLaunch)));
}

int RenderThread::renderRun(const std::uint32_t* sampleRows, std::uint32_t passes, double areaFraction,
                            float& samplesAdded)
{
    // Each pass gets the values the loop would give it one pass at a time, each adding a sample.
    SamplePassRun run;
    run.sampleRows = sampleRows;
    float region = samplesInRegion, total = samplesTotal;
    for (std::uint32_t pass = 0; pass < passes; ++pass)
    {
        run.rootValues.push_back(std::pow(region + 1.0f, 0.25f));
        run.weightedSamples.push_back(total);
        region += 1.0f;
        total = float(double(total) + areaFraction);
    }
    return renderSamplePasses(workItem, run, samplesAdded);
}

void RenderThread::countSamples(float samples, double areaFraction)
{
    samplesInRegion += samples;
    samplesTotal = float(double(samplesTotal) + double(samples) * areaFraction);
}

void RenderThread::answerResultRequest()
{
    const bool unusable = status.load() != STATUS_OK || !completeData;
    RenderPassIdSet passes;
    std::uint32_t request = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(requestMutex);
        if (resultRequest == answeredRequest || (!unusable && appliedLevel.load() != resultRequestLevel))
            return;
        passes = tonemapPassSet;
        request = resultRequest;
    }
    if (!unusable)
    {
        std::lock_guard<std::recursive_mutex> lock(resultMutex);
        resultList.retainChangeLevel(0);
        bool complete = true;
        for (RenderPassId pass : passes)
        {
            RefPtr<RenderResult> result(new RenderResult());
            const int tonemapped = toneMap(pass, asyncTonemap, viewBlock.subsamplingMode, *result);
            status = tonemapped;
            if (tonemapped != STATUS_OK || result->pixels() == nullptr)
            {
                complete = false;
                break;
            }
            result->renderPassId = pass;
            fillResultStatistics(*result);
            resultList.set(result);
        }
        if (complete)
            clockStart = 0;
    }
    std::lock_guard<std::recursive_mutex> lock(requestMutex);
    answeredRequest = request;
}

void RenderThread::fillResultStatistics(RenderResult& result) const
{
    const float weight = samplesTotal < 0.0f ? 0.0f : samplesTotal;
    result.setWeight(weight);
    result.samples = weight;
    result.maxSamples = 0.0f;
    result.renderTime = 0.0f;
    const double seconds =
        clockStart == 0
            ? 0.0
            : juce::Time::highResolutionTicksToSeconds(juce::Time::getHighResolutionTicks() - std::int64_t(clockStart));
    // No time measured yet: no rate rather than a division by zero.
    result.samplesPerSecond =
        seconds > 0.0 ? float(double(samplesTotal - samplesAtClockStart) * result.width() * result.height() / seconds)
                      : 0.0f;
    result.changeLevel = appliedLevel.load();
    result.subsampling = viewBlock.subsamplingMode;
    result.alphaChannel = kernel.alphaChannel != 0;
    result.keepEnvironment = kernel.keepEnvironment != 0;
    result.premultipliedAlpha = premultiplied;
    result.regionSamples = regionIsWholeFilm(workItem.regionMin, workItem.regionMax) ? 0.0f : samplesInRegion;
}

std::uint32_t RenderThread::launchPriority()
{
    return RenderEngine::currentRenderPriority();
}
