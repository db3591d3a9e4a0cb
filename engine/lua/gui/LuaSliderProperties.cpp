/*
 * Declares the slider's script properties with defaults that fit together: a linear scale from 0
 * to 100 in steps of 1, with the value halfway at 50.
 */
#include "lua/gui/LuaSliderProperties.h"

#include "lua/gui/LuaComponentKinds.h"

LuaSliderProperties::LuaSliderProperties() : LuaComponentProperties(LuaComponentKinds::SLIDER)
{
    add("minValue", Property(true, "Minimum value of the slider.", LuaValue(0.0f), false));
    add("maxValue", Property(true, "Maximum value of the slider.", LuaValue(100.0f), false));
    // The bounds are not applied here; LuaSlider hands them to the widget.
    add("value", Property(true, "Value of the slider in range [minValue, maxValue]", LuaValue(50.0f), true));
    add("logarithmic",
        Property(true, "true for a logarithmic slider, false for a linear slider.", LuaValue(false), false));
    add("step", Property(true, "step interval between 2 discrete slider values", LuaValue(1.0f), false));
}
