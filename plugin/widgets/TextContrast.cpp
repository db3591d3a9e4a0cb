/*
 * Picks a text colour by comparing the relative luminances of text and background.
 */
#include "widgets/TextContrast.h"

#include <algorithm>
#include <cmath>

namespace {

double linear(double channel)
{
    const double c = std::clamp(channel, 0.0, 1.0);
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const Vector64& c)
{
    return 0.2126 * linear(c.x) + 0.7152 * linear(c.y) + 0.0722 * linear(c.z);
}

} // namespace

double contrastRatio(const Vector64& a, const Vector64& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Vector64 readableTextColour(const Vector64& background, const Vector64& preferred)
{
    if (contrastRatio(preferred, background) >= kReadableContrast)
        return preferred;
    const Vector64 black(0.0, 0.0, 0.0), white(1.0, 1.0, 1.0);
    // The two ratios multiply to 21, so the larger is at least 4.58 and passes kReadableContrast.
    // Grey 0.5 gives black 5.28 against white 3.98; a tie takes black.
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}
