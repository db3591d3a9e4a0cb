// The shared formats: the transfer bins cover the observer entries once each, the reflectance
// curves are read at their stated wavelengths, and Smits' conversion gives the white curve for
// grey and the primaries' curves for pure colours.
#include "cuda/standin/kernels/KernelFormats.h"
#include "render/ColourSystem.h"
#include "render/ImagerParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kernelFormatsTest {

using namespace kernelFormats;

TEST(KernelFormatsTest, TransferBinsSplitTheObserverEntriesWithoutGapOrOverlap)
{
    for (int count : {900, 942, 170})
    {
        EXPECT_EQ(transferBinFirstEntry(0, count), 0);
        EXPECT_EQ(transferBinFirstEntry(transferBins, count), count);
        for (int bin = 0; bin < transferBins; ++bin)
            EXPECT_LT(transferBinFirstEntry(bin, count), transferBinFirstEntry(bin + 1, count)) << count << " " << bin;
    }
    // 900 entries: bin 0 holds entries 0 to 4 (830 to 828 nm), the last bin 894 to 899.
    EXPECT_FLOAT_EQ(transferBinWavelength(0, 900), 829.0f);
    EXPECT_FLOAT_EQ(transferBinWavelength(transferBins - 1, 900), 830.0f - 0.5f * (894 + 899) / 2.0f);
}

TEST(KernelFormatsTest, ReflectanceCurvesAreSampledFrom720DownTo380Nanometres)
{
    std::vector<float> curve(reflectanceSamples);
    for (int k = 0; k < reflectanceSamples; ++k)
        curve[k] = static_cast<float>(k);
    const float step = (720.0f - 380.0f) / 31.0f;
    EXPECT_FLOAT_EQ(reflectanceAt(curve.data(), 720.0f), 0.0f);
    EXPECT_FLOAT_EQ(reflectanceAt(curve.data(), 380.0f), 31.0f);
    EXPECT_NEAR(reflectanceAt(curve.data(), 720.0f - 2.5f * step), 2.5f, 1e-4f);
    EXPECT_FLOAT_EQ(reflectanceAt(curve.data(), 900.0f), 0.0f);
    EXPECT_FLOAT_EQ(reflectanceAt(curve.data(), 300.0f), 31.0f);
}

TEST(KernelFormatsTest, SmitsConversionBuildsSpectraFromTheBasisCurves)
{
    // Curve c is the constant c + 1, so each colour's spectrum is a known sum.
    std::vector<std::vector<float>> values;
    const float* curves[reflectanceCurveCount];
    for (int c = 0; c < reflectanceCurveCount; ++c)
    {
        values.emplace_back(reflectanceSamples, static_cast<float>(c + 1));
        curves[c] = values.back().data();
    }
    const struct
    {
        float rgb[3];
        float expected;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f}, 0.5f * 1},                // grey: white only
        {{1.0f, 0.0f, 0.0f}, 1.0f * 5},                // red
        {{0.0f, 1.0f, 0.0f}, 1.0f * 6},                // green
        {{0.0f, 0.0f, 1.0f}, 1.0f * 7},                // blue
        {{0.0f, 1.0f, 1.0f}, 1.0f * 2},                // cyan
        {{1.0f, 0.0f, 1.0f}, 1.0f * 3},                // magenta
        {{1.0f, 1.0f, 0.0f}, 1.0f * 4},                // yellow
        {{0.2f, 0.6f, 1.0f}, 0.2f * 1 + 0.4f * 2 + 0.4f * 7}, // white, cyan, blue
    };
    for (const auto& c : cases)
        EXPECT_NEAR(rgbReflectance(curves, c.rgb, 550.0f), c.expected, 1e-5f)
            << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2];
}

TEST(KernelFormatsTest, SmitsConversionInLanesGivesTheFloatsOfOneWavelengthAtATime)
{
    // Curves that differ at every sample, so that a wrong sample or share shows in the bits.
    std::vector<std::vector<float>> values;
    const float* curves[reflectanceCurveCount];
    for (int c = 0; c < reflectanceCurveCount; ++c)
    {
        values.emplace_back();
        for (int k = 0; k < reflectanceSamples; ++k)
            values.back().push_back(0.5f + 0.45f * std::sin(0.37f * float(k) + 1.3f * float(c)));
        curves[c] = values.back().data();
    }
    // Every order of the channels, outside [0, 1] too; wavelengths at and beyond the curves' ends
    // and between samples.
    const float colours[][3] = {{0.9f, 0.5f, 0.1f}, {0.9f, 0.1f, 0.5f}, {0.5f, 0.9f, 0.1f}, {0.1f, 0.9f, 0.5f},
                                {0.5f, 0.1f, 0.9f}, {0.1f, 0.5f, 0.9f}, {-0.5f, 0.2f, 1.7f}};
    const float wavelengths[][4] = {{550.0f, 590.0f, 470.0f, 700.0f},
                                    {380.0f, 720.0f, 379.0f, 830.0f},
                                    {390.9677f, 401.9355f, 709.0f, 719.999f}};
    for (const auto& rgb : colours)
        for (const auto& nm : wavelengths)
        {
            const SmitsTerms terms = smitsTerms(rgb);
            const ReflectancePosition at[4] = {reflectancePosition(nm[0]), reflectancePosition(nm[1]),
                                               reflectancePosition(nm[2]), reflectancePosition(nm[3])};
            float lanes[4];
            _mm_storeu_ps(lanes, rgbReflectances(curves, terms, at));
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(lanes[i], rgbReflectance(curves, rgb, nm[i])) << rgb[0] << " " << rgb[1] << " " << rgb[2]
                                                                        << " at " << nm[i] << " nm";
        }
}

TEST(KernelFormatsTest, ColourMatrixReadsTheImagerBlockAsTheColourSystemMultiplies)
{
    const ImagerParams params;
    const ColourSystem system(6);
    const float xyz[3] = {0.3f, 0.7f, 1.9f};
    float rgb[3];
    xyzToRgb(imagerBlockBytes(params.block()), xyz, rgb);
    for (int row = 0; row < 3; ++row)
    {
        const float* m = &system.matrix[size_t(row * 3)];
        EXPECT_FLOAT_EQ(rgb[row], m[0] * xyz[0] + m[1] * xyz[1] + m[2] * xyz[2]) << row;
    }
}

} // namespace kernelFormatsTest
