#include "render/RenderThread.h"

#include "cuda/RenderDevice.h"
#include "render/RenderPassesInfoTask.h"

RenderThread::RenderThread(const juce::String& name, RenderDevice& device, RenderTarget& target)
    : juce::Thread(name), deviceRef(device), targetRef(target), hdrImage(new RenderResult())
{
}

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
    return pending.load() != 2 && !threadShouldExit();
}

void RenderThread::run()
{
}

std::int32_t RenderThread::initializeDevice()
{
    return STATUS_DATA_FAILED;
}

bool RenderThread::applyRenderData()
{
    return false;
}

void RenderThread::servePickRequest()
{
}

void RenderThread::serveHdrRequest()
{
}

void RenderThread::serveInfoJob()
{
}

bool RenderThread::renderWork()
{
    return false;
}

void RenderThread::answerResultRequest()
{
}

void RenderThread::fillResultStatistics(RenderResult&) const
{
}
