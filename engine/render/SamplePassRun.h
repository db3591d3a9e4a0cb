#pragma once
// Sample passes a device renders in one launch (RenderThread::renderSamplePasses): pass i reads
// the 100 sample-row words from word 100 x i of the rows (none without rows) and takes the root
// value and the weighted samples the render thread would have given it one pass at a time, each
// pass of a run adding one sample.

#include <cstdint>
#include <vector>

struct SamplePassRun
{
    const std::uint32_t* sampleRows = nullptr;
    std::vector<float> rootValues;      // (region samples before the pass + 1)^0.25
    std::vector<float> weightedSamples; // the total samples before the pass

    std::uint32_t count() const { return std::uint32_t(rootValues.size()); }
};
