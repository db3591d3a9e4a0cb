/*
 * Compares the catalogue with literal values and with itself: each listed id is looked up, and its
 * record must agree with what the group and blending name lookups return. The list comes from the
 * catalogue too, so a pass missing from it shows up in the expected counts and ids. Tests of
 * failed lookups hold a NodesTestLog and count its lines, so the order of calls matters there: a
 * count includes the lines of the calls before it.
 */
#include "image/RenderPassCatalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "nodes/NodesTestSupport.h"

namespace renderPassCatalogueTest
{

std::vector<RenderPassId> allIds()
{
    size_t count = 0;
    const RenderPassId* ids = getAllRenderPassIds(count);
    return std::vector<RenderPassId>(ids, ids + count);
}

TEST(RenderPassCatalogue, ListsFortyPassesInCatalogueOrder)
{
    const std::vector<RenderPassId> ids = allIds();
    ASSERT_EQ(ids.size(), 40u);
    // Ids 0 to 24 equal their index. From index 25 on the info ids follow no numeric order: 100008
    // comes right after 100000.
    for (int i = 0; i <= 24; ++i)
        EXPECT_EQ(ids[size_t(i)], RenderPassId(i));
    const std::vector<RenderPassId> info(ids.begin() + 25, ids.end());
    const std::vector<int> expected = {100000, 100008, 100001, 100003, 100002, 100005, 100006, 100011,
                                       100004, 100009, 100014, 100012, 100013, 100007, 100010};
    ASSERT_EQ(info.size(), expected.size());
    for (size_t i = 0; i < info.size(); ++i)
        EXPECT_EQ(int(info[i]), expected[i]);
    size_t again = 0;
    EXPECT_EQ(getAllRenderPassIds(again), getAllRenderPassIds(again)); // one static array
}

TEST(RenderPassCatalogue, RecordsCarryTheirNamesGroupsAndPins)
{
    std::map<RenderPassGroupId, int> perGroup;
    std::set<PinId> pins;
    for (RenderPassId id : allIds())
    {
        const Zizuza::ApiRenderPassInfo& info = renderPassInfo(id);
        SCOPED_TRACE(info.name);
        EXPECT_EQ(info.id, id);
        EXPECT_LE(std::strlen(info.shortName), 4u);
        EXPECT_EQ(info.isInfo, id >= RENDER_PASS_INFO_OFFSET);
        EXPECT_STREQ(info.groupName, renderPassGroupName(info.group));
        EXPECT_STREQ(info.blendingModeName, renderPassBlendingModeName(info.blendingMode));
        // The second member is false for a pin seen before, so no two passes may share one.
        // P_UNKNOWN counts as a pin here, so only one pass can have it.
        EXPECT_TRUE(pins.insert(info.pinId).second);
        ++perGroup[info.group];
    }
    // The counts add up to 40. The beauty pass itself is the one in RENDER_PASS_GROUP_NONE, not
    // among the 9 of the beauty group.
    const std::map<RenderPassGroupId, int> expected = {
        {RENDER_PASS_GROUP_NONE, 1}, {RENDER_PASS_GROUP_BEAUTY, 9}, {RENDER_PASS_GROUP_POST_PROC, 1},
        {RENDER_PASS_GROUP_LAYER, 4}, {RENDER_PASS_GROUP_LIGHT, 10}, {RENDER_PASS_GROUP_INFO, 15}};
    EXPECT_EQ(perGroup, expected);

    const Zizuza::ApiRenderPassInfo& shadows = renderPassInfo(RENDER_PASS_LAYER_SHADOWS);
    EXPECT_STREQ(shadows.name, "Shadows");
    EXPECT_STREQ(shadows.shortName, "LSh");
    EXPECT_EQ(shadows.pinId, P_RENDER_PASS_LAYER_SHADOWS);
    EXPECT_STREQ(shadows.blendingModeName, "Alpha");
    EXPECT_STREQ(shadows.groupName, "Render layer passes");
    EXPECT_STREQ(renderPassInfo(RENDER_PASS_LAYER_BLACK_SHADOWS).blendingModeName, "Multiply");
    EXPECT_STREQ(renderPassShortName(RENDER_PASS_LIGHT_PASS_ID), "LPid");
    EXPECT_STREQ(renderPassName(RENDER_PASS_INFO_OFFSET), "Geometric normal");
    EXPECT_STREQ(renderPassInfo(RENDER_PASS_BEAUTY).groupName, "None");

    int normals = 0;
    for (RenderPassId id : allIds())
        normals += std::string(renderPassInfo(id).description) ==
                   "Assigns a colour for the geometry normal at the position hit by the camera ray.";
    EXPECT_EQ(normals, 3);
}

TEST(RenderPassCatalogue, UnknownIdsFallBackToBeautyWithOneLine)
{
    NodesTestLog log;
    // Compares addresses: the fallback is the beauty record itself, not a copy. Only the first of
    // the two calls logs.
    EXPECT_EQ(&renderPassInfo(RENDER_PASS_DIFFUSE_FILTER), &renderPassInfo(RENDER_PASS_BEAUTY));
    ASSERT_EQ(NodesTestLog::count(), 1u);
    EXPECT_TRUE(NodesTestLog::contains("render pass ID 100015 not found"));
    EXPECT_STREQ(renderPassName(RenderPassId(-3)), "Beauty");

    // Preset to another pin to show that a failed lookup writes P_UNKNOWN. The beauty pass gives
    // the same pin, so only the return value tells the two apart.
    PinId pin = P_ALPHA_SHADOWS;
    EXPECT_FALSE(findPinIdForRenderPassId(RENDER_PASS_DIFFUSE_FILTER, pin));
    EXPECT_EQ(pin, P_UNKNOWN);
    pin = P_ALPHA_SHADOWS;
    EXPECT_TRUE(findPinIdForRenderPassId(RENDER_PASS_BEAUTY, pin));
    EXPECT_EQ(pin, P_UNKNOWN);
    EXPECT_TRUE(findPinIdForRenderPassId(RENDER_PASS_SUNLIGHT, pin));
    EXPECT_EQ(pin, P_RENDER_PASS_SUNLIGHT);

    RenderPassId id = RENDER_PASS_SSS;
    EXPECT_TRUE(findRenderPassIdForPinId(P_UNKNOWN, id));
    EXPECT_EQ(id, RENDER_PASS_BEAUTY);
    id = RENDER_PASS_SSS;
    // Unlike the lookup by pass id, a failed lookup by pin leaves its output alone: id keeps
    // RENDER_PASS_SSS.
    for (PinId notAPass : {P_RENDER_PASS_DEPTH, P_RENDER_PASS_DIFFUSE_FILTER, P_RENDER_PASS_INFO_MAX_SAMPLES,
                           P_RENDER_PASSES})
        EXPECT_FALSE(findRenderPassIdForPinId(notAPass, id));
    EXPECT_EQ(id, RENDER_PASS_SSS);
    EXPECT_EQ(NodesTestLog::count(), 2u); // the tests write nothing

    EXPECT_EQ(pinIdToRenderPassId(P_RENDER_PASS_WIREFRAME), RENDER_PASS_WIREFRAME);
    EXPECT_EQ(pinIdToRenderPassId(P_RENDER_PASS_DEPTH), RENDER_PASS_BEAUTY);
    EXPECT_TRUE(NodesTestLog::contains("invalid pin ID 151"));
    EXPECT_EQ(NodesTestLog::count(), 3u);
}

TEST(RenderPassCatalogue, GroupAndBlendingNamesOutsideTheirTablesAreNull)
{
    NodesTestLog log;
    EXPECT_STREQ(renderPassGroupName(RENDER_PASS_GROUP_INFO), "Info passes");
    EXPECT_STREQ(renderPassBlendingModeName(BLENDING_MODE_ADD), "Add");
    EXPECT_EQ(NodesTestLog::count(), 0u);
    // 6 and 4 are the first values past the groups (0 to 5) and the modes (0 to 3). Each gives
    // null and its own line, with no fallback.
    EXPECT_EQ(renderPassGroupName(RenderPassGroupId(6)), nullptr);
    EXPECT_EQ(renderPassBlendingModeName(BlendingModeId(4)), nullptr);
    EXPECT_EQ(NodesTestLog::count(), 2u);
    EXPECT_TRUE(NodesTestLog::contains("Enum id 6 not found"));
    EXPECT_TRUE(NodesTestLog::contains("Enum id 4 not found"));
}

} // namespace renderPassCatalogueTest
