#pragma once
// Where a reference starts and ends among the planes of a range on one axis, as the split
// builder scans for them: down from the bin of its centre for the first plane that lies, less
// the tolerance, at or below the reference's minimum (else plane 0), and up from the next plane
// for the first that lies, plus the tolerance, at or above its maximum (else the last plane).
// All planes are compared at once, without a branch on the values: a reference that spans many
// planes would mispredict the end of both scans.

#include <cstdint>

#include <xmmintrin.h>

class PlaneScan
{
public:
    static constexpr int maxBins = 16;

    // positions[0 .. binCount], binCount at most maxBins.
    void setUp(const float* positions, int32_t binCount, float tolerance)
    {
        bins = binCount;
        for (int p = 0; p < maxBins; ++p)
        {
            const float at = p < binCount ? positions[p] : positions[binCount];
            startEdge[p] = at - tolerance;
            endEdge[p] = at + tolerance;
        }
    }

    // centreBin in [0, binCount).
    void span(int32_t centreBin, float low, float high, int32_t& start, int32_t& stop) const
    {
        // Most references lie within the bin of their centre: the first plane of each scan.
        const int throughCentre = (2 << centreBin) - 1;
        if (centreBin == 0 || startEdge[centreBin] <= low)
            start = centreBin;
        else
        {
            const int starts = bitsOf<false>(startEdge, low) & throughCentre & ~1;
            start = starts ? 31 - __builtin_clz(unsigned(starts)) : 0;
        }
        if (centreBin + 1 >= bins || endEdge[centreBin + 1] >= high)
            stop = centreBin + 1;
        else
        {
            const int ends = bitsOf<true>(endEdge, high) & ~throughCentre & ((1 << bins) - 1);
            stop = ends ? __builtin_ctz(unsigned(ends)) : bins;
        }
    }

private:
    // Bit p: edges[p] <= value (atOrAbove: edges[p] >= value); false for NaN, as the scans' tests.
    template <bool atOrAbove>
    static int bitsOf(const float* edges, float value)
    {
        const __m128 v = _mm_set1_ps(value);
        int bits = 0;
        for (int g = 0; g < maxBins / 4; ++g)
        {
            const __m128 e = _mm_load_ps(edges + 4 * g);
            bits |= _mm_movemask_ps(atOrAbove ? _mm_cmpge_ps(e, v) : _mm_cmple_ps(e, v)) << (4 * g);
        }
        return bits;
    }

    alignas(16) float startEdge[maxBins];
    alignas(16) float endEdge[maxBins];
    int32_t bins = 1;
};
