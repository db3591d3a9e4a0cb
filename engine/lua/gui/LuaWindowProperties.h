#pragma once
// The properties of a script window: the container's and its title, "text".

#include "lua/gui/LuaComponentContainerProperties.h"

class LuaWindowProperties : public LuaComponentContainerProperties
{
public:
    LuaWindowProperties();
};
