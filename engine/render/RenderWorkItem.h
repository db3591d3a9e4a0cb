#pragma once
// The region of the image a render thread works on, and the window it renders: the region
// widened by a margin so that filters near the region's edges see their neighbours.

#include <cstdint>
#include <vector>

struct RenderWorkItem
{
    std::uint32_t regionMin[2] = {0, 0};
    std::uint32_t regionMax[2] = {0, 0}; // inclusive
    std::uint32_t windowMin[2] = {0, 0};
    std::uint32_t windowMax[2] = {0, 0}; // inclusive
    std::uint32_t margin = 0;
    float windowSize[2] = {0.0f, 0.0f};

    // Margin and window size follow from the region and window corners.
    bool operator==(const RenderWorkItem& other) const
    {
        return regionMin[0] == other.regionMin[0] && regionMin[1] == other.regionMin[1] &&
               regionMax[0] == other.regionMax[0] && regionMax[1] == other.regionMax[1] &&
               windowMin[0] == other.windowMin[0] && windowMin[1] == other.windowMin[1] &&
               windowMax[0] == other.windowMax[0] && windowMax[1] == other.windowMax[1];
    }
    bool operator!=(const RenderWorkItem& other) const { return !(*this == other); }
};

// What a render thread gets before each render step: the work item, the share of the image its
// window covers, how many sample passes to render and 100 sample-row words per pass (none when
// the kernel draws its own samples).
struct RenderWorkRequest
{
    static constexpr std::uint32_t wordsPerPass = 100;

    RenderWorkItem item;
    double areaFraction = 1.0;
    std::uint32_t passCount = 0;
    std::vector<std::uint32_t> sampleRows;

    void reset()
    {
        item = RenderWorkItem();
        areaFraction = 1.0;
        passCount = 0;
        sampleRows.clear();
    }
};
