/*
 * Checks the daylight environment's two overrides through the graph, without calling them
 * directly. One test marks a scene with an older version and lets conversion rescale the power;
 * the other replaces a texture environment and looks at which pins came across.
 */
#include "nodetypes/DayLightEnvironmentNode.h"

#include <gtest/gtest.h>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"

namespace dayLightEnvironmentNodeTest
{

using DayLightEnvironmentLive = liveGraphTest::LiveGraphTest;

// The sky of items up to 2.16 was darker by a factor of its model; the power makes up for it.
TEST_F(DayLightEnvironmentLive, OlderSkiesAreBrightenedByTheirModel)
{
    struct Case
    {
        int32_t version, model;
        float power;
    };
    // The power starts at its default of 1, so 1 / 0.6 gives 1.6667 for model 1 and 1 / 0.8 gives
    // 1.25 for model 0. Versions 2159999 and 2160000 lie on either side of the limit.
    const Case cases[] = {
        {2159999, 1, 1.6666666f},
        {2159999, 0, 1.25f},
        {2160000, 1, 1.0f},
        {2100000, 1, 1.6666666f},
    };
    for (const Case& c : cases)
    {
        RootNodeGraph scene;
        scene.init(unsigned(c.version), false);
        Node* daylight = scene.createNode(NT_ENV_DAYLIGHT, 0, "", false, true, {0, 0});
        ASSERT_NE(daylight, nullptr);
        // Has to be written before the conversion, which picks the divisor by the model.
        daylight->pin(P_MODEL).writeInt(c.model, 0);
        scene.convertAndEvaluate(false);
        EXPECT_FLOAT_EQ(daylight->pin(P_POWER).readFloat(), c.power) << c.version << " " << c.model;
    }
    EXPECT_FLOAT_EQ(upgradedDaylightPower(900.0f, 1), 1500.0f);
}

TEST_F(DayLightEnvironmentLive, ReplacingATextureEnvironmentKeepsItsSettingsButNotItsTexture)
{
    Node* texture = root->createNode(NT_ENV_TEXTURE, 0, "", false, true, {0, 0});
    ASSERT_NE(texture, nullptr);
    // Makes sure there is a texture to lose; otherwise the null checks below would prove nothing.
    ASSERT_NE(texture->pin(P_TEXTURE).ownedItem(), nullptr);
    texture->pin(P_POWER).writeFloat(2.5f, 0);
    // The daylight pin defaults to true, so false can only have come from the replaced node.
    texture->pin(P_IMPORTANCE_SAMPLING).writeBool(false, 0);

    Node* daylight = texture->replaceWithNode(NT_ENV_DAYLIGHT, false, false, true);
    ASSERT_NE(daylight, nullptr);
    EXPECT_EQ(daylight->type(), NT_ENV_DAYLIGHT);
    EXPECT_FLOAT_EQ(daylight->pin(P_POWER).readFloat(), 2.5f);
    EXPECT_FALSE(daylight->pin(P_IMPORTANCE_SAMPLING).readBool());
    EXPECT_EQ(daylight->pin(P_TEXTURE).ownedItem(), nullptr);
    EXPECT_EQ(daylight->pin(P_TEXTURE).inputNode(), nullptr);
    EXPECT_NE(daylight->pin(P_SUN_DIR).inputNode(), nullptr);
}

} // namespace dayLightEnvironmentNodeTest
