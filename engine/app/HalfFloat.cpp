#include "app/HalfFloat.h"

namespace halfFloatDetail
{

// Sixteen values per step give the compiler a fixed-length body to unroll and vectorise.
constexpr size_t stepLength = 16;

template <typename To, typename From>
void convertInSteps(To* out, const From* in, size_t count)
{
    const size_t stepped = count - count % stepLength;
    for (size_t i = 0; i < stepped; i += stepLength)
        for (size_t k = 0; k < stepLength; ++k)
            out[i + k] = To(in[i + k]);
    for (size_t i = stepped; i < count; ++i)
        out[i] = To(in[i]);
}

} // namespace halfFloatDetail

Zizuza::Vec3<half> toHalf3(const Zizuza::Vec3<float>& value)
{
    return {half(value.x), half(value.y), half(value.z)};
}

uint64_t toHalf3(float x, float y, float z)
{
    return uint64_t(half(x).bits()) | uint64_t(half(y).bits()) << 16 | uint64_t(half(z).bits()) << 32;
}

void floatToHalf(half* out, const float* in, size_t count)
{
    halfFloatDetail::convertInSteps(out, in, count);
}

void halfToFloat(float* out, const half* in, size_t count)
{
    halfFloatDetail::convertInSteps(out, in, count);
}
