#pragma once
// The region of the image a render thread works on, and the window it renders: the region
// widened by a margin so that filters near the region's edges see their neighbours.

#include <cstdint>

struct RenderWorkItem
{
    std::uint32_t regionMin[2] = {0, 0};
    std::uint32_t regionMax[2] = {0, 0}; // inclusive
    std::uint32_t windowMin[2] = {0, 0};
    std::uint32_t windowMax[2] = {0, 0}; // inclusive
    std::uint32_t margin = 0;
    float windowSize[2] = {0.0f, 0.0f};
};
