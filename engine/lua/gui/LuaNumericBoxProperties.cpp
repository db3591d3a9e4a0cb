/*
 * Declares a numeric box that starts at 0 in a range from 0 to 100 with step 1, a set
 * LuaNumberRange::read() accepts, so a script may leave all four out.
 */
#include "lua/gui/LuaNumericBoxProperties.h"

#include "lua/gui/LuaComponentKinds.h"

LuaNumericBoxProperties::LuaNumericBoxProperties() : LuaComponentProperties(LuaComponentKinds::NUMERIC_BOX)
{
    add("minValue", Property(true, "Minimum value of the numeric box.", LuaValue(0.0f), false));
    add("maxValue", Property(true, "Maximum value of the numeric box.", LuaValue(100.0f), false));
    add("value", Property(true, "Value of the box in range [minValue, maxValue]", LuaValue(0.0f), true));
    add("step", Property(true, "step interval between 2 discrete values", LuaValue(1.0f), false));
}
