#pragma once
// A label's properties: its text and the text's colour.

#include "lua/LuaComponentProperties.h"

class LuaLabelProperties : public LuaComponentProperties
{
public:
    LuaLabelProperties();
};
