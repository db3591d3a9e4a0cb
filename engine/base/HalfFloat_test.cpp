/*
 * Checks the float and half conversions against two references, _Float16 and Imath's own half.
 * Every one of the 65536 half patterns is widened and narrowed back, while the 2^32 float patterns
 * are sampled at a fixed stride. Small helpers move the raw bits in and out through memcpy, so
 * results are compared as bit patterns and not as values. The packed vector is checked lane by
 * lane on chosen values first, then as a whole word against Imath, singly and in bulk.
 */
#include "base/HalfFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// The compiler's own binary16 type is an independent reference for IEEE conversions.
namespace {

float referenceHalfToFloat(uint16_t bits)
{
    _Float16 h;
    std::memcpy(&h, &bits, 2);
    return float(h);
}

uint16_t referenceFloatToHalf(float value)
{
    const _Float16 h = _Float16(value);
    uint16_t bits;
    std::memcpy(&bits, &h, 2);
    return bits;
}

// Bits tell -0 from +0, which compare equal as floats.
uint32_t halfTestFloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Exponent bits all set with a nonzero fraction, whatever the sign: 0x7e00 and 0xfe00 are NaN,
// 0x7c00 is infinity and is not.
bool isHalfNaN(uint16_t bits) { return (bits & 0x7c00) == 0x7c00 && (bits & 0x03ff) != 0; }

} // namespace

TEST(HalfFloat, AllHalfValuesWidenExactly)
{
    std::vector<half> halves(65536);
    // The counter is wider than the pattern: a uint16_t would wrap to 0 after 65535 and the loop
    // would never end.
    for (uint32_t bits = 0; bits < 65536; ++bits)
        halves[bits].setBits(uint16_t(bits));
    std::vector<float> floats(halves.size());
    halfToFloat(floats.data(), halves.data(), halves.size());
    for (uint32_t bits = 0; bits < 65536; ++bits)
    {
        SCOPED_TRACE(bits);
        const float reference = referenceHalfToFloat(uint16_t(bits));
        if (isHalfNaN(uint16_t(bits)))
        {
            // Only NaN-ness and sign are compared here, since a conversion may turn a signalling
            // NaN into a quiet one and so change its payload.
            EXPECT_TRUE(std::isnan(floats[bits]));
            EXPECT_EQ(std::signbit(floats[bits]), (bits & 0x8000) != 0);
            continue;
        }
        EXPECT_EQ(halfTestFloatBits(floats[bits]), halfTestFloatBits(reference));
        EXPECT_EQ(halfTestFloatBits(floats[bits]), halfTestFloatBits(float(halves[bits])));
    }
}

TEST(HalfFloat, AllHalfValuesNarrowBackToThemselves)
{
    std::vector<float> floats(65536);
    for (uint32_t bits = 0; bits < 65536; ++bits)
        floats[bits] = referenceHalfToFloat(uint16_t(bits));
    std::vector<half> halves(floats.size());
    floatToHalf(halves.data(), floats.data(), floats.size());
    for (uint32_t bits = 0; bits < 65536; ++bits)
    {
        // A float holds every half value exactly, so each pattern other than a NaN must come back
        // unchanged; a NaN need only stay one.
        if (isHalfNaN(uint16_t(bits)))
            EXPECT_TRUE(isHalfNaN(halves[bits].bits())) << bits;
        else
            EXPECT_EQ(halves[bits].bits(), bits);
    }
}

TEST(HalfFloat, NarrowingRoundsToNearestEvenAndOverflowsToInfinity)
{
    // Halves near 1 lie 2^-10 apart, so 1 + 2^-11 falls midway between 0x3c00 and 0x3c01 and goes
    // to the even 0x3c00. Near zero the step is 2^-24: 0x1.8p-25 is three quarters of it and
    // rounds up to 0x0001.
    const std::pair<float, uint16_t> cases[] = {
        {1.0f, 0x3c00},
        {1.0f + 0x1p-11f, 0x3c00},       // tie, to even
        {1.0f + 3 * 0x1p-11f, 0x3c02},   // tie, to even upwards
        {65504.0f, 0x7bff},              // largest finite
        {65519.99f, 0x7bff},
        {65520.0f, 0x7c00},              // rounds up to infinity
        {-1e10f, 0xfc00},
        {0x1p-24f, 0x0001},              // smallest subnormal
        {0x1p-25f, 0x0000},              // tie, to even zero
        {0x1.8p-25f, 0x0001},
        {-0.0f, 0x8000},
        {INFINITY, 0x7c00},
    };
    for (const auto& [value, bits] : cases)
    {
        half out;
        floatToHalf(&out, &value, 1);
        EXPECT_EQ(out.bits(), bits) << value;
    }
    // NaN stays out of the table because no single bit pattern is demanded for it.
    const float nan = std::nanf("");
    half out;
    floatToHalf(&out, &nan, 1);
    EXPECT_TRUE(out.isNan());
}

TEST(HalfFloat, NarrowingAgreesWithTheReferenceAcrossAllFloatRanges)
{
    // Counts that are not a multiple of the step length exercise the tail loop too.
    std::vector<float> floats;
    // The 64-bit counter can pass 2^32 and end the loop. The odd stride varies the low bits too,
    // and yields 1049345 samples.
    for (uint64_t bits = 0; bits < (uint64_t(1) << 32); bits += 4093)
    {
        float value;
        const uint32_t b = uint32_t(bits);
        std::memcpy(&value, &b, 4);
        floats.push_back(value);
    }
    // Keeps the tail covered should the stride change: 1049345 is 16 * 65584 + 1, so one value is
    // left over.
    ASSERT_NE(floats.size() % 16, 0u);
    std::vector<half> halves(floats.size());
    floatToHalf(halves.data(), floats.data(), floats.size());
    for (size_t i = 0; i < floats.size(); ++i)
    {
        const uint16_t reference = referenceFloatToHalf(floats[i]);
        if (std::isnan(floats[i]))
            EXPECT_TRUE(halves[i].isNan());
        else
            ASSERT_EQ(halves[i].bits(), reference) << floats[i];
    }
}

TEST(HalfFloat, NormalsNarrowComponentWise)
{
    const auto normal = toHalf3(Zizuza::Vec3<float>::make(0.5f, -1.0f, 70000.0f));
    // Three halves with no padding between or after them.
    static_assert(sizeof(normal) == 6);
    EXPECT_EQ(normal.x.bits(), 0x3800);
    EXPECT_EQ(normal.y.bits(), 0xbc00);
    EXPECT_TRUE(normal.z.isInfinity());
}

TEST(HalfFloat, PackedHalfVectorHoldsXYZInTheLow48Bits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float x, y, z;
        uint16_t expectX, expectY, expectZ;
    };
    // 65520 lies halfway between the largest half, 65504, and 65536: ties to even rounds it up to
    // infinity. 65519 stays finite. -0 keeps its sign.
    const Case cases[] = {
        {1.0f, -2.0f, 0.5f, 0x3c00, 0xc000, 0x3800},
        {65520.0f, 65519.0f, -65520.0f, 0x7c00, 0x7bff, 0xfc00},
        {-0.0f, 0.0f, 1e-8f, 0x8000, 0x0000, 0x0000},
    };
    for (const Case& c : cases)
    {
        const uint64_t packed = toHalf3(c.x, c.y, c.z);
        // Each lane is widened to 64 bits before its shift, as a shift by 32 would not fit an int.
        // The 1e-8 of the last case is under half of the smallest subnormal, about 6e-8, so its
        // lane is zero.
        EXPECT_EQ(packed, uint64_t(c.expectX) | uint64_t(c.expectY) << 16 | uint64_t(c.expectZ) << 32) << c.x;
    }
    const uint64_t withNaN = toHalf3(nan, 1.0f, -nan);
    EXPECT_TRUE(isHalfNaN(uint16_t(withNaN)));
    EXPECT_EQ(uint16_t(withNaN >> 16), 0x3c00);
    EXPECT_TRUE(isHalfNaN(uint16_t(withNaN >> 32)));
    EXPECT_EQ(withNaN >> 48, 0u);
}

// The triangle records are compared byte for byte between builds: the packed vector gives
// Imath's bits in every lane, NaN payloads (quiet and signalling, either sign) included, one
// vector at a time or many in one call (NaN vectors among the others).
TEST(HalfFloat, PackedHalfVectorGivesImathsBitsInEveryLane)
{
    // Patterns the stride could miss. 0x7f801fff has its payload only in the 13 bits that
    // narrowing drops, yet must not become infinity; 0x38800000 is 2^-14, the smallest normal
    // half; 0x33000001 lies just above the tie at 2^-25.
    std::vector<uint32_t> patterns = {0x7f800001u, 0xff800001u, 0x7fc00000u, 0xffc00001u, 0x7f802000u,
                                      0x7fbfffffu, 0x7f801fffu, 0x00000001u, 0x38800000u, 0x33000001u};
    for (uint64_t bits = 0; bits < (uint64_t(1) << 32); bits += 65521)
        patterns.push_back(uint32_t(bits));
    const auto floatOf = [](uint32_t bits) {
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    };
    std::vector<Zizuza::Vec3<float>> vectors;
    std::vector<uint64_t> expected;
    for (size_t i = 0; i < patterns.size(); ++i)
    {
        const float x = floatOf(patterns[i]);
        // Offsets of 1 and 7, wrapped at the end, bring every pattern into each of the three lanes
        // and mix NaNs with ordinary numbers in one vector.
        const float y = floatOf(patterns[(i + 1) % patterns.size()]);
        const float z = floatOf(patterns[(i + 7) % patterns.size()]);
        expected.push_back(uint64_t(half(x).bits()) | uint64_t(half(y).bits()) << 16 | uint64_t(half(z).bits()) << 32);
        vectors.push_back(Zizuza::Vec3<float>::make(x, y, z));
        ASSERT_EQ(toHalf3(x, y, z), expected.back()) << std::hex << patterns[i];
    }
    // Prefilled with ones, so a slot left unwritten, or top 16 bits left uncleared, cannot match
    // the expected word.
    std::vector<uint64_t> together(vectors.size(), ~uint64_t(0));
    toHalf3s(vectors.data(), vectors.size(), together.data());
    for (size_t i = 0; i < vectors.size(); ++i)
        ASSERT_EQ(together[i], expected[i]) << std::hex << patterns[i];
}
