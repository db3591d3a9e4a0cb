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

void RenderTarget::resetSampling(const RenderTargetData&)
{
}

void RenderTarget::resetSampleCounts()
{
}

void RenderTarget::fillRestartingParts(std::uint64_t, RenderTargetData&)
{
}

Zizuza::Vec2<std::uint32_t> RenderTarget::filmSize(const RenderTargetData&) const
{
    return {0, 0};
}

void RenderTarget::clampedRegion(Zizuza::Vec2<std::uint32_t>, std::uint32_t minimum[2], std::uint32_t maximum[2]) const
{
    minimum[0] = minimum[1] = maximum[0] = maximum[1] = 0;
}

void RenderTarget::chooseTonemapPasses(RenderTargetData&)
{
}

void RenderTarget::setUpInfoPasses(const RenderTargetData&)
{
}

void RenderTarget::startResultCycle(bool)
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
