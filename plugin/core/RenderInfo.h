// The statistics of one render pass and of the render target.
#pragma once

#include <cstdint>

// Every member starts at zero, so a fresh record is defined before a pass has filled it. Give a
// new member an initialiser too, or it would hold an indeterminate value in a default-initialised
// record.
struct RenderInfo
{
    uint64_t rgb32Textures = 0;
    uint64_t rgb64Textures = 0;
    uint64_t grey8Textures = 0;
    uint64_t grey16Textures = 0;
    uint32_t triangles = 0;
    uint32_t displacedTriangles = 0;
    uint32_t hairSegments = 0;
    uint32_t meshes = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t blendedSamples = 0;
    uint32_t calculatedSamples = 0;
    uint32_t maxSamples = 0;
    uint64_t changeLevel = 0;
    uint64_t freeMemory = 0;
    uint64_t totalMemory = 0;
    uint64_t usedMemory = 0;
    double samplesPerSecond = 0.0;
    double renderTime = 0.0;
    double estimatedTime = 0.0;
};
