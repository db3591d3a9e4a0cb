// Texture and operator entries compiled by the shader system from live nodes and read as the
// kernels read them, against closed forms computed here on the host.
#include "cuda/standin/kernels/ShaderProgram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cuda/standin/kernels/DeviceScene.h"
#include "cuda/standin/kernels/KernelTestSupport.h"
#include "cuda/standin/kernels/TextureKernelTestSupport.h"
#include "geometry/scene/MeshAttributesTestSupport.h"

namespace shaderProgramTest {

using namespace textureKernelTest;
using cudaStandIn::ShaderProgramEvaluator;
using cudaStandIn::TexturePoint;

// Returns the node created inside the pin, so a caller can go on to set its attributes or nest
// further nodes in its own pins, as the gradient test does with its saw wave.
Node* put(Node& node, PinId pin, NodeType type)
{
    return node.pin(pin).createNode(type, 0, "", false, true, Vec2f{0.0f, 0.0f});
}

// The value starts as a copy of the node's present A_VALUE, is overwritten and then set back;
// editing the copy alone would leave the node unchanged. The node is returned, though the tests
// here have no use for it.
Node* colour(Node& node, PinId pin, float r, float g, float b)
{
    Node* rgb = put(node, pin, NT_TEX_RGB);
    AttributeValue value(rgb->attributes().valueById(A_VALUE));
    value.setFloat3({r, g, b});
    rgb->setAttrValue(A_VALUE, value, 0);
    return rgb;
}

// For operands that take a texture, such as an amount, offset, power, wavelength or width.
// Settings that are plain pin values are written with writeFloat, writeInt or writeBool instead.
void grey(Node& node, PinId pin, float v)
{
    Node* texture = put(node, pin, NT_TEX_FLOAT);
    AttributeValue value(texture->attributes().valueById(A_VALUE));
    value.setFloat(v);
    texture->setAttrValue(A_VALUE, value, 0);
}

// Puts world position, object position and the first uvw set at the same place, so a pattern reads
// the same x and y whichever of them it is addressed by; uvw drops z. Fields such as objectId,
// backface, normal and view keep their defaults, and tests that depend on them set them
// afterwards.
TexturePoint at(float x, float y = 0.0f, float z = 0.0f)
{
    TexturePoint point;
    point.position = {x, y, z};
    point.objectPosition = point.position;
    point.uvw[0] = {x, y, 0.0f};
    return point;
}

// Uses floor rather than a cast to int, so negative input wraps upwards: -2.3 gives -2.3 + 3 =
// 0.7. The result can therefore stand as the expected value of a periodic wave on both sides of
// zero.
float fraction(float v)
{
    return v - std::floor(v);
}

// Compiles nodes on the host, then hands each check an evaluator that reads the uploaded program.
// Tests compile their textures before calling withProgram and keep only the entry indices, which
// the check then evaluates.
class ShaderProgramTest : public TextureKernelTest
{
protected:
    // Runs the check with an evaluator reading the uploaded program.
    template <typename Check>
    void withProgram(ShaderSystem& system, Check check)
    {
        // The evaluator keeps a reference to the context through its noise source, so neither it
        // nor `block` may be used after the callback returns. `block` is set for checks that need
        // the context itself, such as the spectrum test building its reflectance curves. An ASSERT
        // failing in a check returns from the check alone, so the reset to null still runs.
        withUploadedProgram(system, [&](KernelReads& reads) {
            const ShaderProgramEvaluator evaluator(reads.context);
            block = &reads.context;
            check(evaluator);
            block = nullptr;
        });
    }

    // The launch's block while a check runs.
    const cudaStandIn::BlockContext* block = nullptr;
};

// Feeds constant colours to each combining entry and compares red, green and blue with a host
// formula. Because the operands are constant, the point passed to evaluate has no bearing on the
// expected value. Alpha is not compared.
TEST_F(ShaderProgramTest, CombiningEntriesFollowTheirFormulas)
{
    // The channels are chosen to land in different places. Clamped to 0.3..0.7, the channels of a
    // take all three paths: 0.2 rises to 0.3, 0.6 stays and 1.0 falls to 0.7. In the first
    // channel, multiply gives 0.2 * 0.8 = 0.16 and invert gives 0.8.
    const Float4 a{0.2f, 0.6f, 1.0f, 1.0f}, b{0.8f, 0.1f, 0.5f, 1.0f};
    struct Case
    {
        NodeType type;
        std::function<float(float, float)> expected; // per channel, from a and b
    };
    const float amount = 0.25f;
    // The cosine mix eases the amount before a linear mix: 0.25 becomes 0.5 - 0.5 * cos(π/4),
    // about 0.146. The first channel is then 0.2 + 0.6 * 0.146 = 0.288, against 0.35 for the plain
    // mix, so the tolerance of 1e-6 easily tells the two apart.
    const float cosineAmount = 0.5f - 0.5f * std::cos(3.14159265f * amount);
    // Every formula takes both channels so that one signature fits all; clamp and invert ignore
    // the second. The mix formulas capture the amounts by reference, so those must stay declared
    // before this array.
    const Case cases[] = {
        {NT_TEX_MIX, [&](float x, float y) { return (1 - amount) * x + amount * y; }},
        {NT_TEX_COSINEMIX, [&](float x, float y) { return (1 - cosineAmount) * x + cosineAmount * y; }},
        {NT_TEX_MULTIPLY, [](float x, float y) { return x * y; }},
        {NT_TEX_CLAMP, [](float x, float) { return std::min(0.7f, std::max(0.3f, x)); }},
        {NT_TEX_INVERT, [](float x, float) { return 1.0f - x; }},
    };
    for (const Case& c : cases)
    {
        // A fresh system for each case keeps its program down to the nodes of that one case.
        ShaderSystem system;
        Node* node = scene.make(c.type);
        switch (c.type)
        {
        case NT_TEX_CLAMP:
            colour(*node, P_INPUT, a.x, a.y, a.z);
            colour(*node, P_MIN, 0.3f, 0.3f, 0.3f);
            colour(*node, P_MAX, 0.7f, 0.7f, 0.7f);
            break;
        case NT_TEX_INVERT: colour(*node, P_TEXTURE, a.x, a.y, a.z); break;
        default:
            // Of the three types that reach this branch, multiply is the one that takes no amount.
            if (c.type != NT_TEX_MULTIPLY)
                grey(*node, P_AMOUNT, amount);
            colour(*node, P_TEXTURE1, a.x, a.y, a.z);
            colour(*node, P_TEXTURE2, b.x, b.y, b.z);
        }
        const std::uint16_t entry = system.compileTexture(node, noneOperand);
        withProgram(system, [&](const ShaderProgramEvaluator& evaluator) {
            const Float4 value = evaluator.evaluate(entry, at(0.3f));
            for (unsigned channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(value[channel], c.expected(a[channel], b[channel]), 1e-6f)
                    << "type " << c.type << " channel " << channel;
        });
    }
}

// Checks the colour correction one control at a time against a formula applied in the order
// invert, saturation, gamma, brightness.
TEST_F(ShaderProgramTest, ColourCorrectionInvertsDesaturatesAndBends)
{
    const Float3 input{0.2f, 0.6f, 0.9f};
    struct Case
    {
        bool invert;
        float saturation, gamma, brightness;
    };
    // The first case is neutral and must return the input; each other case moves one control away
    // from it. For the red input of 0.2, invert gives 0.8, gamma 2 gives 0.2^(1/2) = 0.447 and
    // brightness 0.5 gives 0.1. Saturation 0 gives every channel the luminance, about 0.537.
    const Case cases[] = {{false, 1.0f, 1.0f, 1.0f}, {true, 1.0f, 1.0f, 1.0f}, {false, 0.0f, 1.0f, 1.0f},
                          {false, 1.0f, 2.0f, 1.0f}, {false, 1.0f, 1.0f, 0.5f}};
    for (const Case& c : cases)
    {
        ShaderSystem system;
        Node* node = scene.make(NT_TEX_COLORCORRECTION);
        colour(*node, P_TEXTURE, input.x, input.y, input.z);
        // Brightness is a colour operand that scales channel by channel; equal channels make it
        // act as a single factor.
        colour(*node, P_BRIGHTNESS, c.brightness, c.brightness, c.brightness);
        node->pin(P_INVERT).writeBool(c.invert, 0);
        node->pin(P_SATURATION).writeFloat(c.saturation, 0);
        node->pin(P_GAMMA).writeFloat(c.gamma, 0);
        // Hue and contrast are held at zero because the expected formula has no term for them.
        node->pin(P_HUE).writeFloat(0.0f, 0);
        node->pin(P_CONTRAST).writeFloat(0.0f, 0);
        const std::uint16_t entry = system.compileTexture(node, noneOperand);
        withProgram(system, [&](const ShaderProgramEvaluator& evaluator) {
            const Float4 value = evaluator.evaluate(entry, at(0));
            Float3 expected = c.invert ? Float3{1 - input.x, 1 - input.y, 1 - input.z} : input;
            // The weights are the Rec. 709 luminance weights and sum to 1, so a grey input would
            // keep its value when desaturated. Luminance is taken after the inversion.
            const float luminance = 0.2126f * expected.x + 0.7152f * expected.y + 0.0722f * expected.z;
            for (unsigned channel = 0; channel < 3; ++channel)
            {
                // The formula knows saturation 0 and 1 only. A case with a value in between would
                // need a blend of luminance and colour here.
                float v = c.saturation == 0.0f ? luminance : expected[channel];
                v = std::pow(v, 1.0f / c.gamma) * c.brightness;
                EXPECT_NEAR(value[channel], v, 1e-5f) << "invert " << c.invert << " saturation " << c.saturation
                                                      << " gamma " << c.gamma << " brightness " << c.brightness;
            }
        });
    }
}

// Compares the three waves with closed forms along x, and the checks by the parity of their cells.
TEST_F(ShaderProgramTest, PatternsFollowTheirCoordinates)
{
    ShaderSystem system;
    Node* sine = scene.make(NT_TEX_SINEWAVE);
    // The offset is added to the coordinate before the wave is formed. The sine and saw waves get
    // different non-zero offsets, so an ignored offset or one of the wrong sign shows up; the
    // triangle wave is checked with none.
    grey(*sine, P_OFFSET, 0.1f);
    Node* triangle = scene.make(NT_TEX_TRIANGLEWAVE);
    grey(*triangle, P_OFFSET, 0.0f);
    Node* saw = scene.make(NT_TEX_SAWWAVE);
    grey(*saw, P_OFFSET, 0.25f);
    Node* checks = scene.make(NT_TEX_CHECKS);
    const std::uint16_t sineEntry = system.compileTexture(sine, noneOperand);
    const std::uint16_t triangleEntry = system.compileTexture(triangle, noneOperand);
    const std::uint16_t sawEntry = system.compileTexture(saw, noneOperand);
    const std::uint16_t checksEntry = system.compileTexture(checks, noneOperand);
    withProgram(system, [&](const ShaderProgramEvaluator& evaluator) {
        // Includes points beyond one period and below zero. At -2.3 the saw reads fraction(-2.05)
        // = 0.95, and the triangle reads 1 - |2 * 0.7 - 1| = 0.6. A wrap that truncates towards
        // zero would fail there.
        for (float x : {0.0f, 0.1f, 0.37f, 0.5f, 1.8f, -2.3f})
        {
            EXPECT_NEAR(evaluator.evaluate(sineEntry, at(x)).x, 0.5f + 0.5f * std::sin(2.0f * 3.14159265f * (x + 0.1f)), 1e-5f)
                << x;
            EXPECT_NEAR(evaluator.evaluate(triangleEntry, at(x)).x, 1.0f - std::fabs(2.0f * fraction(x) - 1.0f), 1e-5f) << x;
            EXPECT_NEAR(evaluator.evaluate(sawEntry, at(x)).x, fraction(x + 0.25f), 1e-5f) << x;
        }
        // Neighbouring unit cells alternate.
        EXPECT_NE(evaluator.evaluate(checksEntry, at(0.5f, 0.5f, 0.5f)).x, evaluator.evaluate(checksEntry, at(1.5f, 0.5f, 0.5f)).x);
        // A step in x and another in y cancel out: the cell indices sum to 0 and 2, both even, so
        // the value is the same.
        EXPECT_EQ(evaluator.evaluate(checksEntry, at(0.5f, 0.5f, 0.5f)).x, evaluator.evaluate(checksEntry, at(1.5f, 1.5f, 0.5f)).x);
    });
}

// These entries depend on what was hit rather than where: the side texture on the backface flag,
// the random colour on the object id.
TEST_F(ShaderProgramTest, SideAndRandomColourTellSurfacesApart)
{
    ShaderSystem system;
    Node* side = scene.make(NT_TEX_SIDE);
    Node* invertedSide = scene.make(NT_TEX_SIDE);
    invertedSide->pin(P_INVERT).writeBool(true, 0);
    Node* random = scene.make(NT_TEX_RANDOMCOLOR);
    const std::uint16_t sideEntry = system.compileTexture(side, noneOperand);
    const std::uint16_t invertedEntry = system.compileTexture(invertedSide, noneOperand);
    const std::uint16_t randomEntry = system.compileTexture(random, noneOperand);
    withProgram(system, [&](const ShaderProgramEvaluator& evaluator) {
        TexturePoint front = at(0), back = at(0);
        // The flag is the sole difference between the two points, so a changed result can come
        // from nothing else.
        back.backface = true;
        EXPECT_EQ(evaluator.evaluate(sideEntry, front).x, 1.0f);
        EXPECT_EQ(evaluator.evaluate(sideEntry, back).x, 0.0f);
        EXPECT_EQ(evaluator.evaluate(invertedEntry, front).x, 0.0f);
        EXPECT_EQ(evaluator.evaluate(invertedEntry, back).x, 1.0f);
        TexturePoint one = at(0), other = at(5);
        one.objectId = 1;
        other.objectId = 2;
        // The reading called `again` keeps the objectId that at() leaves in place, and serves only
        // the range check below.
        const Float4 a = evaluator.evaluate(randomEntry, one), again = evaluator.evaluate(randomEntry, at(3)),
                     b = evaluator.evaluate(randomEntry, other);
        // Same object id as `one` at another position: the colours must match exactly, which shows
        // that position does not enter into the choice.
        TexturePoint oneElsewhere = at(9);
        oneElsewhere.objectId = 1;
        EXPECT_EQ(a.x, evaluator.evaluate(randomEntry, oneElsewhere).x) << "one colour per object";
        EXPECT_TRUE(a.x != b.x || a.y != b.y || a.z != b.z);
        for (const Float4& c : {a, again, b})
            for (unsigned channel = 0; channel < 3; ++channel)
            {
                EXPECT_GE(c[channel], 0.0f);
                EXPECT_LE(c[channel], 1.0f);
            }
    });
}

// Covers the noise-based patterns for range, repeatability, spread and their value on the lattice.
TEST_F(ShaderProgramTest, NoiseStaysInRangeAndVanishesOnTheLattice)
{
    ShaderSystem system;
    Node* turbulence = scene.make(NT_TEX_TURBULENCE);
    Node* noise = scene.make(NT_TEX_NOISE);
    Node* marble = scene.make(NT_TEX_MARBLE);
    Node* ridged = scene.make(NT_TEX_RGFRACTAL);
    Node* singleOctave = scene.make(NT_TEX_NOISE);
    // With a single octave, the value at integer points depends on one lattice alone, whatever
    // frequency further octaves would have.
    singleOctave->pin(P_OCTAVES).writeInt(1, 0);
    std::vector<std::uint16_t> entries = {system.compileTexture(turbulence, noneOperand), system.compileTexture(noise, noneOperand),
                                          system.compileTexture(marble, noneOperand), system.compileTexture(ridged, noneOperand)};
    // Turbulence, circular and chips noise besides Perlin's.
    for (int type : {1, 2, 3})
    {
        Node* typed = scene.make(NT_TEX_NOISE);
        typed->pin(P_NOISE_TYPE).writeInt(type, 0);
        entries.push_back(system.compileTexture(typed, noneOperand));
    }
    const std::uint16_t lattice = system.compileTexture(singleOctave, noneOperand);
    withProgram(system, [&](const ShaderProgramEvaluator& evaluator) {
        // Started at the opposite ends so that the first reading replaces both. The extremes are
        // gathered over all seven entries, so the spread check speaks for the set together rather
        // than for each pattern.
        float lowest = 1.0f, highest = 0.0f;
        for (std::uint16_t entry : entries)
            for (int i = 0; i < 50; ++i)
            {
                // A fixed spread of mostly off-lattice points, some with negative z, so that
                // failures can be repeated. For i = 3 it is (1.11, 0.22, -1.59), since 9 % 7 = 2
                // and 3 % 5 = 3.
                const TexturePoint p = at(0.37f * float(i), 0.11f * float(i * i % 7), -0.53f * float(i % 5));
                const float v = evaluator.evaluate(entry, p).x;
                EXPECT_GE(v, 0.0f) << entry;
                EXPECT_LE(v, 1.0f + 1e-5f) << entry;
                // Exact equality is intended. The evaluator fills its permutation on first use and
                // keeps it, and the second reading must not differ for that.
                EXPECT_EQ(v, evaluator.evaluate(entry, p).x) << "the same point, the same value";
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
        EXPECT_GT(highest - lowest, 0.2f) << "a pattern, not a constant";
        // Gradient noise is zero on its lattice: one octave of plain noise reads one half there.
        for (float x : {0.0f, 1.0f, 7.0f, -3.0f})
            EXPECT_NEAR(evaluator.evaluate(lattice, at(x, 2.0f, -5.0f)).x, 0.5f, 1e-6f) << x;
    });
}

// Compiles the four flag combinations and relates their readings to each other, so no noise value
// needs to be known beforehand.
TEST_F(ShaderProgramTest, TurbulenceFlagsFoldAndInvert)
{
    // Word 6 holds turbulence (bit 0) and invert (bit 1): plain noise is centred on one half,
    // turbulence folds it to its magnitude, invert mirrors either.
    struct Case
    {
        bool turbulent, inverted;
    };
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    ShaderSystem system;
    std::vector<std::uint16_t> entries;
    for (const Case& c : cases)
    {
        Node* node = scene.make(NT_TEX_TURBULENCE);
        node->pin(P_TURBULENCE).writeBool(c.turbulent, 0);
        node->pin(P_INVERT).writeBool(c.inverted, 0);
        // One octave makes the fold recoverable from the plain reading. With several, magnitudes
        // summed per octave differ from the magnitude of the sum: 0.4 and -0.2 give 0.6 one way
        // and 0.2 the other.
        node->pin(P_OCTAVES).writeInt(1, 0);
        // Power 1 keeps the reading a linear map of the noise, which the identities below rely on.
        grey(*node, P_POWER, 1.0f);
        // Entries are pushed in the order of `cases`, and the check indexes them by that order: 0
        // plain, 1 turbulent, 2 inverted, 3 both.
        entries.push_back(system.compileTexture(node, noneOperand));
    }
    withProgram(system, [&](const ShaderProgramEvaluator& evaluator) {
        for (int i = 0; i < 20; ++i)
        {
            // The constant z of 0.17 keeps every sample off the integer lattice, where plain noise
            // would read one half each time and the comparison would say little.
            const TexturePoint p = at(0.3f + 0.41f * float(i), 0.2f * float(i % 3), 0.17f);
            const float plain = evaluator.evaluate(entries[0], p).x;
            const float folded = evaluator.evaluate(entries[1], p).x;
            // Plain noise n reads as (1 + n) / 2, so 2 * plain - 1 recovers n. A plain reading of
            // 0.3 means n = -0.4: the fold reads 0.4, and the inverted entries read 0.7 and 0.6.
            EXPECT_NEAR(folded, std::fabs(2.0f * plain - 1.0f), 1e-5f);
            EXPECT_NEAR(evaluator.evaluate(entries[2], p).x, 1.0f - plain, 1e-5f);
            EXPECT_NEAR(evaluator.evaluate(entries[3], p).x, 1.0f - folded, 1e-5f);
        }
    });
}

// Drives both table-driven entries with inputs for which the expected result is a straight line.
TEST_F(ShaderProgramTest, GradientAndFalloffReadTheirTables)
{
    ShaderSystem system;
    Node* gradient = scene.make(NT_TEX_GRADIENT);
    colour(*gradient, P_MIN, 0.0f, 0.0f, 0.0f);
    colour(*gradient, P_MAX, 1.0f, 0.5f, 0.25f);
    // A saw wave with zero offset turns x in [0, 1) into the gradient's position. The samples stop
    // at 0.999 because at x = 1 the wave wraps to 0 and would read the start colour.
    Node* input = put(*gradient, P_INPUT, NT_TEX_SAWWAVE);
    grey(*input, P_OFFSET, 0.0f);
    gradient->pin(P_SMOOTH).writeBool(true, 0);
    Node* falloff = scene.make(NT_TEX_FALLOFF);
    falloff->pin(P_NORMAL).writeFloat(0.2f, 0);
    falloff->pin(P_GRAZING).writeFloat(0.9f, 0);
    falloff->pin(P_FALLOFF).writeFloat(1.0f, 0);
    const std::uint16_t gradientEntry = system.compileTexture(gradient, noneOperand);
    const std::uint16_t falloffEntry = system.compileTexture(falloff, noneOperand);
    withProgram(system, [&](const ShaderProgramEvaluator& evaluator) {
        // Start black, end (1, 0.5, 0.25), addressed by a saw wave along x: linear in x.
        for (float x : {0.0f, 0.2f, 0.5f, 0.77f, 0.999f})
        {
            // At x = 0.5 red is 0.5 and green 0.25. The tolerance, about 0.006, leaves room for
            // the steps of a table, far more than float rounding would need.
            const Float4 value = evaluator.evaluate(gradientEntry, at(x));
            EXPECT_NEAR(value.x, x, 1.5f / 255.0f) << x;
            EXPECT_NEAR(value.y, 0.5f * x, 1.5f / 255.0f) << x;
        }
        // Falloff with skew 1: a straight line from the normal value to the grazing one over
        // 1 - |cos θ|.
        for (float cosine : {1.0f, 0.5f, 0.0f})
        {
            TexturePoint p = at(0);
            p.normal = {0, 0, 1};
            // A unit vector whose dot product with the normal is the chosen cosine; for 0.5 it is
            // (0.866, 0, 0.5). The expected values run from 0.2 facing the surface, through 0.55,
            // to 0.9 at grazing.
            p.view = {std::sqrt(1.0f - cosine * cosine), 0.0f, cosine};
            EXPECT_NEAR(evaluator.evaluate(falloffEntry, p).x, 0.2f + 0.7f * (1.0f - cosine), 1e-3f) << cosine;
        }
    });
}

// Checks that the spectrum is evaluated at each wavelength directly, both alone and through a mix,
// instead of passing through RGB.
TEST_F(ShaderProgramTest, GaussianSpectrumIsExactPerWavelength)
{
    ShaderSystem system;
    Node* gaussian = scene.make(NT_TEX_GAUSSIANSPECTRUM);
    // The operands are fractions that the evaluator scales: 380 + 0.5 * (720 - 380) = 550 nm for
    // the mean, and 0.05 * 800 = 40 nm for the width.
    grey(*gaussian, P_WAVELENGTH, 0.5f); // 550 nm
    grey(*gaussian, P_WIDTH, 0.05f);     // σ = 40 nm
    grey(*gaussian, P_POWER, 0.8f);
    Node* mix = scene.make(NT_TEX_MIX);
    grey(*mix, P_AMOUNT, 0.5f);
    // Connects the existing node instead of creating one in the pin, so the mix uses the same
    // gaussian that is also compiled on its own.
    mix->pin(P_TEXTURE1).connectTo(gaussian, 0);
    colour(*mix, P_TEXTURE2, 0.0f, 0.0f, 0.0f);
    const std::uint16_t entry = system.compileTexture(gaussian, noneOperand);
    const std::uint16_t mixEntry = system.compileTexture(mix, noneOperand);
    withProgram(system, [&](const ShaderProgramEvaluator& evaluator) {
        // Offsets of 0, 1, -2 and 3.75 widths from the mean, which give about 0.8, 0.485, 0.108
        // and 0.0007. Sample 1, at 590 nm, is the one read again through the mix, where half
        // height makes it 0.243.
        const cudaStandIn::shading::Wavelengths wavelengths{{550.0f, 590.0f, 470.0f, 700.0f}};
        // Built from the launch's context, which is why this has to happen inside the check, while
        // `block` is set.
        const cudaStandIn::shading::ColourSpectra curves(*block);
        const cudaStandIn::shading::Spectrum value = evaluator.spectrum(entry, at(0), wavelengths, curves);
        for (int w = 0; w < cudaStandIn::shading::spectralSamples; ++w)
        {
            const float d = (wavelengths.nm[w] - 550.0f) / 40.0f;
            EXPECT_NEAR(value[w], 0.8f * std::exp(-0.5f * d * d), 1e-5f) << wavelengths.nm[w];
        }
        // Mixed with black, it keeps its shape at half height.
        EXPECT_NEAR(evaluator.spectrum(mixEntry, at(0), wavelengths, curves)[1], 0.4f * std::exp(-0.5f), 1e-5f);
    });
}

// Compiles valid entries, then overwrites their references, to show that reads outside the arrays
// give neutral values.
TEST_F(ShaderProgramTest, OperandsOutsideTheirArraysReadAsNone)
{
    ShaderSystem system;
    Node* gradient = scene.make(NT_TEX_GRADIENT);
    const std::uint16_t gradientEntry = system.compileTexture(gradient, noneOperand);
    Node* mix = scene.make(NT_TEX_MIX);
    const std::uint16_t mixEntry = system.compileTexture(mix, noneOperand);
    // Damage the program: the gradient's table block and the mix's operands point far outside.
    RefVector<ShaderNode>& nodes = *system.snapshot().shaderNodes.ref;
    // These edits go into the array that the snapshot refers to, and come before withProgram so
    // that the upload carries them. The entries themselves stay valid; only what they point at is
    // out of range.
    nodes[gradientEntry].word[1] = 4000;
    nodes[mixEntry].word[2] = 60000;
    nodes[mixEntry].word[3] = 60001;
    withProgram(system, [&](const ShaderProgramEvaluator& evaluator) {
        // Alpha must be zero as well: a missing table gives an empty colour, not opaque black.
        const Float4 g = evaluator.evaluate(gradientEntry, at(0.5f));
        EXPECT_EQ(g.x, 0.0f);
        EXPECT_EQ(g.w, 0.0f);
        const Float4 m = evaluator.evaluate(mixEntry, at(0.5f));
        EXPECT_EQ(m.x, 0.0f);
        // Here the index passed in is itself beyond the program. A colour then reads as zero,
        // while scalar and value return the caller's fallback.
        EXPECT_EQ(evaluator.evaluate(61000, at(0.5f)).x, 0.0f);
        EXPECT_EQ(evaluator.scalar(61000, at(0.5f), 0.25f), 0.25f);
        EXPECT_EQ(evaluator.value(61000, 0.25f), 0.25f);
    });
}


// Dirt looks around through the scene: a kernel evaluates it at points of a bound scene. It
// borrows an entry of the PMC kernels.
constexpr const char* dirtEntry = "do_cumsum_pmc_add_offsets";

// Uploaded as raw bytes by the test and read back by the kernel with the same sizeof, so it has to
// stay a plain struct of values.
struct DirtPoint
{
    Float3 position, normal;
};

// One block evaluates one point: blockIdx.x picks both the input and the output element. The
// argument order is points, values, entry, and the launch must list them the same way.
void evaluateDirt(cudaStandIn::BlockContext& block, void* const* arguments)
{
    const auto points = cudaStandIn::argument<CUdeviceptr>(arguments, 0);
    const auto values = cudaStandIn::argument<CUdeviceptr>(arguments, 1);
    const auto entry = cudaStandIn::argument<std::uint32_t>(arguments, 2);
    // The address is advanced to this block's element and a single element requested, so a failed
    // lookup concerns that element alone. On null the block returns without writing its result.
    const DirtPoint* in = block.deviceArray<DirtPoint>(points + block.blockIdx.x * sizeof(DirtPoint), 1);
    float* out = block.deviceArray<float>(values + block.blockIdx.x * sizeof(float), 1);
    if (in == nullptr || out == nullptr)
        return;
    // Given to the evaluator by pointer for tracing the occlusion rays, so it must be declared
    // first and outlive it.
    const cudaStandIn::DeviceScene scene(cudaStandIn::SceneTextures::of(block));
    const ShaderProgramEvaluator evaluator(block, &scene);
    TexturePoint point;
    point.position = in->position;
    point.normal = in->normal;
    *out = evaluator.evaluate(std::uint16_t(entry), point).x;
}

// Separate from ShaderProgramTest because dirt needs bound geometry and a launched kernel, which
// withProgram does not set up.
class DirtTest : public cudaTest::DriverTest
{
};

// Builds a corner from one mesh, runs the dirt entry at three floor points and compares their
// occlusion.
TEST_F(DirtTest, CornersGatherDirtOpenFloorsStayClean)
{
    using namespace sceneTest;
    // A floor at z = 0 and a wall standing on it at y = 0.5, both 4 × 4.
    const MeshAttributes mesh = grid(4, 4, -2.0f, -2.0f);
    RefPtr<MeshSceneGraphNode> floorMesh = meshNode(mesh);
    RefPtr<TransformSceneGraphNode> floor = transformNode(floorMesh.get(), {translation(0, 0, 0)});
    // Maps (x, y, z) to (x, 0.5 - z, y), which stands the flat grid upright at y = 0.5. The same
    // mesh serves as floor and wall, and the rotation turns its +z normal to -y, towards the
    // tested points.
    RefPtr<TransformSceneGraphNode> wall =
        transformNode(floorMesh.get(), {Matrix{{{1, 0, 0, 0}, {0, 0, -1, 0.5f}, {0, 1, 0, 0}}}});
    RefPtr<GroupSceneGraphNode> root = groupNode({floor.get(), wall.get()});
    const kernelTest::CompiledScene compiled(root.get());
    ASSERT_TRUE(compiled.scene->done);

    NodeScene nodes;
    ShaderSystem system;
    Node* dirt = nodes.make(NT_TEX_DIRT);
    // The radius decides which points can see the wall: those at y = 0.4 and 0.2 are 0.1 and 0.3
    // away, while the one at -1.5 is 2 away and out of reach.
    dirt->pin(P_RADIUS).writeFloat(1.0f, 0);
    dirt->pin(P_DETAILS).writeFloat(16.0f, 0);
    dirt->pin(P_STRENGTH).writeFloat(1.0f, 0);
    // Held in 32 bits because the kernel reads its third argument as a 32-bit integer; it narrows
    // the value to an entry index itself.
    const std::uint32_t entry = system.compileTexture(dirt, noneOperand);
    const ShaderData data = system.snapshot();

    // The sizes 8, 8 and 4 are those of the kernel's arguments, two device addresses and the
    // 32-bit entry. They must change together with evaluateDirt.
    const kernelTest::BorrowedEntry kernel({dirtEntry, {8, 8, 4}, {1, 1, 1}, 0, evaluateDirt});
    ASSERT_TRUE(kernel.registered);
    kernelTest::KernelHarness harness;
    ASSERT_TRUE(harness.isReady());
    ASSERT_TRUE(harness.bindGeometry(compiled.data));
    ASSERT_TRUE(harness.bindData("nodes_tex", data.shaderNodes));
    ASSERT_TRUE(harness.bindData("floatdata_tex", data.floatData));
    ASSERT_TRUE(harness.bindData("rgbdata_tex", data.vec4Data));
    // Beside the wall, far from it, and beside it further along.
    const std::vector<DirtPoint> points = {{{0.0f, 0.4f, 0.0f}, {0, 0, 1}},
                                           {{0.0f, -1.5f, 0.0f}, {0, 0, 1}},
                                           {{1.0f, 0.2f, 0.0f}, {0, 0, 1}}};
    const DeviceMemory in = harness.upload(points);
    const DeviceMemory out = harness.upload(nullptr, points.size() * sizeof(float));
    // The launch takes addresses of argument values, so the device addresses are copied into
    // locals that live through the call.
    std::uint64_t inAddress = in.ptr, outAddress = out.ptr;
    // One block per point, matching the use of blockIdx.x in the kernel. The const_cast only fits
    // the argument list's type; the kernel does not write to the entry.
    ASSERT_TRUE(harness.launch(dirtEntry, std::uint32_t(points.size()), 1, 1, 1, 0, {&inAddress, &outAddress,
                                                                                     const_cast<std::uint32_t*>(&entry)}));
    const std::vector<float> values = harness.download<float>(out, points.size());
    ASSERT_EQ(values.size(), points.size());
    // Half the sky above the corner is wall; nothing is within reach far from it.
    EXPECT_GT(values[0], 0.3f);
    EXPECT_LT(values[0], 0.7f);
    // Exact zero is expected since no ray finds a surface within the radius. It also shows that
    // the floor does not count as occluding itself.
    EXPECT_EQ(values[1], 0.0f);
    EXPECT_GT(values[2], 0.3f);
}

} // namespace shaderProgramTest
