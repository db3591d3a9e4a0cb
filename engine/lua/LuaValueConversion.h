#pragma once
// Values, value arrays and property tables on the Lua stack: pushed in their Lua form and read
// back into the type that the target already holds (a property's value is at once its default
// and the prototype of its type).

#include <string>
#include <vector>

#include "lua/LuaProperties.h"
#include "lua/LuaValue.h"

struct lua_State;

void luaPushValue(lua_State* L, const LuaValue& value);
// A new table with keys 1..n.
void luaPushValueArray(lua_State* L, const LuaValueArray& array);
// A new table with one field per property, read-only ones included.
void luaPushProperties(lua_State* L, const LuaProperties& properties);
// Keys 1..count; each text with its full length.
void luaPushStringArray(lua_State* L, const std::vector<std::string>& texts);

// False, raising nothing, when the Lua type differs from the value's; a userdata of the wrong
// kind or a handle of a deleted object raises the check's error.
bool luaReadValue(lua_State* L, int index, LuaValue& value);
// False when the value is not a table, an element does not convert, or the table has more
// entries than its length.
bool luaReadValueArray(lua_State* L, int index, LuaValue::Type type, LuaValueArray& array);
// The string-keyed fields of the table go to the writable properties of the same name;
// others are skipped silently. Raises "Expecting a table with properties.", "Invalid table for
// key \"%s\"" and "Expected %s for key \"%s\" but got %s instead.".
void luaReadProperties(lua_State* L, int index, LuaProperties& properties);
