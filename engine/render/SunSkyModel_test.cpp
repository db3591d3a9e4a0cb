#include "render/SunSkyModel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/NodesTestSupport.h"
#include "render/KernelBlockTestSupport.h"

namespace sunSkyModelTest
{

using kernelBlockTest::floatAt;
using kernelBlockTest::intAt;

void expectRelative(float actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 2e-5 + 1e-6) << what;
}

struct Golden
{
    const char* name;
    Zizuza::Vec3<float> sun;
    float turbidity;
    double zenithAngle, azimuth, zenithLuminance, zenithX, zenithY;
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
        const auto& image = model.kernelData();
        EXPECT_EQ(intAt(image, 0), 0);
        EXPECT_EQ(floatAt(image, 4), 1.0f);
        EXPECT_EQ(floatAt(image, 8), g.turbidity);
        expectRelative(floatAt(image, 96), g.zenithAngle, "zenith angle");
        expectRelative(floatAt(image, 100), g.azimuth, "azimuth");
        expectRelative(floatAt(image, 84), g.zenithLuminance, "zenith luminance");
        expectRelative(floatAt(image, 88), g.zenithX, "zenith x");
        expectRelative(floatAt(image, 92), g.zenithY, "zenith y");
        for (size_t i = 0; i < 5; ++i)
        {
            expectRelative(floatAt(image, 16 + 4 * i), g.perezY[i], "Perez Y");
            expectRelative(floatAt(image, 40 + 4 * i), g.perezX[i], "Perez x");
            expectRelative(floatAt(image, 64 + 4 * i), g.perezYChroma[i], "Perez y");
        }
        expectRelative(floatAt(image, 104), 0.9999891930427712, "cosine of the sun radius");
        for (size_t reserved : {12u, 36u, 60u})
            EXPECT_EQ(intAt(image, reserved), 0);
    }
}

TEST(SunSkyModel, SunOverheadFrame)
{
    SunSkyModel model;
    const auto& image = model.kernelData();
    const float expected[9] = {0, 1, 0, 0, 0, -1, -1, 0, 0};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(floatAt(image, 108 + 4 * i), expected[i]) << i;
}

TEST(SunSkyModel, BelowTheTwilightLimitTheZenithIsDark)
{
    SunSkyModel model;
    model.setSunDirection({0, std::cos(2.5f), std::sin(2.5f)});
    const auto& image = model.kernelData();
    EXPECT_FLOAT_EQ(floatAt(image, 96), 1.745f);
    EXPECT_EQ(floatAt(image, 84), 0.0f);
}

TEST(SunSkyModel, ColourLogarithmsFloorAtMinusHundred)
{
    SunSkyModel model;
    model.setSkyColour({0.0f, 1.0f, float(M_E)});
    model.setSunsetColour({-1.0f, NAN, 2.0f});
    const auto& image = model.kernelData();
    EXPECT_EQ(floatAt(image, 144), -100.0f);
    EXPECT_EQ(floatAt(image, 148), 0.0f);
    EXPECT_NEAR(floatAt(image, 152), 1.0f, 1e-6f);
    EXPECT_EQ(floatAt(image, 156), -100.0f);
    EXPECT_EQ(floatAt(image, 160), -100.0f);
    EXPECT_NEAR(floatAt(image, 164), std::log(2.0f), 1e-6f);
}

TEST(SunSkyModel, RecomputesOnlyWhenAnInputChanged)
{
    SunSkyModel model;
    model.kernelData();
    EXPECT_FALSE(model.isDirty());
    model.setTurbidity(2.0f);
    model.setSunDirection({0, 1, 0});
    model.setPower(1.0f);
    EXPECT_FALSE(model.isDirty());
    model.setPower(2.0f);
    EXPECT_TRUE(model.isDirty());
    const float luminance = floatAt(model.kernelData(), 84);
    model.setPower(NAN);
    EXPECT_TRUE(model.isDirty());
    model.setPower(2.0f);
    EXPECT_FLOAT_EQ(floatAt(model.kernelData(), 84), luminance);
}

// A zero sun direction and an oversized sun would give non-finite values; the block stays
// finite, with the sun overhead and the sun radius short of a right angle, each logged once.
TEST(SunSkyModel, DegenerateInputsStayFinite)
{
    NodesTestLog log;
    SunSkyModel model;
    model.setSunDirection({0, 0, 0});
    model.setSunSize(1000.0f);
    const auto& image = model.kernelData();
    for (size_t offset = 4; offset < SunSkyModel::kernelDataSize; offset += 4)
        EXPECT_TRUE(std::isfinite(floatAt(image, offset))) << "offset " << offset;
    EXPECT_EQ(floatAt(image, 112), 1.0f);
    EXPECT_EQ(floatAt(image, 96), 0.0f);
    EXPECT_GE(floatAt(image, 104), 0.0f);
    EXPECT_LT(floatAt(image, 104), 0.001f);
    EXPECT_EQ(NodesTestLog::count(), 2u);
    model.setTurbidity(3.0f);
    model.kernelData();
    EXPECT_EQ(NodesTestLog::count(), 2u);
}

} // namespace sunSkyModelTest
