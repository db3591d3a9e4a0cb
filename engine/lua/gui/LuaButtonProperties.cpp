/*
 * Declares the button's only property, "text", which LuaButton::applyProperties looks up by name.
 */
#include "lua/gui/LuaButtonProperties.h"

#include "lua/gui/LuaComponentKinds.h"

LuaButtonProperties::LuaButtonProperties() : LuaComponentProperties(LuaComponentKinds::BUTTON)
{
    add("text", Property(true, "Text to appear on the button.", LuaValue("ButtonText"), true));
}
