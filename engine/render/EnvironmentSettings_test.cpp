#include "render/EnvironmentSettings.h"

#include <gtest/gtest.h>

#include "nodes/NodeTypes.h"
#include "render/SettingsTestSupport.h"

namespace settingsTest
{

class EnvironmentSettingsTest : public SettingsTest
{
protected:
    EnvironmentSettings environment;
    uint64_t level = 0;

    const EnvironmentSettingsData& read(Node* node)
    {
        environment.setItem(node);
        environment.update(++level);
        current = published(environment).record;
        return *current;
    }

    RefPtr<EnvironmentSettingsData> current;
};

TEST_F(EnvironmentSettingsTest, WithoutNodeTheEnvironmentIsBlack)
{
    const EnvironmentSettingsData& r = read(nullptr);
    EXPECT_EQ(r.black, 1);
    EXPECT_EQ(r.sunSize, 1.0f);
    EXPECT_EQ(r.nodeType, 0);
    EXPECT_EQ(r.power, 0.0f);
    EXPECT_EQ(r.samplingSize[0], 0);
    EXPECT_EQ(environment.samplingTable().environmentNode(), nullptr);
}

TEST_F(EnvironmentSettingsTest, NorthOffsetTurnsTheSunAboutTheVertical)
{
    struct Case
    {
        float offset;
        Zizuza::Vec3<float> expected;
    };
    const Zizuza::Vec3<float> sun{0.2f, 0.5f, 0.7f};
    const Case cases[] = {{0.0f, sun}, {0.5f, {-0.7f, 0.5f, 0.2f}}, {1.0f, {-0.2f, 0.5f, -0.7f}}};
    for (const Case& c : cases)
    {
        const auto turned = turnedByNorthOffset(sun, c.offset);
        EXPECT_NEAR(turned.x, c.expected.x, 1e-6f) << c.offset;
        EXPECT_EQ(turned.y, c.expected.y);
        EXPECT_NEAR(turned.z, c.expected.z, 1e-6f) << c.offset;
    }
    Node* daylight = create(NT_ENV_DAYLIGHT);
    daylight->pin(P_SUN_DIR).writeFloat3(sun, editMode);
    daylight->pin(P_NORTHOFFSET).writeFloat(0.5f, editMode);
    const auto direction = read(daylight).sunDirection;
    const auto stored = daylight->pin(P_SUN_DIR).readFloat3();
    EXPECT_NEAR(direction.x, -stored.z, 1e-6f);
    EXPECT_NEAR(direction.z, stored.x, 1e-6f);
}

TEST_F(EnvironmentSettingsTest, BlackEnvironments)
{
    Node* daylight = create(NT_ENV_DAYLIGHT);
    EXPECT_EQ(read(daylight).black, 0);
    // The power pins read at least 0.001, so a power of 0 or below reaches the record only from
    // other sources; the rule itself:
    for (float power : {0.0f, -1.0f})
        EXPECT_TRUE(givesNoLight(power, 1.0f)) << power;
    EXPECT_FALSE(givesNoLight(0.001f, 1.0f));
    EXPECT_TRUE(givesNoLight(1.0f, 0.0f));

    Node* texture = create(NT_ENV_TEXTURE);
    texture->pin(P_POWER).writeFloat(2.0f, editMode);
    texture->pin(P_TEXTURE).writeFloat(0.0f, editMode);
    EXPECT_EQ(read(texture).black, 1);
    texture->pin(P_TEXTURE).writeFloat(0.5f, editMode);
    EXPECT_EQ(read(texture).black, 0);
}

TEST_F(EnvironmentSettingsTest, TextureAfterDaylightKeepsTheSun)
{
    Node* daylight = create(NT_ENV_DAYLIGHT);
    daylight->pin(P_TURBIDITY).writeFloat(4.5f, editMode);
    const float turbidity = read(daylight).turbidity;
    Node* texture = create(NT_ENV_TEXTURE);
    const EnvironmentSettingsData& r = read(texture);
    EXPECT_EQ(r.nodeType, NT_ENV_TEXTURE);
    EXPECT_EQ(r.turbidity, turbidity);
}

TEST_F(EnvironmentSettingsTest, ShaderIndexFollowsTheCompiledProgram)
{
    Node* daylight = create(NT_ENV_DAYLIGHT);
    EXPECT_EQ(read(daylight).shaderIndex, -2);
    environment.setShaderIndex(3, 20);
    const auto set = published(environment);
    EXPECT_EQ(set.record->shaderIndex, 3);
    EXPECT_EQ(set.stamp, 20u);
    environment.setShaderIndex(3, 21);
    EXPECT_EQ(published(environment).stamp, 20u);
    daylight->pin(P_POWER).writeFloat(2.0f, editMode);
    environment.update(++level);
    EXPECT_EQ(published(environment).record->shaderIndex, -2);
}

TEST_F(EnvironmentSettingsTest, WrongNodeTypeIsBlack)
{
    NodesTestLog log;
    read(create(NT_ENV_DAYLIGHT));
    const EnvironmentSettingsData& r = read(create(NT_RENDER_LAYER));
    EXPECT_TRUE(NodesTestLog::contains("Invalid environment node type: 90"));
    EXPECT_EQ(r.black, 1);
    EXPECT_EQ(r.nodeType, 0);
}

TEST_F(EnvironmentSettingsTest, ImportanceSampledImageGivesTheTableSize)
{
    Node* texture = create(NT_ENV_TEXTURE);
    Node* image = create(NT_TEX_IMAGE);
    image->attributes().valueById(A_SIZE).setInt2({1024, 512});
    texture->pin(P_TEXTURE).connectTo(image, editMode);
    texture->pin(P_POWER).writeFloat(1.0f, editMode);
    texture->pin(P_IMPORTANCE_SAMPLING).writeBool(true, editMode);
    const EnvironmentSettingsData& r = read(texture);
    EXPECT_EQ(r.samplingSize[0], 1024);
    EXPECT_EQ(r.samplingSize[1], 512);
    EXPECT_EQ(r.samplingChangeLevel, level);

    // The table's inputs are watched by the settings too: a gamma change re-reads and restamps.
    const uint64_t firstStamp = r.samplingChangeLevel;
    image->pin(P_GAMMA).writeFloat(1.5f, editMode);
    EXPECT_TRUE(environment.isChanged());
    environment.update(++level);
    EXPECT_GT(published(environment).record->samplingChangeLevel, firstStamp);

    texture->pin(P_IMPORTANCE_SAMPLING).writeBool(false, editMode);
    environment.update(++level);
    EXPECT_EQ(published(environment).record->samplingSize[0], 0);
}

} // namespace settingsTest
