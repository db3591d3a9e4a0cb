#include "render/RenderTarget.h"

#include <algorithm>

#include "render/RenderingConsumer.h"

void RenderTarget::run()
{
    while (!threadShouldExit())
        wait(200);
}

void RenderTarget::timerCallback()
{
}

void RenderTarget::blendResults()
{
}

void RenderTarget::collectInfoResults()
{
}

void RenderTarget::collectPassStatistics(std::vector<Zizuza::RenderPassStats>& list)
{
    list.clear();
}

void RenderTarget::checkInfoTask()
{
}

void RenderTarget::addRenderingConsumer(RenderingConsumer* consumer)
{
    std::lock_guard<std::recursive_mutex> lock(consumerMutex);
    if (std::find(consumers.begin(), consumers.end(), consumer) == consumers.end())
        consumers.push_back(consumer);
}

void RenderTarget::removeRenderingConsumer(RenderingConsumer* consumer)
{
    std::lock_guard<std::recursive_mutex> lock(consumerMutex);
    const auto found = std::find(consumers.begin(), consumers.end(), consumer);
    if (found != consumers.end())
        consumers.erase(found);
}

void RenderTarget::notifyRenderFailure()
{
}

RenderResultGroup& RenderTarget::lockRenderResults()
{
    renderResultsLock.lock_shared();
    return renderResults;
}

void RenderTarget::unlockRenderResults()
{
    renderResultsLock.unlock_shared();
}

std::uint64_t RenderTarget::renderImageChangeLevel()
{
    return 0;
}

void RenderTarget::handOverStatistics()
{
}
