#pragma once
// A bitmap's properties: the image, its opacity and the background colour.

#include "lua/LuaComponentProperties.h"

class LuaBitmapProperties : public LuaComponentProperties
{
public:
    LuaBitmapProperties();
};
