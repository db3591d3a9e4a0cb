#pragma once
// The properties of a component that holds other components: the base ten and "children".

#include <cstdint>

#include "lua/LuaComponentProperties.h"

class LuaComponentContainerProperties : public LuaComponentProperties
{
public:
    explicit LuaComponentContainerProperties(int32_t type);
};
