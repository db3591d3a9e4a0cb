#include "render/RenderTarget.h"

void RenderTarget::commitRenderData()
{
}

void RenderTarget::buildRenderData(std::uint64_t, RenderTargetData& snapshot)
{
    snapshot.reset();
}

void RenderTarget::requestResults()
{
}

void RenderTarget::leaveSubsampling()
{
}

void RenderTarget::fillStatisticsFromSnapshot(const RenderTargetData&)
{
}

void RenderTarget::resetSampling()
{
}

void RenderTarget::handOutSnapshot(const RenderTargetData&)
{
}

void RenderTarget::startPolling(bool fromStart)
{
    if (fromStart)
        pollIntervalMs = 50;
    startTimer(pollIntervalMs.load());
}
