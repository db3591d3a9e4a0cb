#pragma once
// The window a render region is rendered through: the region clamped to the film, widened by a
// margin so that filters near its edges see their neighbours, and the share of the film it
// covers, which scales the sample passes of each work request.

#include <cstdint>

#include "base/ApiRecords.h"
#include "render/RenderWorkItem.h"

struct RenderWindow
{
    RenderWorkItem item;
    double areaFraction = 0.0;
};

// Without an active region the window is the whole film. An empty film has no window (area 0).
RenderWindow renderWindowFor(Zizuza::Vec2<std::uint32_t> filmSize, bool regionActive,
                             const std::uint32_t regionMin[2], const std::uint32_t regionMax[2], bool marginAllowed);

// The passes of one request: a window of a quarter of the film gets four times as many, up to a
// bound that keeps the sample rows of one request small however tiny the window is.
std::uint32_t passesForWindow(std::uint32_t passes, double areaFraction);
