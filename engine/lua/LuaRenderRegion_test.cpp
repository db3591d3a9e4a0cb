/*
 * Checks that corners can be read from arrays of any length a script may set, and that constructor
 * values come back unchanged.
 */
#include "lua/LuaRenderRegion.h"

#include <gtest/gtest.h>

#include <vector>

namespace luaRenderRegionTest
{
TEST(LuaRenderRegion, CornersReadTheFirstTwoElementsAndMissingOnesAreZero)
{
    const int32_t origin[2] = {0, 0};
    const struct
    {
        std::vector<int32_t> elements;
        int32_t x, y;
    } cases[] = {{{4, 5, 6}, 4, 5}, {{7}, 7, 0}, {{}, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.elements.size());
        // A new region for each case, so no elements remain from the case before.
        LuaRenderRegion region(false, origin, origin);
        region.get("regionMin").setArrayValue(LuaValueArray(c.elements.data(), c.elements.size()));
        EXPECT_EQ(region.regionMin().x, c.x);
        EXPECT_EQ(region.regionMin().y, c.y);
    }
    // Four different numbers, so that mixed-up corners or axes would show.
    const int32_t low[2] = {1, 2}, high[2] = {30, 40};
    const LuaRenderRegion region(true, low, high);
    EXPECT_TRUE(region.active());
    EXPECT_EQ(region.regionMax().x, 30);
    EXPECT_EQ(region.regionMax().y, 40);
}
} // namespace luaRenderRegionTest
