#pragma once
// A colour swatch's properties: its colour as four bytes.

#include "lua/LuaComponentProperties.h"

class LuaColourSwatchProperties : public LuaComponentProperties
{
public:
    LuaColourSwatchProperties();
};
