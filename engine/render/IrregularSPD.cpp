#include "render/IrregularSPD.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Log.h"

namespace irregularSPDDetail
{

bool strictlyAscending(const float* wavelengths, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!std::isfinite(wavelengths[i]) || (i > 0 && !(wavelengths[i - 1] < wavelengths[i])))
            return false;
    return true;
}

} // namespace irregularSPDDetail

bool IrregularSPD::init(const float* wavelengths, const float* values, uint32_t count, bool /*interpolate*/,
                        float gridStep)
{
    if (wavelengths == nullptr || values == nullptr || count < 2)
    {
        reportError("Spectrum needs at least 2 samples, got %u", count);
        return false;
    }
    if (!(gridStep > 0.0f) || !std::isfinite(gridStep))
    {
        reportError("Spectrum grid step must be positive, got %g", double(gridStep));
        return false;
    }
    if (!irregularSPDDetail::strictlyAscending(wavelengths, count))
    {
        reportError("Spectrum wavelengths must be strictly ascending");
        return false;
    }
    const float first = wavelengths[0];
    const float last = wavelengths[count - 1];
    const float intervalCount = std::ceil((last - first) / gridStep);
    if (!(intervalCount < float(maximumSampleCount)))
    {
        reportError("Spectrum grid of %g intervals is too large", double(intervalCount));
        return false;
    }
    const uint32_t intervals = uint32_t(intervalCount);

    std::vector<float> grid(intervals + 1, 0.0f);
    uint32_t k = 0;
    for (uint32_t i = 0; i <= intervals; ++i)
    {
        const float x = float(i) * gridStep + first;
        if (x < first || x > last)
            continue;
        while (x > wavelengths[k])
            ++k; // stops at the last wavelength at the latest, since x <= last
        if (x == wavelengths[k])
        {
            grid[i] = values[k];
            continue;
        }
        const float t = (x - wavelengths[k - 1]) / (wavelengths[k] - wavelengths[k - 1]);
        grid[i] = t * values[k] + (1.0f - t) * values[k - 1];
    }

    firstWavelength = first;
    lastWavelength = last;
    step = (last - first) / float(intervals);
    inverseStep = 1.0f / step;
    sampleCount = intervals + 1;
    allocateSamples(sampleCount);
    std::copy(grid.begin(), grid.end(), samples());
    return true;
}
