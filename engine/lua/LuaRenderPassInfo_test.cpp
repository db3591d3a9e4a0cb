/*
 * Checks the entries of known passes against the catalogue functions and the fixed beauty names,
 * then the fallback for an id that is not in the catalogue.
 */
#include "lua/LuaRenderPassInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "lua/LuaTestSupport.h"

namespace luaRenderPassInfoTest
{
TEST(LuaRenderPassInfo, NamesInfoFlagAndSwitchingPin)
{
    const struct
    {
        int32_t id;
        const char* name;
        const char* shortName;
        bool isInfo;
        bool hasPin;
    } cases[] = {
        {RENDER_PASS_BEAUTY, "Beauty", "Main", false, false},
        {RENDER_PASS_Z_DEPTH, "Z-depth", "Z", true, true},
        {RENDER_PASS_DIFFUSE_DIRECT, renderPassName(RENDER_PASS_DIFFUSE_DIRECT),
         renderPassShortName(RENDER_PASS_DIFFUSE_DIRECT), false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const LuaRenderPassInfo info{RenderPassId(c.id)};
        EXPECT_EQ(info.get("renderPassId").value().getInt(), c.id);
        EXPECT_STREQ(info.get("name").value().getString(), c.name);
        EXPECT_STREQ(info.get("shortName").value().getString(), c.shortName);
        EXPECT_EQ(info.get("isInfo").value().getBool(), c.isInfo);
        // Stays P_UNKNOWN for a pass without a pin, which is then the value pinId must have.
        PinId pin = P_UNKNOWN;
        if (c.hasPin)
        {
            // An assertion, because after a failed lookup the comparison of pins below would mean
            // nothing.
            ASSERT_TRUE(findPinIdForRenderPassId(RenderPassId(c.id), pin));
        }
        EXPECT_EQ(info.get("pinId").value().getInt(), int32_t(pin));
        EXPECT_FALSE(info.get("name").isWritable());
    }
}

TEST(LuaRenderPassInfo, AnUnknownIdGetsTheFirstEntrysNamesAndNoPin)
{
    luaTest::LogCollector log;
    const LuaRenderPassInfo info{RenderPassId(123456)};
    // The name and the short name are looked up separately and each logs the id; the pin lookup
    // adds no such line.
    EXPECT_EQ(log.count("render pass ID 123456 not found"), 2) << "once for each name";
    EXPECT_STREQ(info.get("name").value().getString(), renderPassName(RENDER_PASS_BEAUTY));
    EXPECT_EQ(info.get("pinId").value().getInt(), 0);
    // The flag comes from the number alone: 123456 is above 99999, so even an unknown id counts as
    // an info pass.
    EXPECT_TRUE(info.get("isInfo").value().getBool());
}
} // namespace luaRenderPassInfoTest
