/*
 * Helpers that let tests compare records as raw bytes. An expected image starts as zeros and is
 * filled at explicit offsets, so bytes a test leaves unwritten are expected to be zero. Emitted
 * Float4s are copied into the same kind of byte vector, to be compared directly or through
 * recordMismatch, which tolerates rounding in float words. flatTriangle supplies an input triangle
 * with its optional data marked absent.
 */
#pragma once
// Expected primitive records written word by word, and a way to read back what a primitive
// emitted, for the primitive tests.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "geometry/primitives/GeoPrimitive.h"
#include "geometry/primitives/TriangleSource.h"

namespace primitiveTest
{
// A record image built by hand: little-endian words at byte offsets, halves as raw bits.
struct ExpectedRecord
{
    explicit ExpectedRecord(int float4Count) : bytes(size_t(float4Count) * 16, 0) {}

    void u32(int offset, uint32_t value)
    {
        // Shifting fixes the byte order whatever the host's: 0x80000003 becomes 03 00 00 80. The
        // offset is not checked, so all four bytes must lie within the image.
        for (int i = 0; i < 4; ++i)
            bytes[size_t(offset + i)] = uint8_t(value >> (8 * i));
    }
    void f32(int offset, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        u32(offset, bits);
    }
    void floats(int offset, std::initializer_list<float> values)
    {
        for (float value : values)
            f32(offset, value), offset += 4;
    }
    // Writes six bytes; the two that complete the second word keep their value.
    void halves(int offset, uint16_t x, uint16_t y, uint16_t z)
    {
        for (uint16_t value : {x, y, z})
        {
            bytes[size_t(offset)] = uint8_t(value);
            bytes[size_t(offset + 1)] = uint8_t(value >> 8);
            offset += 2;
        }
    }

    std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> bytesOf(const RefVector<Float4>& primitives, size_t firstFloat4 = 0)
{
    // firstFloat4 must not exceed the size, or the unsigned subtraction wraps. When they are equal
    // the result is empty, and the test below avoids indexing past the end.
    std::vector<uint8_t> bytes((primitives.size() - firstFloat4) * 16);
    if (!bytes.empty())
        std::memcpy(bytes.data(), &primitives[firstFloat4], bytes.size());
    return bytes;
}

// Float words compared within 4 ulps, every other byte exactly; intWords lists the byte offsets
// of integer and half words.
inline std::string recordMismatch(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                                  const std::vector<int>& exactWords)
{
    if (actual.size() != expected.size())
        return "size " + std::to_string(actual.size()) + " instead of " + std::to_string(expected.size());
    for (size_t offset = 0; offset < actual.size(); offset += 4)
    {
        bool exact = false;
        for (int word : exactWords)
            exact = exact || size_t(word) == offset;
        float a, e;
        std::memcpy(&a, &actual[offset], 4);
        std::memcpy(&e, &expected[offset], 4);
        // The tolerance scales with the expected value, so an expected 0 accepts only a zero of
        // either sign. A NaN fails as a float word even against itself; it matches only at an
        // offset listed in exactWords.
        const bool same = exact ? std::memcmp(&actual[offset], &expected[offset], 4) == 0
                                : (a == e || std::fabs(a - e) <= 4 * std::numeric_limits<float>::epsilon() * std::fabs(e));
        if (!same)
            return "byte " + std::to_string(offset) + ": " + std::to_string(a) + " instead of " + std::to_string(e);
    }
    return "";
}

inline SourceTriangle flatTriangle(Float3 p0, Float3 p1, Float3 p2)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SourceTriangle t;
    t.positions[0] = p0;
    t.positions[1] = p1;
    t.positions[2] = p2;
    for (int i = 0; i < 3; ++i)
    {
        // NaN end positions make the triangle static; a test that wants motion overwrites them.
        // The normals are +z whatever the corners are.
        t.endPositions[i] = {nan, nan, nan};
        t.normals[i] = {0, 0, 1};
        t.extraVectorsA[i] = {0, 0, 0};
        t.extraVectorsB[i] = {0, 0, 0};
        t.uv2[i] = {nan, nan};
        t.uv3[i] = {nan, nan};
    }
    t.uv[0] = {0, 0};
    t.uv[1] = {1, 0};
    t.uv[2] = {0, 1};
    return t;
}

constexpr uint16_t halfOne = 0x3c00;
constexpr uint16_t halfMinusOne = 0xbc00;
constexpr uint16_t halfTwo = 0x4000;
} // namespace primitiveTest
