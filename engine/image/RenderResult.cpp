/*
 * Pairs each operation on the base class's pixels with the matching one on the statistics, so that
 * the two stay together. There are two ways to combine results: blend merges a whole list into
 * this result, while accumulate adds one more source to what is already here, and they treat time
 * and speed differently.
 */
#include "image/RenderResult.h"

#include <algorithm>
#include <cstring>

#include "base/Log.h"

RenderResult::~RenderResult() = default;

void RenderResult::clear()
{
    reset(LDR_RGBA, false, {0, 0});
}

void RenderResult::reset(ImageType type, bool linearValues, Zizuza::Vec2<unsigned> size)
{
    // The pixel pointer is tested because memset must not be given null, not even for zero bytes.
    if (resize(type, linearValues, size) && pixels())
        std::memset(pixels(), 0, byteCount());
    resetStatistics();
}

// Repeats the member initialisers of the class. A new statistic needs a line here and in
// copyStatistics.
void RenderResult::resetStatistics()
{
    renderPassId = RENDER_PASS_BEAUTY;
    samples = maxSamples = regionSamples = samplesPerSecond = renderTime = 0.0f;
    changeLevel = 0;
    subsampling = 1;
    alphaChannel = premultipliedAlpha = keepEnvironment = false;
}

void RenderResult::copyStatistics(const RenderResult& source)
{
    renderPassId = source.renderPassId;
    samples = source.samples;
    maxSamples = source.maxSamples;
    regionSamples = source.regionSamples;
    samplesPerSecond = source.samplesPerSecond;
    renderTime = source.renderTime;
    changeLevel = source.changeLevel;
    subsampling = source.subsampling;
    alphaChannel = source.alphaChannel;
    premultipliedAlpha = source.premultipliedAlpha;
    keepEnvironment = source.keepEnvironment;
}

bool RenderResult::copyFrom(const RenderResult& source)
{
    if (&source == this)
        return true;
    const bool copied = BlendableImage::copyFrom(source);
    copyStatistics(source);
    return copied;
}

void RenderResult::takeFrom(RenderResult& source)
{
    // Without this test the clear below would wipe the result it had just taken.
    if (&source == this)
        return;
    moveFrom(source);
    // Must come before the clear, which resets the source's statistics.
    copyStatistics(source);
    source.clear();
}

void RenderResult::copyToLdr(RenderResult& target) const
{
    if (&target == this)
        return;
    BlendableImage::copyToLdr(target);
    target.copyStatistics(*this);
}

bool RenderResult::matches(const RenderResult& a, const RenderResult& b)
{
    return a.changeLevel == b.changeLevel && a.subsampling == b.subsampling && a.alphaChannel == b.alphaChannel
           && a.premultipliedAlpha == b.premultipliedAlpha && a.keepEnvironment == b.keepEnvironment
           && a.type() == b.type() && a.isLinear() == b.isLinear() && a.width() == b.width()
           && a.height() == b.height();
}

bool RenderResult::blend(const std::vector<const RenderResult*>& sources)
{
    if (sources.empty())
    {
        clear();
        return true;
    }
    for (const RenderResult* source : sources)
    {
        // Every source is checked before anything is written, so a mismatch leaves this result as
        // it was. A lone source has nothing to match.
        if (sources.size() > 1 && (!source || !sources.front() || !matches(*sources.front(), *source)))
        {
            Log::error("Can't blend mismatching render results.");
            return false;
        }
    }
    const std::vector<const BlendableImage*> images(sources.begin(), sources.end());
    const RenderResult* first = sources.front();
    if (first == this && sources.size() == 1)
        return true;
    if (!BlendableImage::blend(images))
        return false;
    // The pass id, maxSamples and flags come from the first source; matches does not compare the
    // first two.
    copyStatistics(*first);
    for (size_t i = 1; i < sources.size(); ++i)
    {
        samples += sources[i]->samples;
        samplesPerSecond += sources[i]->samplesPerSecond;
        regionSamples += sources[i]->regionSamples;
        // Speeds add up but the longest time counts: 10 samples in 4 s and 30 in 6 s blend to 40
        // in 6 s. Accumulating them gives 40 in 10 s.
        renderTime = std::max(renderTime, sources[i]->renderTime);
    }
    return true;
}

bool RenderResult::accumulate(const RenderResult& source)
{
    if (!BlendableImage::accumulate(source))
        return false;
    accumulateStatistics(source);
    return true;
}

// The pass id is the one statistic left untouched: this result keeps its own.
void RenderResult::accumulateStatistics(const RenderResult& source)
{
    samples += source.samples;
    regionSamples += source.regionSamples;
    renderTime += source.renderTime;
    maxSamples = source.maxSamples;
    samplesPerSecond = source.samplesPerSecond;
    changeLevel = source.changeLevel;
    subsampling = source.subsampling;
    alphaChannel = source.alphaChannel;
    premultipliedAlpha = source.premultipliedAlpha;
    keepEnvironment = source.keepEnvironment;
}
