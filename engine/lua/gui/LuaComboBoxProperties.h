#pragma once
// A combo box's properties: its items and the index of the selected one.

#include "lua/LuaComponentProperties.h"

class LuaComboBoxProperties : public LuaComponentProperties
{
public:
    LuaComboBoxProperties();
};
