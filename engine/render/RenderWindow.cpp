#include "render/RenderWindow.h"

#include <algorithm>

namespace renderWindowDetail
{
// A window of a tiny share of a large film would ask for millions of passes in one request;
// beyond this many they are spread over the following requests.
constexpr std::uint32_t maxPassesPerRequest = 4096;

std::uint32_t marginFor(const std::uint32_t minimum[2], const std::uint32_t maximum[2])
{
    const std::uint32_t smaller = std::min(maximum[1] - minimum[1], maximum[0] - minimum[0]);
    return std::clamp(std::uint32_t(0.15 * double(smaller)), 10u, 50u);
}
} // namespace renderWindowDetail

RenderWindow renderWindowFor(Zizuza::Vec2<std::uint32_t> filmSize, bool regionActive,
                             const std::uint32_t regionMin[2], const std::uint32_t regionMax[2], bool marginAllowed)
{
    RenderWindow window;
    if (filmSize.x == 0 || filmSize.y == 0)
        return window;
    RenderWorkItem& item = window.item;
    const std::uint32_t last[2] = {filmSize.x - 1, filmSize.y - 1};
    for (int axis = 0; axis < 2; ++axis)
    {
        item.regionMax[axis] = regionActive ? std::min(regionMax[axis], last[axis]) : last[axis];
        item.regionMin[axis] = regionActive ? std::min(regionMin[axis], item.regionMax[axis]) : 0;
    }
    item.margin = regionActive && marginAllowed ? renderWindowDetail::marginFor(item.regionMin, item.regionMax) : 0;
    for (int axis = 0; axis < 2; ++axis)
    {
        item.windowMin[axis] = item.regionMin[axis] > item.margin ? item.regionMin[axis] - item.margin : 0;
        item.windowMax[axis] = std::min(item.regionMax[axis] + item.margin, last[axis]);
    }
    const std::uint32_t width = item.windowMax[0] + 1 - item.windowMin[0];
    const std::uint32_t height = item.windowMax[1] + 1 - item.windowMin[1];
    item.windowSize[0] = float(width);
    item.windowSize[1] = float(height);
    window.areaFraction = double(width) * double(height) / (double(filmSize.x) * double(filmSize.y));
    return window;
}

std::uint32_t passesForWindow(std::uint32_t passes, double areaFraction)
{
    if (passes == 0 || !(areaFraction > 0.0))
        return 0;
    return std::uint32_t(std::min(double(passes) / areaFraction, double(renderWindowDetail::maxPassesPerRequest)));
}
