#pragma once
// The spectral tables the host hands the kernels once per device: the observer table the
// "init1" kernel turns into the transfer tables TRANSFER_X, TRANSFER_Y and TRANSFER_Z, and the
// colour tables the "init2" kernel turns into the reflectance basis curves WHITE to BLUE.

#include <cstddef>

namespace spectralLayout {

// The observer table the host passes to "init1": 942 float4 {xbar, ybar, zbar, 0}, from 830 nm
// down in steps of 0.5 nm (entry 941 closes the loop back to 830 nm).
constexpr int observerEntries = 942;
constexpr float observerFirstNm = 830.0f;
constexpr float observerStepNm = 0.5f;

// TRANSFER_X, TRANSFER_Y and TRANSFER_Z: 170 weights each. The first `count` observer entries
// (the host passes 900: 830 nm down to 380.5 nm) are split into 170 bins of consecutive entries,
// bin i holding entries [i * count / 170, (i + 1) * count / 170); a table's weight of a bin is
// the sum of its observer values over the bin divided by the sum of ybar over all count
// entries. So XYZ = sum_i T[i] * s(bin i) integrates a spectrum s sampled per bin, and the
// constant spectrum 1 gives Y = 1 (and X, Z close to 1: equal-energy white).
constexpr int transferBins = 170;
// The observer entries the host integrates into the transfer tables.
constexpr int transferObserverEntries = 900;
constexpr std::size_t transferTableBytes = transferBins * sizeof(float);

constexpr int transferBinFirstEntry(int bin, int count)
{
    return static_cast<int>(static_cast<long long>(bin) * count / transferBins);
}

// The wavelength at the centre of a bin.
inline float transferBinWavelength(int bin, int count)
{
    const int first = transferBinFirstEntry(bin, count);
    const int last = transferBinFirstEntry(bin + 1, count) - 1;
    return observerFirstNm - observerStepNm * 0.5f * static_cast<float>(first + last);
}

// The colour tables the host passes to "init2": two tables of 64 float4, A {white, cyan,
// magenta, yellow} and B {red, green, blue, 0}; entry 2k of a curve is its sample k.
constexpr int colourTableEntries = 64;

// WHITE, CYAN, MAGENTA, YELLOW, RED, GREEN and BLUE: the 32 samples of Smits' reflectance
// basis spectra (as the host scaled them), sample 0 at 720 nm and sample 31 at 380 nm, evenly
// spaced; outside that range a curve keeps its end value.
constexpr int reflectanceSamples = 32;
constexpr std::size_t reflectanceTableBytes = reflectanceSamples * sizeof(float);
constexpr float reflectanceLongNm = 720.0f;
constexpr float reflectanceShortNm = 380.0f;

enum ReflectanceCurve { WhiteCurve, CyanCurve, MagentaCurve, YellowCurve, RedCurve, GreenCurve, BlueCurve };
constexpr int reflectanceCurveCount = 7;
// The module globals that hold the curves and the transfer tables: kernelGlobal (DataTextures.h).

} // namespace spectralLayout
