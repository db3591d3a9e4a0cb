#pragma once
// The properties of a tab container: the container's, the tab names and the current tab (from 1;
// 0 when none is current). "width" and "height" start at 0: the container reports its size.

#include "lua/gui/LuaComponentContainerProperties.h"

class LuaTabsProperties : public LuaComponentContainerProperties
{
public:
    LuaTabsProperties();
};
