/*
 * Reads the three range properties as single-precision numbers and returns them only when they
 * pass as a set.
 */
#include "lua/gui/LuaNumberRange.h"

#include "lua/LuaProperties.h"

std::optional<LuaNumberRange> LuaNumberRange::read(const LuaProperties& properties)
{
    LuaNumberRange range;
    range.minimum = properties.get("minValue").value().getFloat();
    range.maximum = properties.get("maxValue").value().getFloat();
    range.step = properties.get("step").value().getFloat();
    // The negated comparison also refuses a NaN limit. In float, the width from -3e38 to 3e38
    // would overflow to infinity.
    if (!(range.minimum < range.maximum) || range.step == 0.0f ||
        double(range.step) >= double(range.maximum) - double(range.minimum))
        return std::nullopt;
    return range;
}
