#pragma once
// The statistics of one render pass, in the 28-byte form the exported interface hands out.

#include <cstdint>

namespace Zizuza
{

struct RenderPassStats
{
    std::int32_t renderPassId = 0;
    float calculatedSamples = 0.0f;
    float blendedSamples = 0.0f;
    float regionSamples = 0.0f;
    float maxSamples = 0.0f;
    float samplesPerSecond = 0.0f;
    float renderTime = 0.0f; // seconds

    bool finished() const { return calculatedSamples >= maxSamples; }
    float calculatedProgress() const
    {
        if (maxSamples == 0.0f)
            return 0.0f;
        const float progress = calculatedSamples / maxSamples;
        return progress < 1.0f ? progress : 1.0f;
    }
};

static_assert(sizeof(RenderPassStats) == 28, "the exported record is 28 bytes");

} // namespace Zizuza
