#pragma once
// A text editor's properties: one or many lines, and its text.

#include "lua/LuaComponentProperties.h"

class LuaTextEditorProperties : public LuaComponentProperties
{
public:
    LuaTextEditorProperties();
};
