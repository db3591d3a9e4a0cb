#include "render/RenderTarget.h"

void RenderTarget::addRenderThread(RenderThread*)
{
}

void RenderTarget::removeRenderThread(RenderThread*)
{
}

void RenderTarget::nextWork(RenderThread*, RenderWorkRequest& request)
{
    request.reset();
}

void RenderTarget::reportProgress(RenderThread*, bool, std::int32_t, float)
{
}

void RenderTarget::updateDeviceStatistics()
{
}

void RenderTarget::updateRenderWindow(const RenderTargetData&)
{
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

RenderTarget::RenderThreadEntry* RenderTarget::findEntry(const RenderThread* thread)
{
    for (RenderThreadEntry& entry : renderThreads)
        if (entry.thread == thread)
            return &entry;
    return nullptr;
}

bool RenderTarget::rendersCommittedData(const RenderThread*) const
{
    return false;
}

void RenderTarget::recomputeSampleTotals()
{
}

void RenderTarget::checkSampleThresholds(float)
{
}

void RenderTarget::updateRenderClock(bool)
{
}

void RenderTarget::queueBlendIfDue()
{
}

std::uint32_t RenderTarget::renderTimeMilliseconds() const
{
    return renderTimeAccumulated;
}
