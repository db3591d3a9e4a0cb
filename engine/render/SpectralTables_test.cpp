/*
 * Checks the contents of the process-wide spectral tables against reference values held here, and
 * checks that they are built once. The observer, reflectance and noise tables share one layout:
 * source samples lie at even entries, odd entries hold the mean of their neighbours, and the entry
 * after the last sample averages it with the first. The tests read the same constant object
 * through spectralTables(), so they change nothing and can run in any order. Source samples of the
 * observer are compared exactly, while values that involve arithmetic mostly get a few units of
 * float rounding.
 */
#include "render/SpectralTables.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace spectralTablesTest
{

// The CIE 1931 2-degree observer at 5 nm from 360 to 830 nm, copied from Debian's colord-data
// 1.4.6-2.2, file /usr/share/colord/cmf/CIE1931-2deg-XYZ.cmf (the three data sets in order).
const float colordX[95] = {
    0.0001299f, 0.0002321f, 0.0004149f, 0.0007416f, 0.001368f, 0.002236f, 0.004243f, 0.00765f,
    0.01431f, 0.02319f, 0.04351f, 0.07763f, 0.13438f, 0.21477f, 0.2839f, 0.3285f,
    0.34828f, 0.34806f, 0.3362f, 0.3187f, 0.2908f, 0.2511f, 0.19536f, 0.1421f,
    0.09564f, 0.05795001f, 0.03201f, 0.0147f, 0.0049f, 0.0024f, 0.0093f, 0.0291f,
    0.06327f, 0.1096f, 0.1655f, 0.2257499f, 0.2904f, 0.3597f, 0.4334499f, 0.5120501f,
    0.5945f, 0.6784f, 0.7621f, 0.8425f, 0.9163f, 0.9786f, 1.0263f, 1.0567f,
    1.0622f, 1.0456f, 1.0026f, 0.9384f, 0.8544499f, 0.7514f, 0.6424f, 0.5419f,
    0.4479f, 0.3608f, 0.2835f, 0.2187f, 0.1649f, 0.1212f, 0.0874f, 0.0636f,
    0.04677f, 0.0329f, 0.0227f, 0.01584f, 0.01135916f, 0.008110916f, 0.005790346f, 0.004109457f,
    0.002899327f, 0.00204919f, 0.001439971f, 0.0009999493f, 0.0006900786f, 0.0004760213f, 0.0003323011f, 0.0002348261f,
    0.0001661505f, 0.000117413f, 0.00008307527f, 0.00005870652f, 0.00004150994f, 0.00002935326f, 0.00002067383f, 0.00001455977f,
    0.00001025398f, 0.000007221456f, 0.000005085868f, 0.000003581652f, 0.000002522525f, 0.000001776509f, 0.000001251141f,
};
// Same 95 wavelengths as colordX. The peak of 1.0 is at index 39, which is 360 + 39 * 5 = 555 nm.
const float colordY[95] = {
    0.000003917f, 0.000006965f, 0.00001239f, 0.00002202f, 0.000039f, 0.000064f, 0.00012f, 0.000217f,
    0.000396f, 0.00064f, 0.00121f, 0.00218f, 0.004f, 0.0073f, 0.0116f, 0.01684f,
    0.023f, 0.0298f, 0.038f, 0.048f, 0.06f, 0.0739f, 0.09098f, 0.1126f,
    0.13902f, 0.1693f, 0.20802f, 0.2586f, 0.323f, 0.4073f, 0.503f, 0.6082f,
    0.71f, 0.7932f, 0.862f, 0.9148501f, 0.954f, 0.9803f, 0.9949501f, 1.0f,
    0.995f, 0.9786f, 0.952f, 0.9154f, 0.87f, 0.8163f, 0.757f, 0.6949f,
    0.631f, 0.5668f, 0.503f, 0.4412f, 0.381f, 0.321f, 0.265f, 0.217f,
    0.175f, 0.1382f, 0.107f, 0.0816f, 0.061f, 0.04458f, 0.032f, 0.0232f,
    0.017f, 0.01192f, 0.00821f, 0.005723f, 0.004102f, 0.002929f, 0.002091f, 0.001484f,
    0.001047f, 0.00074f, 0.00052f, 0.0003611f, 0.0002492f, 0.0001719f, 0.00012f, 0.0000848f,
    0.00006f, 0.0000424f, 0.00003f, 0.0000212f, 0.00001499f, 0.0000106f, 0.0000074657f, 0.0000052578f,
    0.0000037029f, 0.0000026078f, 0.0000018366f, 0.0000012934f, 0.00000091093f, 0.00000064153f, 0.00000045181f,
};
// Zero from index 58 on, which is 650 nm and longer.
const float colordZ[95] = {
    0.0006061f, 0.001086f, 0.001946f, 0.003486f, 0.006450001f, 0.01054999f, 0.02005001f, 0.03621f,
    0.06785001f, 0.1102f, 0.2074f, 0.3713f, 0.6456f, 1.0390501f, 1.3856f, 1.62296f,
    1.74706f, 1.7826f, 1.77211f, 1.7441f, 1.6692f, 1.5281f, 1.28764f, 1.0419f,
    0.8129501f, 0.6162f, 0.46518f, 0.3533f, 0.272f, 0.2123f, 0.1582f, 0.1117f,
    0.07824999f, 0.05725001f, 0.04216f, 0.02984f, 0.0203f, 0.0134f, 0.008749999f, 0.005749999f,
    0.0039f, 0.002749999f, 0.0021f, 0.0018f, 0.001650001f, 0.0014f, 0.0011f, 0.001f,
    0.0008f, 0.0006f, 0.00034f, 0.00024f, 0.00019f, 0.0001f, 0.00004999999f, 0.00003f,
    0.00002f, 0.00001f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
};

// Midpoint in single precision, component by component, matching how the tables fill their odd
// entries.
Zizuza::Vec4<float> halfway(const Zizuza::Vec4<float>& a, const Zizuza::Vec4<float>& b)
{
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, (a.w + b.w) * 0.5f};
}

// EXPECT_FLOAT_EQ accepts a difference of up to four units in the last place, so the order of
// scaling and averaging in the build does not matter here.
void expectVec4(const Zizuza::Vec4<float>& actual, const Zizuza::Vec4<float>& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
    EXPECT_FLOAT_EQ(actual.w, expected.w);
}

} // namespace spectralTablesTest

using namespace spectralTablesTest;

TEST(SpectralTables, EveryTenthObserverEntryMatchesColord)
{
    const auto& cmf = spectralTables().cmfTable;
    // Entry 10 i lies at 830 - 5 i nm; colord's sets start at 360 nm.
    for (int i = 0; i < 95; ++i)
    {
        SCOPED_TRACE(830 - 5 * i);
        // The table runs from long to short wavelengths and the reference the other way. For i =
        // 0, entry 0 (830 nm) meets index 94; for i = 94, entry 940 (360 nm) meets index 0.
        const int colordIndex = 94 - i;
        // Exact equality is intended: these entries are stored samples, not results of
        // interpolation.
        EXPECT_EQ(cmf[size_t(10 * i)].x, colordX[colordIndex]);
        EXPECT_EQ(cmf[size_t(10 * i)].y, colordY[colordIndex]);
        EXPECT_EQ(cmf[size_t(10 * i)].z, colordZ[colordIndex]);
        EXPECT_EQ(cmf[size_t(10 * i)].w, 0.0f);
    }
}

TEST(SpectralTables, ObserverHalfStepsAndClosingEntry)
{
    const auto& cmf = spectralTables().cmfTable;
    expectVec4(cmf[0], {1.251141e-6f, 4.5181e-7f, 0.0f, 0.0f});
    // Entry 550 lies at 830 - 550 * 0.5 = 555 nm, the luminance peak.
    expectVec4(cmf[550], {0.5120501f, 1.0f, 0.00575f, 0.0f});
    expectVec4(cmf[940], {0.0001299f, 3.917e-6f, 0.0006061f, 0.0f});
    // Odd entries 1 to 939 have a sample on both sides; entry 941 has none after it and is checked
    // separately. Only y is compared here, and exactly, so the build must average in the same way
    // as halfway().
    for (size_t odd = 1; odd < 940; odd += 2)
        EXPECT_EQ(cmf[odd].y, halfway(cmf[odd - 1], cmf[odd + 1]).y) << odd;
    // The closing entry averages the two ends of the range, 360 nm and 830 nm, so a lookup that
    // wraps around meets no jump.
    expectVec4(cmf[941], halfway(cmf[940], cmf[0]));
}

TEST(SpectralTables, ReflectanceTablesInterleaveAndScaleSmitsCurves)
{
    // The factor applies to all seven curves. White's first sample, 1.0606565, becomes about
    // 0.998.
    const float scale = 0.94112873f;
    const auto& a = spectralTables().rgbSpectrumTables[0];
    const auto& b = spectralTables().rgbSpectrumTables[1];
    // Sample 0 and sample 31 of each curve, in table order.
    const Zizuza::Vec4<float> aFirst{1.0606565f, 0.0252594f, 0.84866494f, 1.0392281f};
    const Zizuza::Vec4<float> aLast{1.0618958f, 1.0414628f, 0.9942214f, 0.0055740625f};
    const Zizuza::Vec4<float> bFirst{0.9871391f, -0.002774559f, 0.004173365f, 0.0f};
    const Zizuza::Vec4<float> bLast{0.16575605f, 0.0026494153f, 0.99209774f, 0.0f};
    auto scaled = [&](const Zizuza::Vec4<float>& v) {
        return Zizuza::Vec4<float>{v.x * scale, v.y * scale, v.z * scale, v.w * scale};
    };
    expectVec4(a[0], scaled(aFirst));
    // Sample k lies at entry 2k, so sample 31 is entry 62. Entry 63 has no sample after it and
    // averages sample 31 with sample 0.
    expectVec4(a[62], scaled(aLast));
    expectVec4(a[63], scaled(halfway(aLast, aFirst)));
    expectVec4(b[0], scaled(bFirst));
    expectVec4(b[62], scaled(bLast));
    expectVec4(b[63], scaled(halfway(bLast, bFirst)));
    // Sample 1 of white and cyan, and the midpoint before it.
    EXPECT_FLOAT_EQ(a[2].x, 1.0601263f * scale);
    // Entry 1 lies between samples 0 and 1 of cyan: (0.0252594 + 0.0058762925) / 2 is about
    // 0.01557, or about 0.01465 once scaled.
    EXPECT_FLOAT_EQ(a[1].y, (0.0252594f + 0.0058762925f) * 0.5f * scale);
    // Table B carries three curves only, so its fourth component has to stay zero, midpoints
    // included.
    for (const auto& entry : b)
        EXPECT_EQ(entry.w, 0.0f);
}

TEST(SpectralTables, NoisePermutationIsPerlinsReversedWithMidpoints)
{
    const auto& noise = spectralTables().noisePermutation;
    // Even entries hold the permutation's own values, starting at 180 and ending with 151 at entry
    // 510.
    EXPECT_EQ((std::vector<int>{noise[0], noise[2], noise[4], noise[6]}), (std::vector<int>{180, 156, 61, 215}));
    EXPECT_EQ(noise[508], 160);
    EXPECT_EQ(noise[510], 151);
    std::set<int> values;
    for (int k = 0; k < 256; ++k)
    {
        values.insert(noise[size_t(2 * k)]);
        // Midpoints are integer means that drop the fraction: entry 1 is (180 + 156) / 2 = 168.
        // The modulo makes the last pair wrap, so entry 511 averages entries 510 and 0.
        EXPECT_EQ(noise[size_t(2 * k + 1)], (noise[size_t(2 * k)] + noise[size_t((2 * k + 2) % 512)]) / 2) << k;
    }
    // With 256 distinct values, a smallest of 0 and a largest of 255, no value can be absent or
    // repeated, so the even entries form a full permutation.
    EXPECT_EQ(values.size(), 256u);
    EXPECT_EQ(*values.begin(), 0);
    EXPECT_EQ(*values.rbegin(), 255);
    EXPECT_EQ(noise[511], (151 + 180) / 2);
    // The second half repeats the first, so an index can run up to 1023 without being wrapped at
    // 512.
    for (size_t i = 0; i < 512; ++i)
        EXPECT_EQ(noise[512 + i], noise[i]) << i;
}

TEST(SpectralTables, EmptyBvhNodeLeadsNowhere)
{
    const Bvh::VNode& node = spectralTables().emptyBvhNode;
    for (int child = 0; child < 2; ++child)
        for (int corner = 0; corner < 2; ++corner)
            for (unsigned axis = 0; axis < 3; ++axis)
                EXPECT_EQ(node.childBounds[child][corner][axis], 0.0f) << child << corner << axis;
    // Both links hold the largest 32-bit signed value, which marks them as leading to no node.
    EXPECT_EQ(node.child[0], 0x7FFFFFFF);
    EXPECT_EQ(node.child[1], 0x7FFFFFFF);
    EXPECT_EQ(node.instanceSlot, -1);
    EXPECT_EQ(node.instanceFlag, 0);
}

TEST(SpectralTables, ThreadsStartingTogetherBuildOnce)
{
    // Sized before the threads start, so no thread makes the vector reallocate, and each writes
    // only its own element. The joins below make those writes visible to the checks.
    std::vector<const SpectralTables*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &spectralTables(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const SpectralTables* tables : seen)
        EXPECT_EQ(tables, seen[0]);
    // The count covers the whole process. If an earlier test already built the tables, this shows
    // that four further calls did not build them again.
    EXPECT_EQ(spectralTablesBuildCount(), 1);
}
