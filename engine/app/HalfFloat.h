#pragma once
// Conversions between float and IEEE binary16 through Imath's half: round to nearest even,
// overflow to infinity, NaN kept a NaN.

#include "api/ApiRecords.h"

#include <Imath/half.h>

#include <cstddef>

Zizuza::Vec3<half> toHalf3(const Zizuza::Vec3<float>& value);

void floatToHalf(half* out, const float* in, size_t count);
void halfToFloat(float* out, const half* in, size_t count);
