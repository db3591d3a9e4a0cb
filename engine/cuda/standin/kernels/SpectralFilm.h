#pragma once
// Where a path's light ends up: spectral radiance at the path's wavelengths turns into CIE XYZ
// through the transfer tables, is split over the pass slots the path's events choose, and is
// added to the pass buffers of cuParams in one step per sample. A sample with any non-finite
// value is dropped whole and counted in the module global cuDroppedSamples (a u64), so that one
// bad path never spoils a pixel for the rest of the render.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include <emmintrin.h>

#include "contract/SpectralTableLayout.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/kernels/PathTraceBatch.h"

namespace cudaStandIn {

// Spectral samples at wavelengths drawn uniformly over the range the transfer tables cover.
class XyzTransfer
{
public:
    static constexpr float shortestNm = 380.0f;
    static constexpr float longestNm = 830.0f;

    explicit XyzTransfer(const BlockContext& block);

    // `count` wavelengths stratified over the range from one number in [0, 1): the first at u,
    // the others rotated by equal steps.
    // Inline: a path draws its wavelengths first of all, and the count is then known.
    static void sampleWavelengths(float u, float* wavelengthsNm, int count)
    {
        if (count == 4 && u >= 0.0f && u < 1.0f)
        {
            // A path's four: the rotations lie below 2, and the step down is made in lanes, the
            // same bits as below without a branch on each wavelength that no predictor can learn.
            const __m128 t = _mm_add_ps(_mm_set1_ps(u), _mm_setr_ps(0.0f, 0.25f, 0.5f, 0.75f));
            const __m128 wrapped = _mm_sub_ps(t, _mm_and_ps(_mm_cmpge_ps(t, _mm_set1_ps(1.0f)), _mm_set1_ps(1.0f)));
            _mm_storeu_ps(wavelengthsNm, _mm_add_ps(_mm_set1_ps(shortestNm),
                                                    _mm_mul_ps(wrapped, _mm_set1_ps(longestNm - shortestNm))));
            return;
        }
        for (int k = 0; k < count; ++k)
        {
            float t = u + float(k) / float(count);
            // The fractional part: the rotations of a u in [0, 1) need at most one step down,
            // exactly what taking the floor gives there.
            if (t >= 1.0f && t < 2.0f)
                t -= 1.0f;
            else if (!(t >= 0.0f && t < 1.0f))
                t -= std::floor(t);
            wavelengthsNm[k] = shortestNm + t * (longestNm - shortestNm);
        }
    }
    // The XYZ estimate of a spectrum known at `count` (up to four) wavelengths (nm) drawn by
    // sampleWavelengths; zero without the tables.
    void toXyz(const float* values, const float* wavelengthsNm, int count, float xyz[3]) const;
    // The table bin of each wavelength and the divisor of its share, found once for a path
    // that records light many times.
    struct Bins
    {
        static constexpr int most = 4;
        int count = 0;
        int bin[most] = {-1, -1, -1, -1};
        float divisor[most] = {1, 1, 1, 1};
    };
    // Made in place, where the path reads them: a copy of bins just made reads them whole
    // while their fields are still on their way to memory one by one, and waits for them.
    static void binsOf(const float* wavelengthsNm, int count, Bins& bins);
    // The same estimate as toXyz for the wavelengths the bins were found for.
    void toXyz(const float* values, const Bins& bins, float xyz[3]) const;
    // That estimate in lanes 0 to 2, lane 3 zero, for a caller that adds it to film rows in lanes:
    // an estimate stored value by value and read back two at a time waits for the stores.
    __m128 toXyzLanes(const float* values, const Bins& bins) const;
    bool isReady() const { return tables[0] != nullptr; }

private:
    // The bin of the observer entry nearest a wavelength, -1 outside the entries.
    static int binOf(float wavelengthNm);
    static float binWidthNm(int bin);
    // The bins' shares of the values added to x, y and z in the bins' order.
    void sumXyz(const float* values, const Bins& bins, float& x, float& y, float& z) const;

    const float* tables[3] = {nullptr, nullptr, nullptr};
};

namespace spectralFilmDetail {

// The bin of every observer entry and the width of every bin, worked out by the compiler.
struct BinTables
{
    // The host builds the transfer tables from this many observer entries.
    static constexpr int entries = spectralLayout::transferObserverEntries;
    std::int16_t binOfEntry[entries] = {};
    float widthNm[spectralLayout::transferBins] = {};
};

constexpr BinTables makeBinTables()
{
    using namespace spectralLayout;
    BinTables tables;
    for (int entry = 0; entry < BinTables::entries; ++entry)
        tables.binOfEntry[entry] = std::int16_t(std::int64_t(entry) * transferBins / BinTables::entries);
    for (int bin = 0; bin < transferBins; ++bin)
        tables.widthNm[bin] =
            float(transferBinFirstEntry(bin + 1, BinTables::entries) - transferBinFirstEntry(bin, BinTables::entries)) *
            observerStepNm;
    return tables;
}

inline constexpr BinTables binTables = makeBinTables();

} // namespace spectralFilmDetail

inline int XyzTransfer::binOf(float wavelengthNm)
{
    using namespace spectralLayout;
    // The nearest observer entry: its floor, which for the values in range (from 0 on) is the
    // value cut to an integer.
    const float position = (observerFirstNm - wavelengthNm) / observerStepNm + 0.5f;
    if (!(position >= 0.0f) || position >= float(spectralFilmDetail::BinTables::entries))
        return -1;
    return spectralFilmDetail::binTables.binOfEntry[int(position)];
}

inline float XyzTransfer::binWidthNm(int bin)
{
    return spectralFilmDetail::binTables.widthNm[bin];
}

inline void XyzTransfer::binsOf(const float* wavelengthsNm, int count, Bins& bins)
{
    bins.count = std::max(0, std::min(count, Bins::most));
    if (bins.count == Bins::most)
    {
        // All four entries found in lanes as binOf finds each, their range checked at once.
        using namespace spectralLayout;
        const __m128 position =
            _mm_add_ps(_mm_div_ps(_mm_sub_ps(_mm_set1_ps(observerFirstNm), _mm_loadu_ps(wavelengthsNm)),
                                  _mm_set1_ps(observerStepNm)),
                       _mm_set1_ps(0.5f));
        const int inRange =
            _mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(position, _mm_setzero_ps()),
                                       _mm_cmplt_ps(position, _mm_set1_ps(float(spectralFilmDetail::BinTables::entries)))));
        alignas(16) std::int32_t entry[Bins::most];
        _mm_store_si128(reinterpret_cast<__m128i*>(entry), _mm_cvttps_epi32(position));
        for (int k = 0; k < Bins::most; ++k)
        {
            const int bin = (inRange >> k) & 1 ? spectralFilmDetail::binTables.binOfEntry[entry[k]] : -1;
            bins.bin[k] = bin;
            bins.divisor[k] = bin >= 0 ? binWidthNm(bin) * float(count) : 1.0f;
        }
        return;
    }
    for (int k = 0; k < Bins::most; ++k)
    {
        const int bin = k < bins.count ? binOf(wavelengthsNm[k]) : -1;
        bins.bin[k] = bin;
        bins.divisor[k] = bin >= 0 ? binWidthNm(bin) * float(count) : 1.0f;
    }
}

// Inline: a path records its light through this at every light it meets.
inline void XyzTransfer::toXyz(const float* values, const Bins& bins, float xyz[3]) const
{
    xyz[0] = xyz[1] = xyz[2] = 0.0f;
    if (!isReady())
        return;
    // Summed in locals, in the same order: the output may lie over the values for all the
    // compiler knows, which would otherwise store and load every step.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    sumXyz(values, bins, x, y, z);
    xyz[0] = x;
    xyz[1] = y;
    xyz[2] = z;
}

inline __m128 XyzTransfer::toXyzLanes(const float* values, const Bins& bins) const
{
    if (!isReady())
        return _mm_setzero_ps();
    float x = 0.0f, y = 0.0f, z = 0.0f;
    sumXyz(values, bins, x, y, z);
    return _mm_setr_ps(x, y, z, 0.0f);
}

inline void XyzTransfer::sumXyz(const float* values, const Bins& bins, float& x, float& y, float& z) const
{
    for (int k = 0; k < bins.count; ++k)
    {
        const int bin = bins.bin[k];
        if (bin < 0)
            continue;
        // The table holds the bin's integral: per nm it is the weight over the bin's width.
        const float scale = values[k] * (longestNm - shortestNm) / bins.divisor[k];
        x += tables[0][bin] * scale;
        y += tables[1][bin] * scale;
        z += tables[2][bin] * scale;
    }
}

// One sample's values per pass slot (XYZ) and its coverage.
struct FilmSample
{
    static_assert(passSlot::count < 32, "a bit per slot in writtenSlots");
    static constexpr std::uint32_t allSlots = (1u << passSlot::count) - 1;

    FilmSample() { zeroValues(std::make_index_sequence<valueCount / 4>()); }

    float value[passSlot::count][3];
    float alpha = 0.0f;
    // Coverage of the black image of the render layer shadow passes.
    float layerShadowAlpha = 0.0f;
    // The slots that may hold anything but zero (bit per slot), which are all that isFinite
    // looks at: add() marks its slot; who writes `value` directly leaves every slot marked.
    std::uint32_t writtenSlots = allSlots;

    void add(int slot, const float xyz[3])
    {
        if (slot < 0 || slot >= passSlot::count)
            return;
        writtenSlots |= 1u << slot;
        for (int c = 0; c < 3; ++c)
            value[slot][c] += xyz[c];
    }
    // add() for XYZ in lanes 0 to 2, the same sums: the row's first two values in one step, the
    // third alone (the next row starts right after it).
    void add(int slot, __m128 xyz)
    {
        if (slot < 0 || slot >= passSlot::count)
            return;
        writtenSlots |= 1u << slot;
        float* row = value[slot];
        // The pair's bits through memcpy: the floats are never read as another type.
        std::uint64_t pair;
        std::memcpy(&pair, row, sizeof pair);
        const __m128 sum = _mm_add_ps(_mm_castsi128_ps(_mm_cvtsi64_si128(static_cast<long long>(pair))), xyz);
        pair = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_castps_si128(sum)));
        std::memcpy(row, &pair, sizeof pair);
        _mm_store_ss(row + 2, _mm_add_ss(_mm_load_ss(row + 2), _mm_movehl_ps(xyz, xyz)));
    }
    bool isFinite() const;

private:
    static constexpr std::size_t valueCount = std::size_t(passSlot::count) * 3;

    // Every path starts from a zeroed sample. Written as one run of 16-byte stores: the compiler
    // zeroes an array of this size with a string instruction whose start alone costs more than
    // all the stores.
    template <std::size_t... quad>
    void zeroValues(std::index_sequence<quad...>)
    {
        float* values = &value[0][0];
        (_mm_storeu_ps(values + 4 * quad, _mm_setzero_ps()), ...);
        for (std::size_t i = 4 * sizeof...(quad); i < valueCount; ++i)
            values[i] = 0.0f;
    }
};

// Inline: the film asks it of every sample.
inline bool FilmSample::isFinite() const
{
    // A float is not finite when its exponent bits are all set, and only then does adding one
    // to the lowest of them carry into the sign bit: one pass of plain integer steps over every
    // value, which the compiler does in vector lanes, instead of a branch per value.
    constexpr std::uint32_t exponent = 0x7f800000u, exponentOne = 0x00800000u, carry = 0x80000000u;
    // Each value's bits are read where they lie, without a copy of all of them first.
    auto carriedOf = [](const float& number) {
        std::uint32_t bits;
        std::memcpy(&bits, &number, 4);
        return (bits & exponent) + exponentOne;
    };
    std::uint32_t carried = carriedOf(alpha) | carriedOf(layerShadowAlpha);
    if ((writtenSlots & allSlots) == allSlots)
    {
        const float* values = &value[0][0];
        for (int i = 0; i < passSlot::count * 3; ++i)
            carried |= carriedOf(values[i]);
        return (carried & carry) == 0;
    }
    // A path writes a few slots: the others hold the zeros they started with.
    for (std::uint32_t slots = writtenSlots & allSlots; slots != 0; slots &= slots - 1)
    {
        const float* xyz = value[__builtin_ctz(slots)];
        carried |= carriedOf(xyz[0]) | carriedOf(xyz[1]) | carriedOf(xyz[2]);
    }
    return (carried & carry) == 0;
}

// The module's count of dropped samples; the global is optional.
std::uint64_t droppedSampleCount(const BlockContext& block);
// Counts one sample dropped by a kernel that splats on its own.
void countDroppedSample(const BlockContext& block);

// Starts loading the pixels that splat adds the sample at (x, y) to (the top-left pixel of its
// block in every slot's buffer), so that the path's trace hides the film's memory latency: a
// large film lies far from the caches, and its read-modify-write would otherwise wait on it.
void prefetchSplat(const PathTraceBatch& batch, std::uint32_t x, std::uint32_t y);

// Adds the sample to the s × s block of pixels at (x, y): BEAUTY with its weight, every other
// slot whose buffer is given and whose pass the mask holds. False when a buffer address is not
// device memory (the launch then fails).
bool splat(const BlockContext& block, const PathTraceBatch& batch, std::uint32_t x, std::uint32_t y,
           const FilmSample& sample);

} // namespace cudaStandIn
