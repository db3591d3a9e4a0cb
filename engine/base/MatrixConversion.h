#pragma once
// Conversions between Imath's 4x4 double matrices (row vectors, translation in the last row)
// and the engine's 3x4 float transforms (column vectors, translation in the last column).

#include "base/ApiRecords.h"

#include <Imath/ImathForward.h>

#include <cstdint>

// The translation is converted to float first and then scaled in float.
Zizuza::Matrix<float> toMatrix3x4(const Imath::Matrix44<double>& m, float unitScale);
Imath::Matrix44<double> toMatrix44(const Zizuza::Matrix<float>& a);

// Two 32-bit values as one 64-bit element, the first in the low half.
inline uint64_t packTwoInts(const uint32_t* pair)
{
    return uint64_t(pair[0]) | uint64_t(pair[1]) << 32;
}

inline uint64_t packTwoInts(const int32_t* pair)
{
    return packTwoInts(reinterpret_cast<const uint32_t*>(pair));
}
