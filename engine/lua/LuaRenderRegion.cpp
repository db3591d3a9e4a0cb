/*
 * Holds a render region as three writable entries, one flag and two integer arrays. Scripts can
 * replace the arrays with ones of another length, so both corners are read through one helper that
 * checks the size.
 */
#include "lua/LuaRenderRegion.h"

#include "lua/LuaReadOnlyEntries.h"

LuaRenderRegion::LuaRenderRegion(bool active, const int32_t regionMin[2], const int32_t regionMax[2])
{
    // Added apart from the corners because this entry holds a single value, while theirs hold
    // arrays.
    luaAddWritable(*this, {{"active",
                            "true to activate the specified render region, false to de-active the region and render "
                            "the full image.",
                            LuaValue(active)}});
    luaAddWritable(*this,
                   {
                       {"regionMin", "x and y pixel coordinate values of the render region minimum.",
                        LuaValueArray::fromInt2(regionMin)},
                       {"regionMax", "x and y pixel coordinate values of the render region maximum.",
                        LuaValueArray::fromInt2(regionMax)},
                   });
}

bool LuaRenderRegion::active() const { return get("active").value().getBool(); }

Zizuza::Vec2<int32_t> LuaRenderRegion::regionMin() const { return corner("regionMin"); }

Zizuza::Vec2<int32_t> LuaRenderRegion::regionMax() const { return corner("regionMax"); }

Zizuza::Vec2<int32_t> LuaRenderRegion::corner(const char* key) const
{
    // Each index is checked before it is read: {7} gives (7, 0), {4, 5, 6} gives (4, 5) and an
    // empty array (0, 0).
    const LuaValueArray& values = get(key).arrayValue();
    return {values.size() > 0 ? values.at(0).getInt() : 0, values.size() > 1 ? values.at(1).getInt() : 0};
}
