/*
 * Declares the check box's caption and state; a box created without "checked" starts out ticked.
 */
#include "lua/gui/LuaCheckBoxProperties.h"

#include "lua/gui/LuaComponentKinds.h"

LuaCheckBoxProperties::LuaCheckBoxProperties() : LuaComponentProperties(LuaComponentKinds::CHECK_BOX)
{
    add("text", Property(true, "Text to appear on the left of the check-box.", LuaValue("text"), true));
    add("checked", Property(true, "Flag indicating if the box is checked.", LuaValue(true), true));
}
