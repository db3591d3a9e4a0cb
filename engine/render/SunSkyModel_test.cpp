/*
 * Compares the sky block with independently computed reference values and checks its edge cases: a
 * sun below the horizon, colours without a logarithm, and directions or sizes without a usable
 * result. Tests set inputs on their own model and read the block through kernelData(), which is
 * also what clears the dirty flag. The last test also counts log messages, since each kind of bad
 * input may be reported once per model.
 */
#include "render/SunSkyModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "nodes/NodesTestSupport.h"

namespace sunSkyModelTest
{

// Tolerance is relative, plus a small absolute part so that an expected zero can still pass. For
// the luminance 14231 it comes to about 0.28.
void expectRelative(float actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 2e-5 + 1e-6) << what;
}

// One input sky and the block values expected for it. The zenith luminance and chromaticities are
// those after division by the Perez distribution.
struct Golden
{
    const char* name;
    Zizuza::Vec3<float> sun;
    float turbidity;
    double zenithAngle, azimuth, zenithLuminance, zenithX, zenithY;
    // perezY belongs to the luminance, perezX and perezYChroma to the chromaticities x and y.
    double perezY[5], perezX[5], perezYChroma[5];
};

// Reference values from the model's formulas evaluated in double precision with Python 3
// (math module), independently of this code.
const Golden goldens[] = {
    {"overhead", {0, 1, 0}, 2.0f, 0.0, 0.0, 14231.189993425554, 0.28865809023388866, 0.2998083213690842,
     {-1.1056, -0.2833, 5.2797, -2.3359, 0.2363},
     {-0.2978, -0.1322, 0.2117, -1.0271, 0.0386},
     {-0.2942, -0.1808, 0.1944, -1.7419, 0.0311}},
    {"twilight at 2.0", {std::sin(2.0f), std::cos(2.0f), 0}, 3.0f, 1.745, 1.5707963267948966, 428.1177270236752,
     0.4106407344096961, 0.4460653792190518,
     {-0.9269, -0.6387, 5.257, -2.2153, 0.1693},
     {-0.3171, -0.1987, 0.2113, -1.0912, 0.0353},
     {-0.3109, -0.2758, 0.1865, -1.786, 0.0202}},
};

TEST(SunSkyModel, GoldenSkies)
{
    for (const Golden& g : goldens)
    {
        SCOPED_TRACE(g.name);
        SunSkyModel model;
        model.setSunDirection(g.sun);
        model.setTurbidity(g.turbidity);
        const SunSkyBlock& block = model.kernelData();
        EXPECT_EQ(block.model, 0);
        EXPECT_EQ(block.power, 1.0f);
        EXPECT_EQ(block.turbidity, g.turbidity);
        expectRelative(block.sunZenith, g.zenithAngle, "zenith angle");
        expectRelative(block.sunAzimuth, g.azimuth, "azimuth");
        expectRelative(block.zenithLuminance, g.zenithLuminance, "zenith luminance");
        expectRelative(block.zenithChromaX, g.zenithX, "zenith x");
        expectRelative(block.zenithChromaY, g.zenithY, "zenith y");
        for (size_t i = 0; i < 5; ++i)
        {
            expectRelative(block.perezLuminance[i], g.perezY[i], "Perez Y");
            expectRelative(block.perezChromaX[i], g.perezX[i], "Perez x");
            expectRelative(block.perezChromaY[i], g.perezYChroma[i], "Perez y");
        }
        // The same for both skies, because the sun size stays at its default of 1 and direction
        // has no part in it.
        expectRelative(block.cosSunRadius, 0.9999891930427712, "cosine of the sun radius");
        for (int32_t reserved : {block.reserved0, block.reserved1, block.reserved2})
            EXPECT_EQ(reserved, 0);
    }
}

TEST(SunSkyModel, SunOverheadFrame)
{
    SunSkyModel model;
    // A new model starts dirty, so the first call computes the block from the default overhead
    // sun.
    const SunSkyBlock& block = model.kernelData();
    const Float3 expected[3] = {{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}};
    const Float3* frame[3] = {&block.sunDirection, &block.sunTangent1, &block.sunTangent2};
    for (size_t i = 0; i < 3; ++i)
        for (unsigned axis = 0; axis < 3; ++axis)
            EXPECT_EQ((*frame[i])[axis], expected[i][axis]) << i << " " << axis;
}

TEST(SunSkyModel, BelowTheTwilightLimitTheZenithIsDark)
{
    SunSkyModel model;
    // The zenith angle is 2.5 rad, past the 2.356 rad where the fade reaches zero, while the
    // stored angle stays at the 1.745 limit.
    model.setSunDirection({0, std::cos(2.5f), std::sin(2.5f)});
    const SunSkyBlock& block = model.kernelData();
    EXPECT_FLOAT_EQ(block.sunZenith, 1.745f);
    EXPECT_EQ(block.zenithLuminance, 0.0f);
}

TEST(SunSkyModel, ColourLogarithmsFloorAtMinusHundred)
{
    SunSkyModel model;
    model.setSkyColour({0.0f, 1.0f, float(M_E)});
    // A NaN has to land on the floor like a negative value, which depends on the comparison being
    // written as greater than zero.
    model.setSunsetColour({-1.0f, NAN, 2.0f});
    const SunSkyBlock& block = model.kernelData();
    EXPECT_EQ(block.logSkyColour.x, -100.0f);
    EXPECT_EQ(block.logSkyColour.y, 0.0f);
    EXPECT_NEAR(block.logSkyColour.z, 1.0f, 1e-6f);
    EXPECT_EQ(block.logSunsetColour.x, -100.0f);
    EXPECT_EQ(block.logSunsetColour.y, -100.0f);
    EXPECT_NEAR(block.logSunsetColour.z, std::log(2.0f), 1e-6f);
}

TEST(SunSkyModel, RecomputesOnlyWhenAnInputChanged)
{
    SunSkyModel model;
    model.kernelData();
    EXPECT_FALSE(model.isDirty());
    // These three calls repeat the defaults, so none of them may mark the model dirty.
    model.setTurbidity(2.0f);
    model.setSunDirection({0, 1, 0});
    model.setPower(1.0f);
    EXPECT_FALSE(model.isDirty());
    model.setPower(2.0f);
    EXPECT_TRUE(model.isDirty());
    const float luminance = model.kernelData().zenithLuminance;
    model.setPower(NAN);
    EXPECT_TRUE(model.isDirty());
    // The stored NaN differs from 2.0, so the model stays dirty and is computed anew, and no trace
    // of the NaN may remain in the luminance.
    model.setPower(2.0f);
    EXPECT_FLOAT_EQ(model.kernelData().zenithLuminance, luminance);
}

// A zero sun direction and an oversized sun would give non-finite values; the block stays
// finite, with the sun overhead and the sun radius short of a right angle, each logged once.
TEST(SunSkyModel, DegenerateInputsStayFinite)
{
    NodesTestLog log;
    SunSkyModel model;
    model.setSunDirection({0, 0, 0});
    // The sine would be 1000 * 0.00465 = 4.65, far above 1, so it is limited.
    model.setSunSize(1000.0f);
    const SunSkyBlock& block = model.kernelData();
    // Every word after the model word, reserved words included, is a float.
    for (size_t offset = sizeof block.model; offset < sizeof block; offset += sizeof(float))
    {
        float value;
        // Copying the bytes reads each word as a float without breaking the aliasing rules.
        std::memcpy(&value, sunSkyBlockBytes(block) + offset, sizeof value);
        EXPECT_TRUE(std::isfinite(value)) << "offset " << offset;
    }
    EXPECT_EQ(block.sunDirection.y, 1.0f);
    EXPECT_EQ(block.sunZenith, 0.0f);
    EXPECT_GE(block.cosSunRadius, 0.0f);
    // With the sine one float step below 1, the cosine is about 0.000345, not exactly zero.
    EXPECT_LT(block.cosSunRadius, 0.001f);
    // One message for the direction and one for the size.
    EXPECT_EQ(NodesTestLog::count(), 2u);
    // The new turbidity forces another computation that meets both bad inputs again, yet the count
    // must stay at two.
    model.setTurbidity(3.0f);
    model.kernelData();
    EXPECT_EQ(NodesTestLog::count(), 2u);
}

} // namespace sunSkyModelTest
