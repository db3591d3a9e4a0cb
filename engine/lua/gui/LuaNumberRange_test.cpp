/*
 * Puts limits and steps straight into a slider's property set, without a script or a started
 * application, and checks whether a range comes back.
 */
#include "lua/gui/LuaNumberRange.h"

#include <gtest/gtest.h>

#include "lua/gui/LuaSliderProperties.h"

namespace luaNumberRangeTest
{

TEST(LuaNumberRangeTest, EmptyRangesZeroStepsAndStepsAsWideAsTheRangeAreRefused)
{
    struct Case
    {
        float minimum, maximum, step;
        bool accepted;
    };
    // A step equal to the width is refused, as 2 is over -1 to 1, while 99.5 over 0 to 100 still
    // fits.
    const Case cases[] = {
        {0, 100, 1, true},    {5, 5, 1, false},      {6, 5, 1, false},  {0, 100, 0, false},
        {0, 100, 100, false}, {0, 100, 99.5f, true}, {0, 100, -1, true}, {-1, 1, 2, false},
    };
    for (const Case& c : cases)
    {
        LuaSliderProperties properties;
        properties.get("minValue").setValue(LuaValue(c.minimum));
        properties.get("maxValue").setValue(LuaValue(c.maximum));
        properties.get("step").setValue(LuaValue(c.step));
        EXPECT_EQ(LuaNumberRange::read(properties).has_value(), c.accepted)
            << c.minimum << " " << c.maximum << " " << c.step;
    }
}

} // namespace luaNumberRangeTest
