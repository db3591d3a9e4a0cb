#pragma once
// One render pass image together with the statistics of the render that produced it. Render
// threads fill results, the blend thread combines them per pass, consumers read, convert and
// save them; they are shared by reference count and written only before they are published.

#include <cstdint>
#include <vector>

#include "image/BlendableImage.h"
#include "image/RenderPassCatalogue.h"

class RenderResult : public BlendableImage
{
public:
    RenderPassId renderPassId = RENDER_PASS_BEAUTY;
    float samples = 0.0f;
    float maxSamples = 0.0f;
    // Samples per pixel inside the render region; 0 when the region covers the whole image.
    float regionSamples = 0.0f;
    float samplesPerSecond = 0.0f;
    float renderTime = 0.0f;
    uint64_t changeLevel = 0;
    uint32_t subsampling = 1;
    bool alphaChannel = false;
    bool premultipliedAlpha = false;
    bool keepEnvironment = false;

    RenderResult() = default;
    ~RenderResult() override;

    // An empty 8-bit image with default statistics.
    virtual void clear();
    // Resizes the image and restores every statistic to its default. The pixels are zeroed, so
    // a pass that never receives samples reads (and saves) as black.
    virtual void reset(ImageType type, bool linearValues, Zizuza::Vec2<unsigned> size);

    bool copyFrom(const RenderResult& source);
    void takeFrom(RenderResult& source);
    void copyToLdr(RenderResult& target) const;
    // Same change level, subsampling, flags, type, linearity and size; statistics and pass id
    // are not compared.
    static bool matches(const RenderResult& a, const RenderResult& b);
    // The sample-weighted average of the results, with their statistics combined; an empty list
    // clears this result. False after an error line, with this result unchanged.
    bool blend(const std::vector<const RenderResult*>& sources);
    bool accumulate(const RenderResult& source);
    // Samples, region samples and render time add up; the rest is taken from the source.
    void accumulateStatistics(const RenderResult& source);

private:
    void copyStatistics(const RenderResult& source);
    void resetStatistics();
};
