#pragma once
// The range and step a numeric box or slider reads from its "minValue", "maxValue" and "step".

#include <optional>

class LuaProperties;

struct LuaNumberRange
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 0.0f;

    // None for an empty range, a zero step, or a step that spans the whole range (the width
    // is taken in double precision). A negative step passes.
    static std::optional<LuaNumberRange> read(const LuaProperties& properties);
};
