#pragma once
// Float to integer conversions without undefined behaviour: truncation toward zero that
// saturates at the integer range; NaN gives the caller's value for it, 0 unless told.

#include <cmath>
#include <cstdint>

// What an attribute read or written as an integer holds for a NaN.
constexpr int32_t attributeIntForNaN = INT32_MIN;

inline int32_t truncateToInt(double value, int32_t nanValue = 0)
{
    if (std::isnan(value))
        return nanValue;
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
