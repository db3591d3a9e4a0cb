/*
 * Gives a tab container two properties on top of a container's own: "header", which starts as an
 * empty list, and "currentTab", which starts at 1.
 */
#include "lua/gui/LuaTabsProperties.h"

#include "lua/gui/LuaComponentKinds.h"

LuaTabsProperties::LuaTabsProperties() : LuaComponentContainerProperties(LuaComponentKinds::TABS)
{
    add("header", Property(true, "Text to appear on each tab.", LuaValueArray(0, LuaValue::STRING), false));
    add("currentTab", Property(true, "Index of the current opened tab.", LuaValue(int32_t(1)), false));
    get("width").setValue(LuaValue(int32_t(0)));
    get("height").setValue(LuaValue(int32_t(0)));
}
