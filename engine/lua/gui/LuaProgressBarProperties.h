#pragma once
// A progress bar's properties: its text and its progress.

#include "lua/LuaComponentProperties.h"

class LuaProgressBarProperties : public LuaComponentProperties
{
public:
    LuaProgressBarProperties();
};
