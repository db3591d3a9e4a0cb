#pragma once
// The figures of one render, kept by the render target and handed to the application's
// statistics when the render ends: plain numbers, taken from the render target's own state.

#include <cstdint>

struct RenderStatisticsRecord
{
    std::uint32_t deviceCount = 0;
    std::uint32_t maxRenderThreads = 0;
    std::uint32_t failedRenderThreads = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t usedMemory = 0;
    std::uint32_t triangles = 0;
    std::uint32_t displacementTriangles = 0;
    std::uint32_t hairSegments = 0;
    std::uint32_t meshes = 0;
    std::uint32_t shaderCounts[2] = {0, 0};
    std::uint32_t kernelType = 0;
    std::uint32_t maxSamples = 0;
    float samplesDone = 0.0f;
    float renderTime = 0.0f; // seconds
};
