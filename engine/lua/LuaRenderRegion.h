#pragma once
// The region of the image the engine renders, in pixels, and whether it is used at all.

#include <cstdint>

#include "base/ApiRecords.h"
#include "lua/LuaProperties.h"

class LuaRenderRegion : public LuaProperties
{
public:
    LuaRenderRegion(bool active, const int32_t regionMin[2], const int32_t regionMax[2]);

    bool active() const;
    // The first two elements; missing ones are 0.
    Zizuza::Vec2<int32_t> regionMin() const;
    Zizuza::Vec2<int32_t> regionMax() const;

private:
    Zizuza::Vec2<int32_t> corner(const char* key) const;
};
