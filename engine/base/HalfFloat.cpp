#include "base/HalfFloat.h"

#include <cpuid.h>
#include <immintrin.h>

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

// Processors with the half-float conversion instructions convert eight values per instruction,
// rounding to nearest even as the portable path does; large images (half-float EXR layers) spend
// most of their encoding time here otherwise.
__attribute__((target("avx,f16c"))) void floatToHalfF16c(half* out, const float* in, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm256_cvtps_ph(_mm256_loadu_ps(in + i), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    for (; i < count; ++i)
        out[i] = half(in[i]);
}

// Widening is exact either way; the instruction spares the portable path's table of all 65536
// halves, whose lookups miss the caches when a render widens a few vertex normals per hit.
__attribute__((target("avx,f16c"))) void halfToFloatF16c(float* out, const half* in, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(out + i, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i))));
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(out + i, _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i))));
    for (; i < count; ++i)
        out[i] = float(in[i]);
}

bool hasF16c()
{
    static const bool supported = processorHasF16c();
    return supported;
}

// The instruction rounds every finite and infinite float as the portable path does (checked over
// all 2^32 floats, with and without flush-to-zero); it keeps other payload bits of a NaN, which
// takes the portable path. The fourth lane is 0, so the top 16 bits stay zero.
__attribute__((target("avx,f16c"))) uint64_t toHalf3F16c(float x, float y, float z)
{
    const __m128i halves = _mm_cvtps_ph(_mm_set_ps(0.0f, z, y, x), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    return uint64_t(_mm_cvtsi128_si64(halves));
}

uint64_t toHalf3Portable(float x, float y, float z)
{
    return uint64_t(half(x).bits()) | uint64_t(half(y).bits()) << 16 | uint64_t(half(z).bits()) << 32;
}

bool anyNaN(float x, float y, float z) { return x != x || y != y || z != z; }

__attribute__((target("avx,f16c"))) void toHalf3sF16c(const Zizuza::Vec3<float>* values, size_t count, uint64_t* out)
{
    for (size_t i = 0; i < count; ++i)
    {
        const Zizuza::Vec3<float>& v = values[i];
        out[i] = anyNaN(v.x, v.y, v.z) ? toHalf3Portable(v.x, v.y, v.z) : toHalf3F16c(v.x, v.y, v.z);
    }
}

} // namespace halfFloatDetail

// Asked of the processor itself: clang's __builtin_cpu_supports knows no "f16c". The AVX registers
// are usable only where the system saves them (OSXSAVE and the XCR0 bits of the SSE and AVX state).
bool processorHasF16c()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0 || (ecx & bit_F16C) == 0)
        return false;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & 6u) == 6u;
}

Zizuza::Vec3<half> toHalf3(const Zizuza::Vec3<float>& value)
{
    return {half(value.x), half(value.y), half(value.z)};
}

// Every triangle record narrows three to five vectors: a compile of millions of triangles spent
// a tenth of its read in the portable conversion.
uint64_t toHalf3(float x, float y, float z)
{
    using namespace halfFloatDetail;
    return hasF16c() && !anyNaN(x, y, z) ? toHalf3F16c(x, y, z) : toHalf3Portable(x, y, z);
}

void toHalf3s(const Zizuza::Vec3<float>* values, size_t count, uint64_t* out)
{
    using namespace halfFloatDetail;
    if (hasF16c())
        toHalf3sF16c(values, count, out);
    else
        for (size_t i = 0; i < count; ++i)
            out[i] = toHalf3Portable(values[i].x, values[i].y, values[i].z);
}

void floatToHalf(half* out, const float* in, size_t count)
{
    if (halfFloatDetail::hasF16c())
        halfFloatDetail::floatToHalfF16c(out, in, count);
    else
        halfFloatDetail::convertInSteps(out, in, count);
}

void halfToFloat(float* out, const half* in, size_t count)
{
    if (halfFloatDetail::hasF16c())
        halfFloatDetail::halfToFloatF16c(out, in, count);
    else
        halfFloatDetail::convertInSteps(out, in, count);
}
