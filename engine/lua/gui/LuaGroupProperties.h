#pragma once
// The properties of a grid group: the container's, the outline's text and border, the grid's
// rows and columns, debug outlines, centring, padding in the cells and inset around the grid.

#include "lua/gui/LuaComponentContainerProperties.h"

class LuaGroupProperties : public LuaComponentContainerProperties
{
public:
    LuaGroupProperties();
};
