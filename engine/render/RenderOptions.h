#pragma once
// Subsampling, clay mode and the render region (inclusive pixel coordinates), serialised inside
// every render target snapshot as a 24-byte block.

#include <cstdint>

struct RenderOptions
{
    static constexpr uint32_t serializedSize = 24;

    int32_t subsampling = 1;
    int32_t clayMode = 0;
    uint32_t regionStart[2] = {0, 0};
    uint32_t regionEnd[2] = {0, 0};
};

static_assert(sizeof(RenderOptions) == RenderOptions::serializedSize, "a plain 24-byte block");
