// The colour lanes' power against the library's powf: the normalised 8-bit values and blends of
// them that an image's gamma meets, positive floats over the whole range, and the inputs and
// exponents the polynomials leave to powf.
#include "cuda/standin/kernels/LanePower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace lanePowerTest {

struct Lanes
{
    float v[4];
};

Lanes power(float r, float g, float b, float a, float exponent)
{
    Lanes out;
    _mm_storeu_ps(out.v, cudaStandIn::colourLanesPower(_mm_setr_ps(r, g, b, a), exponent));
    return out;
}

// Within 2e-7 of the result for each binary order of magnitude it lies from 1: the exponent's
// product with log2 x is rounded once, so the relative error grows with |log2 result|.
::testing::AssertionResult closeToPowf(float x, float exponent, float found)
{
    const float expected = std::pow(x, exponent);
    if (found == expected)
        return ::testing::AssertionSuccess();
    const double error = std::fabs(double(found) - double(expected));
    const double allowed = 2e-7 * double(expected) * (1.0 + std::fabs(std::log2(double(expected))));
    if (std::isfinite(expected) && error <= allowed)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pow(" << x << ", " << exponent << ") gave " << found << " where powf gives "
                                         << expected;
}

bool sameFloat(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace lanePowerTest

using namespace lanePowerTest;

TEST(LanePower, AgreesWithPowfForEveryExponentOfTheGammaRange)
{
    const float exponents[] = {2.2f, 1.0f / 2.2f, 0.1f, 8.0f, 1.5f, 0.999f, 2.0f, 0.5f, 3.7f};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    std::vector<float> inputs;
    for (int v = 0; v < 256; ++v)
        inputs.push_back(float(v) / 255.0f);
    // Bilinear blends of two 8-bit values, as a filtered lookup gives them.
    for (int i = 0; i < 4000; ++i)
    {
        const float a = float(random() & 0xFF) / 255.0f, b = float(random() & 0xFF) / 255.0f, w = weight(random);
        inputs.push_back(a * (1.0f - w) + b * w);
    }
    // Positive normal floats of every size, with results the exponent bits hold.
    while (inputs.size() < 40000)
    {
        const std::uint32_t bits = random() & 0x7FFFFFFFu;
        float x;
        std::memcpy(&x, &bits, 4);
        if (std::isfinite(x) && x >= std::numeric_limits<float>::min())
            inputs.push_back(x);
    }
    for (const float exponent : exponents)
        for (std::size_t i = 0; i + 2 < inputs.size(); i += 3)
        {
            const Lanes out = power(inputs[i], inputs[i + 1], inputs[i + 2], 0.25f, exponent);
            for (int c = 0; c < 3; ++c)
                ASSERT_TRUE(closeToPowf(inputs[i + c], exponent, out.v[c])) << "lane " << c;
            ASSERT_EQ(out.v[3], 0.25f);
        }
}

TEST(LanePower, EdgeInputsAndExponentsGiveWhatPowfGives)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* what;
        float x;
        float expected; // pow(max(0, x), 2.2)
    } cases[] = {
        {"zero", 0.0f, 0.0f},
        {"negative zero", -0.0f, 0.0f},
        {"negative", -0.5f, 0.0f},
        {"not a number", nan, 0.0f},
        {"one", 1.0f, 1.0f},
        {"infinite", inf, inf},
        {"subnormal", 1e-40f, std::pow(1e-40f, 2.2f)},
        {"result past the largest float", 3e38f, std::pow(3e38f, 2.2f)},
        {"result below the normal floats", 1e-20f, std::pow(1e-20f, 2.2f)},
    };
    for (const auto& c : cases)
    {
        const Lanes out = power(c.x, 0.5f, c.x, 0.75f, 2.2f);
        EXPECT_EQ(out.v[0], c.expected) << c.what;
        EXPECT_EQ(out.v[2], c.expected) << c.what;
        EXPECT_TRUE(closeToPowf(0.5f, 2.2f, out.v[1])) << c.what << ": a neighbouring lane";
        EXPECT_EQ(out.v[3], 0.75f) << c.what;
    }
    // Exponents outside the polynomials' reach are powf's, lane for lane.
    for (const float exponent : {0.0f, -1.5f, nan, inf, 1e31f})
    {
        const Lanes out = power(0.25f, 0.0f, 3.0f, nan, exponent);
        EXPECT_TRUE(sameFloat(out.v[0], std::pow(0.25f, exponent))) << exponent;
        EXPECT_TRUE(sameFloat(out.v[1], std::pow(0.0f, exponent))) << exponent;
        EXPECT_TRUE(sameFloat(out.v[2], std::pow(3.0f, exponent))) << exponent;
        EXPECT_TRUE(std::isnan(out.v[3])) << "alpha passes through";
    }
}
