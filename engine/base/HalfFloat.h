#pragma once
// Conversions between float and IEEE binary16 through Imath's half: round to nearest even,
// overflow to infinity, NaN kept a NaN.

#include "base/ApiRecords.h"

#include <Imath/half.h>

#include <cstddef>
#include <cstdint>

Zizuza::Vec3<half> toHalf3(const Zizuza::Vec3<float>& value);
// The kernel records' half vector: x in bits 0 to 15, y in 16 to 31, z in 32 to 47, the top
// 16 bits zero.
uint64_t toHalf3(float x, float y, float z);
// toHalf3 of each of `count` vectors, in one call: a compile narrows three vectors a triangle.
void toHalf3s(const Zizuza::Vec3<float>* values, size_t count, uint64_t* out);

// Whether the processor converts halves itself (F16C, with the AVX state the system saves).
bool processorHasF16c();

void floatToHalf(half* out, const float* in, size_t count);
void halfToFloat(float* out, const half* in, size_t count);
