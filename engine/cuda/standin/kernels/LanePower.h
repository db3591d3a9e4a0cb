#pragma once
// pow(max(0, x), e) for the three colour lanes of a texel at once, alpha passed through: an
// image's gamma is applied at every lookup, and three calls of the library's powf cost more than
// the filtered lookup itself. The power is exp2(e log2 x) with both halves as polynomials in the
// lanes. Against powf its relative error stays below 2e-7 (1 + |log2 result|), the growth coming
// from the one rounding of e log2 x (LanePower_test). Lanes the polynomials do not cover (x
// subnormal or infinite, results outside 2^-125 .. 2^125) and exponents other than positive
// finite ones are left to powf, so edge cases keep the library's answers.

#include <emmintrin.h>

#include <cmath>

namespace cudaStandIn {

namespace lanePowerDetail {

// log2 of x > 0, normal and finite: x = m 2^k with m in [sqrt(1/2), sqrt(2)), and
// log2 m = 2 / ln 2 * atanh(s) for s = (m - 1) / (m + 1), |s| < 0.172, by its odd series.
inline __m128 log2Lanes(__m128 x)
{
    const __m128i bits = _mm_castps_si128(x);
    __m128i exponent = _mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127));
    __m128 mantissa = _mm_castsi128_ps(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F800000)));
    const __m128 large = _mm_cmpgt_ps(mantissa, _mm_set1_ps(1.41421356f));
    mantissa = _mm_or_ps(_mm_and_ps(large, _mm_mul_ps(mantissa, _mm_set1_ps(0.5f))), _mm_andnot_ps(large, mantissa));
    exponent = _mm_sub_epi32(exponent, _mm_castps_si128(large)); // a true lane is -1
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 s = _mm_div_ps(_mm_sub_ps(mantissa, one), _mm_add_ps(mantissa, one));
    const __m128 s2 = _mm_mul_ps(s, s);
    // 2 / ln 2 / (2 i + 1), i = 0 .. 4: the next term is below 2^-31.
    __m128 series = _mm_set1_ps(0.32059889f);
    series = _mm_add_ps(_mm_mul_ps(series, s2), _mm_set1_ps(0.41219858f));
    series = _mm_add_ps(_mm_mul_ps(series, s2), _mm_set1_ps(0.57707801f));
    series = _mm_add_ps(_mm_mul_ps(series, s2), _mm_set1_ps(0.96179669f));
    series = _mm_add_ps(_mm_mul_ps(series, s2), _mm_set1_ps(2.88539008f));
    return _mm_add_ps(_mm_cvtepi32_ps(exponent), _mm_mul_ps(series, s));
}

// 2^y for y in [-125, 125]: 2^n by the exponent bits times 2^f, f = y - n in [-1/2, 1/2], by
// its Taylor series to f^7 (the rest below 3e-9 of the result).
inline __m128 exp2Lanes(__m128 y)
{
    const __m128i n = _mm_cvtps_epi32(y); // to nearest
    const __m128 f = _mm_sub_ps(y, _mm_cvtepi32_ps(n));
    __m128 p = _mm_set1_ps(1.5252734e-5f); // ln2^7 / 7!
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(1.5403530e-4f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(1.3333558e-3f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(9.6181291e-3f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(5.5504109e-2f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(2.4022651e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(6.9314718e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(1.0f));
    const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(n, _mm_set1_epi32(127)), 23));
    return _mm_mul_ps(p, scale);
}

} // namespace lanePowerDetail

// Lanes 0 to 2 of x raised to the exponent after negative values (and NaN) became 0; lane 3
// as it is.
inline __m128 colourLanesPower(__m128 x, float exponent)
{
    using namespace lanePowerDetail;
    // max(0, x) with NaN to 0, as std::max(0.0f, x) gives it.
    const __m128 clamped = _mm_and_ps(_mm_cmpgt_ps(x, _mm_setzero_ps()), x);
    const __m128 alphaLane = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
    alignas(16) float inputs[4], lanes[4];
    if (!(exponent > 0.0f && exponent < 1e30f))
    {
        _mm_store_ps(inputs, clamped);
        _mm_store_ps(lanes, x);
        for (int c = 0; c < 3; ++c)
            lanes[c] = std::pow(inputs[c], exponent);
        return _mm_load_ps(lanes);
    }
    // Zero lanes give zero; the others need a normal finite x and a result the exponent bits can
    // hold.
    const __m128 zero = _mm_cmpeq_ps(clamped, _mm_setzero_ps());
    const __m128 safeX = _mm_or_ps(_mm_and_ps(zero, _mm_set1_ps(1.0f)), _mm_andnot_ps(zero, clamped));
    const __m128 y = _mm_mul_ps(log2Lanes(safeX), _mm_set1_ps(exponent));
    const __m128 normal = _mm_and_ps(_mm_cmpge_ps(safeX, _mm_set1_ps(1.17549435e-38f)),
                                     _mm_cmple_ps(safeX, _mm_set1_ps(3.40282347e38f)));
    const __m128 inRange =
        _mm_and_ps(normal, _mm_and_ps(_mm_cmpge_ps(y, _mm_set1_ps(-125.0f)), _mm_cmple_ps(y, _mm_set1_ps(125.0f))));
    const __m128 power = _mm_andnot_ps(zero, exp2Lanes(_mm_and_ps(inRange, y)));
    const __m128 result = _mm_or_ps(_mm_andnot_ps(alphaLane, power), _mm_and_ps(alphaLane, x));
    const int covered = _mm_movemask_ps(_mm_or_ps(inRange, zero));
    if ((covered & 7) == 7)
        return result;
    _mm_store_ps(inputs, clamped);
    _mm_store_ps(lanes, result);
    for (int c = 0; c < 3; ++c)
        if ((covered >> c & 1) == 0)
            lanes[c] = std::pow(inputs[c], exponent);
    return _mm_load_ps(lanes);
}

} // namespace cudaStandIn
