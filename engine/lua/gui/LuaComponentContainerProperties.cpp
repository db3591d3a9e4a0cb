/*
 * Adds children, by default an empty array of components, to the base properties.
 */
#include "lua/gui/LuaComponentContainerProperties.h"

LuaComponentContainerProperties::LuaComponentContainerProperties(int32_t type) : LuaComponentProperties(type)
{
    add("children",
        Property(true, "List of the child components.", LuaValueArray(0, LuaValue::COMPONENT), false));
}
