#pragma once
// The properties of a panel stack: the container's, one caption and one open flag per child.
// "width" starts at 0: the stack then takes the width its children need.

#include "lua/gui/LuaComponentContainerProperties.h"

class LuaPanelStackProperties : public LuaComponentContainerProperties
{
public:
    LuaPanelStackProperties();
};
