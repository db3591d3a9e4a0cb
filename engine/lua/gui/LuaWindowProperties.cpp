#include "lua/gui/LuaWindowProperties.h"

#include "lua/gui/LuaComponentKinds.h"

LuaWindowProperties::LuaWindowProperties() : LuaComponentContainerProperties(LuaComponentKinds::WINDOW)
{
    add("text", Property(true, "Text to appear on the top of the window", LuaValue("Window Title"), false));
}
