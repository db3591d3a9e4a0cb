#pragma once
// A check box's properties: its text and its checked state.

#include "lua/LuaComponentProperties.h"

class LuaCheckBoxProperties : public LuaComponentProperties
{
public:
    LuaCheckBoxProperties();
};
