#include "nodes/TransformListReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <juce_core/juce_core.h>

#include "nodes/NodesTestSupport.h"

namespace transformListReaderTest
{
std::vector<Zizuza::Matrix<float>> readAll(const char* text)
{
    DynArray<Zizuza::Matrix<float>> out;
    readTransformListFromText(text, out);
    return std::vector<Zizuza::Matrix<float>>(out.items.get(), out.items.get() + out.count);
}

std::string numbers(int count, const char* separator)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += std::to_string(i) + separator;
    return text;
}

TEST(TransformListReader, GroupsOfTwelveNumbers)
{
    const std::string twentyFour = numbers(24, ",\n");
    const std::string twentyFive = numbers(25, " ; ");
    const struct
    {
        std::string text;
        size_t matrices;
        float firstRowLast;  // element 3 of the first matrix
        float lastElement;   // element 11 of the last matrix
    } cases[] = {
        {"1 0 0 5, 0 1 0 6, 0 0 1 7", 1, 5, 7},
        {twentyFour, 2, 4, 24},
        {twentyFive, 2, 4, 24},
        {"[1.5e2 1-2 0 0] (0 1 0 0) {0 0 1 1.2.3}", 1, 0, 1.2f},
        {"scale: 1 0 0 0 0 1 0 0 0 0 1", 1, 0, 1},
        {"- 0 0 0 0 0 0 0 0 0 0 9", 1, 0, 9},
        {"1 2 3 4 5 6 7 8 9 10 11", 0, 0, 0},
        {"", 0, 0, 0},
        {"1\xc3\xa9" "2\xe2\x82\xac" "3 4 5 6 7 8 9 10 11 12", 1, 4, 12},
    };
    for (const auto& c : cases)
    {
        const auto matrices = readAll(c.text.c_str());
        ASSERT_EQ(matrices.size(), c.matrices) << c.text;
        if (c.matrices == 0)
            continue;
        EXPECT_EQ(matrices.front().m[0].w, c.firstRowLast) << c.text;
        EXPECT_EQ(matrices.back().m[2].w, c.lastElement) << c.text;
    }
    EXPECT_EQ(readAll("1.5e2 1-2 3 4 5 6 7 8 9 10 11 12")[0].m[0].y, 1.0f) << "a run counts as one number";
    EXPECT_EQ(readAll("1.5e2 1-2 3 4 5 6 7 8 9 10 11 12")[0].m[0].x, 150.0f);
    EXPECT_EQ(readAll("1e999 0 0 0 0 0 0 0 0 0 0 0")[0].m[0].x, HUGE_VALF);
}

TEST(TransformListReader, ExponentsBeyondTheRangeSaturate)
{
    // Exponents past 32 bits used to wrap around; the values saturate as the C library reads them.
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* number;
        float value;
    } cases[] = {
        {"1.0e4294967297", inf},
        {"1.0e-4294967295", 0.0f},
        {"-1.0e4294967297", -inf},
        {"1e99999999999999999999999", inf},
        {"-1e-99999999999999999999999", -0.0f},
        {"1e400", inf},
        {"1e-400", 0.0f},
        {"3e38", 3e38f},
        {"+2.5e+1", 25.0f},
        {"+-2", 0.0f},
        {"-", 0.0f},
        {"e5", 0.0f},
        {".5e", 0.5f},
        {"0.000000000000000000000000000000000000000000000000001e51", 1.0f},
    };
    for (const auto& c : cases)
    {
        const std::string text = std::string(c.number) + " 0 0 0 0 0 0 0 0 0 0 0";
        const auto matrices = readAll(text.c_str());
        ASSERT_EQ(matrices.size(), 1u) << c.number;
        EXPECT_EQ(matrices[0].m[0].x, c.value) << c.number;
        EXPECT_EQ(std::signbit(matrices[0].m[0].x), std::signbit(c.value)) << c.number;
    }
}

TEST(TransformListReader, MemoryStopsAtItsEndOrANulAndFilesAppend)
{
    const char block[] = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24";
    DynArray<Zizuza::Matrix<float>> out;
    readTransformListFromMemory(block, 26, out);
    EXPECT_EQ(out.count, 1u) << "the block ends after twelve numbers";
    const char withNul[] = "1 2 3 4 5 6 7 8 9 10 11 12\0 13 14 15 16 17 18 19 20 21 22 23 24";
    readTransformListFromMemory(withNul, sizeof(withNul), out);
    EXPECT_EQ(out.count, 2u) << "appended to what the array held, stopping at the NUL";

    const juce::TemporaryFile temp(".csv");
    ASSERT_TRUE(temp.getFile().replaceWithText("a,b,c\n1,0,0,2,0,1,0,3,0,0,1,4\n"));
    EXPECT_TRUE(readTransformListFromFile(temp.getFile(), out));
    ASSERT_EQ(out.count, 3u);
    EXPECT_EQ(out[2].m[1].w, 3.0f);
    EXPECT_FALSE(readTransformListFromFile(temp.getFile().getSiblingFile("missing.csv"), out));
    EXPECT_TRUE(isNumberCharacter('e'));
    EXPECT_FALSE(isNumberCharacter(0));
    EXPECT_FALSE(isNumberCharacter(0x2212)) << "the minus sign of Unicode is no number character";
}
} // namespace transformListReaderTest
