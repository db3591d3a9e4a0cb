#pragma once
// A slider's properties: its range, value, mapping and step.

#include "lua/LuaComponentProperties.h"

class LuaSliderProperties : public LuaComponentProperties
{
public:
    LuaSliderProperties();
};
