#include "render/IrregularSPD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "nodes/NodesTestSupport.h"

namespace irregularSPDTest
{

std::vector<float> samplesOf(const SPD& spd)
{
    return std::vector<float>(spd.samples(), spd.samples() + spd.sampleCount);
}

TEST(IrregularSPD, ResamplesOntoARegularGrid)
{
    const float wavelengths[] = {380.0f, 385.0f, 395.0f};
    const float values[] = {1.0f, 2.0f, 4.0f};
    IrregularSPD spd;
    EXPECT_EQ(spd.sampleCount, 0u);
    ASSERT_TRUE(spd.init(wavelengths, values, 3, false, 5.0f));
    EXPECT_EQ(samplesOf(spd), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(spd.firstWavelength, 380.0f);
    EXPECT_EQ(spd.lastWavelength, 395.0f);
    EXPECT_EQ(spd.step, 5.0f);
    EXPECT_EQ(spd.inverseStep, 0.2f);
}

TEST(IrregularSPD, GridPointBeyondTheLastWavelengthIsZero)
{
    const float wavelengths[] = {400.0f, 407.0f};
    const float values[] = {2.0f, 9.0f};
    IrregularSPD spd;
    ASSERT_TRUE(spd.init(wavelengths, values, 2, false, 5.0f));
    ASSERT_EQ(spd.sampleCount, 3u); // 400, 405, and 410 past the end
    EXPECT_FLOAT_EQ(spd.samples()[1], 7.0f);
    EXPECT_EQ(spd.samples()[2], 0.0f);
    EXPECT_FLOAT_EQ(spd.step, 3.5f); // the stored step spans the given range
}

TEST(IrregularSPD, RefusesInputThatCannotDescribeASpectrum)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::vector<float> wavelengths;
        float step;
    };
    const Case cases[] = {
        {"one sample", {400}, 5},
        {"no samples", {}, 5},
        {"zero step", {400, 410}, 0},
        {"negative step", {400, 410}, -5},
        {"NaN step", {400, 410}, nan},
        {"infinite step", {400, 410}, inf},
        {"descending", {400, 390, 410}, 5},
        {"repeated wavelength", {400, 400, 410}, 5},
        {"NaN wavelength", {400, nan, 410}, 5},
        {"grid too fine", {0, 1e30f}, 1e-30f},
    };
    const float wavelengths[] = {380.0f, 385.0f, 395.0f};
    const float values[] = {1.0f, 2.0f, 4.0f, 8.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IrregularSPD spd;
        ASSERT_TRUE(spd.init(wavelengths, values, 3, false, 5.0f));
        NodesTestLog log;
        EXPECT_FALSE(spd.init(c.wavelengths.data(), values, uint32_t(c.wavelengths.size()), false, c.step));
        EXPECT_EQ(NodesTestLog::count(), 1u);
        EXPECT_EQ(samplesOf(spd), (std::vector<float>{1, 2, 3, 4})); // the earlier spectrum stays
        EXPECT_EQ(spd.firstWavelength, 380.0f);
    }
}

} // namespace irregularSPDTest
