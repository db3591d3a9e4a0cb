#include "render/ColourSystem.h"

#include <gtest/gtest.h>

#include <array>

namespace colourSystemTest
{

std::array<float, 3> toRgb(const ColourSystem& system, float x, float y, float z)
{
    const auto& m = system.matrix;
    return {m[0] * x + m[1] * y + m[2] * z, m[3] * x + m[4] * y + m[5] * z, m[6] * x + m[7] * y + m[8] * z};
}

TEST(ColourSystem, WhitePointMapsToUnitRgb)
{
    struct Case
    {
        int preset;
        float x, y, z;
    };
    const Case cases[] = {
        {6, 1.0f, 1.0f, 1.0f},
        {5, 0.3127f / 0.3291f, 1.0f, (1.0f - 0.3127f - 0.3291f) / 0.3291f},
        {0, 0.3101f / 0.3162f, 1.0f, (1.0f - 0.3101f - 0.3162f) / 0.3162f},
        {4, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        const auto rgb = toRgb(ColourSystem(c.preset), c.x, c.y, c.z);
        for (float channel : rgb)
            EXPECT_NEAR(channel, 1.0f, 1e-5f) << "preset " << c.preset;
    }
}

TEST(ColourSystem, MatricesMatchTheirPublishedRows)
{
    struct Case
    {
        int preset;
        std::array<float, 9> rows;
        size_t checked; // leading entries given to four places
    };
    const Case cases[] = {
        {6, {2.6897f, -1.2759f, -0.4138f, -1.0221f, 1.9783f, 0.0438f, 0.0612f, -0.2245f, 1.1633f}, 9},
        {0, {1.9099f, -0.5324f, -0.2882f}, 3},
    };
    for (const Case& c : cases)
    {
        const ColourSystem system(c.preset);
        for (size_t i = 0; i < c.checked; ++i)
            EXPECT_NEAR(system.matrix[i], c.rows[i], 0.6e-4f) << "preset " << c.preset << " entry " << i;
    }
}

TEST(ColourSystem, ChromaticitiesAndGammaOfThePresetTable)
{
    const ColourSystem rec709(5);
    EXPECT_EQ(rec709.xRed, 0.64f);
    EXPECT_EQ(rec709.yGreen, 0.60f);
    EXPECT_EQ(rec709.xBlue, 0.15f);
    EXPECT_EQ(rec709.yWhite, 0.3291f);
    EXPECT_EQ(rec709.gamma, 0.0f);
    EXPECT_FLOAT_EQ(ColourSystem(6).xWhite, 1.0f / 3.0f);
}

TEST(ColourSystem, IndexOutsideThePresetsLeavesEverythingZero)
{
    for (int preset : {-1, 7})
    {
        const ColourSystem system(preset);
        EXPECT_EQ(system.xRed, 0.0f);
        EXPECT_EQ(system.yWhite, 0.0f);
        for (float entry : system.matrix)
            EXPECT_EQ(entry, 0.0f);
    }
}

} // namespace colourSystemTest
