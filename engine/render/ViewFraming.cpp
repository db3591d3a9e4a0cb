#include "render/ViewFraming.h"

#include <algorithm>
#include <cmath>

namespace viewFramingDetail
{
// Relative to the scene's largest coordinate (at least 1): far above a float's precision, far
// below anything a user would see as a move.
constexpr double relativeMinimalOffset = 1e-4;
} // namespace viewFramingDetail

bool ViewFraming::frame(const RenderTarget::Bounds& bounds)
{
    if (isEmptyBounds(bounds))
        return false;
    double largest = 1.0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const double low = bounds[axis], high = bounds[axis + 3];
        centre[axis] = (low + high) / 2.0;
        extent[axis] = std::abs(high - low);
        largest = std::max({largest, std::abs(low), std::abs(high)});
    }
    minimalOffset = viewFramingDetail::relativeMinimalOffset * largest;
    return true;
}
