#pragma once
// The statistics of one render pass, in the 28-byte form the exported interface hands out.

#include <cstdint>

namespace Zizuza
{

// Samples are per pixel. The record belongs to the change level that
// ApiRenderEngine::getAllRenderPassesStatistics reports with it: a client compares that level with
// the current one before it takes a pass as finished.
struct RenderPassStats
{
    std::int32_t renderPassId = 0;
    float calculatedSamples = 0.0f;
    // Of those, the samples already in the image.
    float blendedSamples = 0.0f;
    // The samples inside the render region; 0 without a region.
    float regionSamples = 0.0f;
    // What the pass renders to; 0 before the render has the scene's settings.
    float maxSamples = 0.0f;
    // Samples of all pixels together per second; 0 once the pass is finished.
    float samplesPerSecond = 0.0f;
    float renderTime = 0.0f; // seconds

    // A pass without a maximum has not started (the record of a render that has nothing yet):
    // it is not finished, however its calculated samples compare.
    bool finished() const { return maxSamples > 0.0f && calculatedSamples >= maxSamples; }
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
