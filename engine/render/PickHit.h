#pragma once
// One surface a pick ray crossed, as the pick kernel writes it and a render thread hands it to
// the render target.

#include <cstdint>

struct PickHit
{
    std::uint32_t materialIndex = 0;
    std::uint32_t objectIndex = 0;
    float distance = 0; // along the camera ray
    float position[3] = {0, 0, 0};
    float geometricNormal[3] = {0, 0, 0};
    float shadingNormal[3] = {0, 0, 0};
};

static_assert(sizeof(PickHit) == 48, "the pick kernel's record");
