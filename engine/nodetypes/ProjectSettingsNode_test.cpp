/*
 * Checks on a live graph that evaluation replaces invalid project setting codes, and that a cloud
 * version node reports a change only once its guid, parent and root ids are set. Both tests write
 * attributes directly and then look at the outcome.
 */
#include "nodetypes/ProjectSettingsNode.h"

#include <gtest/gtest.h>

#include "nodes/LiveGraphTestSupport.h"

using ProjectSettingsLive = liveGraphTest::LiveGraphTest;

TEST_F(ProjectSettingsLive, EvaluationKeepsSubsamplingAndClayModeToTheirCodes)
{
    struct Case
    {
        int subsampling, clayMode, expectedSubsampling, expectedClayMode;
    };
    // The first row has 3, which sits between two valid subsampling codes, and 5, which is above
    // the clay modes. The second row holds the highest valid codes and must come back unchanged;
    // the last row includes a negative code.
    const Case cases[] = {{3, 5, 1, 0}, {4, 2, 4, 2}, {2, 1, 2, 1}, {0, -1, 1, 0}};
    Node* settings = root->createNode(NT_PROJECT_SETTINGS, 0, "", false, true, {0, 0});
    ASSERT_NE(settings, nullptr);
    for (const Case& c : cases)
    {
        // One node serves all rows, so each row sets both attributes and nothing carries over from
        // the row before.
        AttributeContainer& values = settings->attributes();
        values.valueById(A_SUBSAMPLING).setInt(c.subsampling);
        values.valueById(A_CLAY_MODE).setInt(c.clayMode);
        values.noteWrite(values.valueById(A_SUBSAMPLING));
        values.noteWrite(values.valueById(A_CLAY_MODE));
        settings->evaluate(false);
        EXPECT_EQ(values.valueById(A_SUBSAMPLING).getInt(), c.expectedSubsampling) << c.subsampling;
        EXPECT_EQ(values.valueById(A_CLAY_MODE).getInt(), c.expectedClayMode) << c.clayMode;
    }
}

TEST_F(ProjectSettingsLive, CloudVersionCountsAsChangedOnlyWithAllThreeIds)
{
    Node* version = root->createNode(NT_NIM_VERSION, 0, "", false, true, {0, 0});
    ASSERT_NE(version, nullptr);
    EXPECT_FALSE(version->onEvaluate());
    version->attributes().valueById(A_NIM_GUID).setString("scene");
    // One id out of three is not enough.
    EXPECT_FALSE(version->onEvaluate());
    version->attributes().valueById(A_NIM_PARENT_GUID).setString("parent");
    version->attributes().valueById(A_NIM_ROOT_GUID).setString("root");
    EXPECT_TRUE(version->onEvaluate());
}
