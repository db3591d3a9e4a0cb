#pragma once
// The ten properties every GUI component of a script has. Each widget's property class derives
// from it, passes its type number (the componentType constants, 1 to 15) and adds its own keys;
// the type number -1 builds the documentation prototype ("type" -1, empty "name").

#include <cstdint>

#include "lua/LuaProperties.h"

// "BUTTON", "WINDOW", ...: 0 is "INVALID_COMPONENT", numbers past 15 "UNKNOWN_COMPONENT".
const char* componentTypeName(int32_t type);

class LuaComponentProperties : public LuaProperties
{
public:
    static constexpr int32_t documentationType = -1;

    explicit LuaComponentProperties(int32_t type);
};
