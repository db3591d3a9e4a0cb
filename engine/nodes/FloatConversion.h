#pragma once
// Float to integer conversions without undefined behaviour: truncation toward zero that
// saturates at the integer range, NaN giving 0.

#include <cmath>
#include <cstdint>

inline int32_t truncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(value);
}

// An 8-bit channel from a value that is nominally 0 to 255.
inline uint8_t clampToByte(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 255.0)
        return 255;
    return uint8_t(value);
}
