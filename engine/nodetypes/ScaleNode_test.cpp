/*
 * Checks the rule for old zero scales on plain vectors, then its version limit on live nodes of
 * both transform types that have a scale pin.
 */
#include "nodetypes/ScaleNode.h"

#include <gtest/gtest.h>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodesTestSupport.h"

TEST(ScaleNode, OldZeroScalesTakeTheFirstComponent)
{
    using Vec3 = Zizuza::Vec3<float>;
    struct Case
    {
        Vec3 stored, upgraded;
    };
    // In the last row y takes -1 from x: only an exact 0 counts as unset, not a negative scale.
    const Case cases[] = {
        {{0, 0, 0}, {1, 1, 1}}, {{2, 0, 0}, {2, 2, 2}}, {{0, 3, 0}, {1, 3, 1}},
        {{4, 5, 6}, {4, 5, 6}}, {{-1, 0, 2}, {-1, -1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(upgradedScale(c.stored), c.upgraded);
}

namespace
{
using ScaleNodeLive = liveGraphTest::LiveGraphTest;
} // namespace

TEST_F(ScaleNodeLive, ItemsFromBeforeTheChangeGetTheirScalePinMended)
{
    for (NodeType type : {NT_TRANSFORM_SCALE, NT_TRANSFORM_3D})
    {
        Node* node = root->createNode(type, 0, "", false, true, {0, 0});
        ASSERT_NE(node, nullptr);
        node->pin(P_SCALE).writeFloat3({0, 3, 0}, 0);
        upgradeScalePin(*node, 1200000);
        EXPECT_EQ(node->pin(P_SCALE).readFloat3(), (Zizuza::Vec3<float>{1, 3, 1}));
        // Written anew because the first upgrade has replaced the zeros.
        node->pin(P_SCALE).writeFloat3({0, 3, 0}, 0);
        // The limit itself already counts as new, so the zeros must survive.
        upgradeScalePin(*node, int32_t(scaleZeroMeansUnsetBefore));
        EXPECT_EQ(node->pin(P_SCALE).readFloat3(), (Zizuza::Vec3<float>{0, 3, 0}));
    }
}
