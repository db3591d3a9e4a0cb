#include "render/EnvironmentState.h"

#include <gtest/gtest.h>

#include "nodes/NodeTypes.h"
#include "render/EnvironmentSettingsData.h"

namespace environmentStateTest
{

RefPtr<EnvironmentSettingsData> record(int32_t type, uint8_t black, int16_t shader, int32_t width, int32_t height)
{
    RefPtr<EnvironmentSettingsData> r(new EnvironmentSettingsData);
    r->nodeType = type;
    r->black = black;
    r->shaderIndex = shader;
    r->samplingSize[0] = width;
    r->samplingSize[1] = height;
    r->samplingChangeLevel = 0x100000007ull;
    r->power = 2.0f;
    r->turbidity = 3.0f;
    r->sunDirection = {0, 1, 0};
    return r;
}

TEST(EnvironmentState, KernelEnvironmentByType)
{
    struct Case
    {
        int32_t type;
        uint8_t black;
        uint16_t shader;
        uint8_t daylight;
        uint32_t width, height;
    };
    const Case cases[] = {
        {NT_ENV_DAYLIGHT, 0, 5, 1, 0, 0},
        {NT_ENV_TEXTURE, 0, 5, 0, 64, 32},
        {NT_ENV_TEXTURE, 1, 0xFFFF, 0, 64, 32},
        {NT_ENV_DAYLIGHT, 1, 0xFFFF, 1, 0, 0},
        {0, 0, 0xFFFF, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        EnvironmentState state;
        state.update(*record(c.type, c.black, 5, c.type == NT_ENV_TEXTURE ? 64 : 0, c.type == NT_ENV_TEXTURE ? 32 : 0));
        const EnvironmentBlock block = state.kernelEnvironment();
        EXPECT_EQ(block.shaderIndex, c.shader) << c.type << " " << int(c.black);
        EXPECT_EQ(block.daylight, c.daylight);
        EXPECT_EQ(block.unused, 0);
        EXPECT_EQ(block.tableWidth, c.width);
        EXPECT_EQ(block.tableHeight, c.height);
    }
}

TEST(EnvironmentState, DaylightFeedsTheSkyWithTheModelsPowerScale)
{
    for (int32_t model : {0, 1})
    {
        EnvironmentState state;
        auto daylight = record(NT_ENV_DAYLIGHT, 0, 3, 0, 0);
        daylight->model = model;
        state.update(*daylight);
        const SunSkyBlock& sky = state.sunSkyModel().kernelData();
        EXPECT_FLOAT_EQ(sky.power, model ? 1.2f : 1.6f);
        EXPECT_EQ(sky.model, model);
        EXPECT_EQ(sky.turbidity, 3.0f);
        EXPECT_EQ(state.samplingChangeLevel(), 7);
    }
}

TEST(EnvironmentState, SameRecordTwiceDoesNotRecomputeTheSky)
{
    EnvironmentState state;
    const auto daylight = record(NT_ENV_DAYLIGHT, 0, 3, 0, 0);
    state.update(*daylight);
    state.sunSkyModel().kernelData();
    state.update(*daylight);
    EXPECT_FALSE(state.sunSkyModel().isDirty());
}

TEST(EnvironmentState, TextureLeavesTheSkyAloneAndUnknownKeepsTheSamplingLevel)
{
    EnvironmentState state;
    state.update(*record(NT_ENV_TEXTURE, 0, 2, 8, 4));
    EXPECT_TRUE(state.sunSkyModel().isDirty());
    EXPECT_FALSE(state.isBlack());
    EXPECT_EQ(state.samplingChangeLevel(), 7);
    state.update(*record(99, 0, 2, 8, 4));
    EXPECT_TRUE(state.isBlack());
    EXPECT_EQ(state.samplingChangeLevel(), 7);
}

} // namespace environmentStateTest
