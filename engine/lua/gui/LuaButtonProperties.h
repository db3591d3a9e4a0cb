#pragma once
// A push button's properties: its text.

#include "lua/LuaComponentProperties.h"

class LuaButtonProperties : public LuaComponentProperties
{
public:
    LuaButtonProperties();
};
