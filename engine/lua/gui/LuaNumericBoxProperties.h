#pragma once
// A numeric box's properties: its range, value and step.

#include "lua/LuaComponentProperties.h"

class LuaNumericBoxProperties : public LuaComponentProperties
{
public:
    LuaNumericBoxProperties();
};
