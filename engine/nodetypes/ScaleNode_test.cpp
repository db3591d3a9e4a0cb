#include "nodetypes/ScaleNode.h"

#include <gtest/gtest.h>

#include "nodes/NodesTestSupport.h"

TEST(ScaleNode, OldZeroScalesTakeTheFirstComponent)
{
    using Vec3 = Zizuza::Vec3<float>;
    struct Case
    {
        Vec3 stored, upgraded;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 1, 1}}, {{2, 0, 0}, {2, 2, 2}}, {{0, 3, 0}, {1, 3, 1}},
        {{4, 5, 6}, {4, 5, 6}}, {{-1, 0, 2}, {-1, -1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(upgradedScale(c.stored), c.upgraded);
}
