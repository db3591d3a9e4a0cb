#pragma once
// Which render devices are in use, as the render engine reports them to whoever stores the
// choice (the local preferences). The engine registers its query when it is created; without an
// engine both lists are empty.

#include <cstdint>
#include <functional>
#include <vector>

struct RenderDeviceChoice
{
    // Indices of the active devices, ascending.
    std::vector<int32_t> active;
    // Indices of the devices that follow the render priority.
    std::vector<int32_t> priority;
};

using RenderDeviceQuery = std::function<RenderDeviceChoice()>;

// Replaces the registered query; an empty one removes it.
void setRenderDeviceQuery(RenderDeviceQuery query);
RenderDeviceChoice currentRenderDeviceChoice();
