#include "lua/LuaValueConversion.h"

#include <lua.hpp>

#include "base/Log.h"
#include "image/ImageBuffer.h"
#include "lua/LuaChecks.h"

void luaPushValue(lua_State* L, const LuaValue& value)
{
    switch (value.type())
    {
    case LuaValue::BOOLEAN: lua_pushboolean(L, value.getBool()); return;
    case LuaValue::INTEGER: lua_pushinteger(L, value.getInt()); return;
    case LuaValue::FLOAT: lua_pushnumber(L, value.getFloat()); return;
    // Up to the first zero byte.
    case LuaValue::STRING: lua_pushstring(L, value.getString()); return;
    case LuaValue::FUNCTION:
        if (LuaFunctionRef{value.getFunction()}.isValid())
            lua_rawgeti(L, LUA_REGISTRYINDEX, value.getFunction());
        else
            lua_pushnil(L);
        return;
    case LuaValue::APINODE: luaPushNode(L, value.getNode()); return;
    case LuaValue::APINODEGRAPH: luaPushNodeGraph(L, value.getNodeGraph()); return;
    case LuaValue::APIITEM: luaPushItem(L, value.getItem()); return;
    case LuaValue::COMPONENT: luaPushComponent(L, value.getComponent()); return;
    case LuaValue::IMAGE: luaPushImage(L, value.getImage()); return;
    case LuaValue::POINTER: lua_pushlightuserdata(L, value.getPointer()); return;
    }
    reportError("Invalid LuaValue::Type %d", int(value.type()));
    lua_pushnil(L);
}

void luaPushValueArray(lua_State* L, const LuaValueArray& array)
{
    lua_createtable(L, int(array.size()), 0);
    for (size_t index = 0; index < array.size(); ++index)
    {
        luaPushValue(L, array.at(index));
        lua_rawseti(L, -2, int(index + 1));
    }
}

void luaPushProperties(lua_State* L, const LuaProperties& properties)
{
    lua_createtable(L, 0, int(properties.map().size()));
    for (const auto& [name, property] : properties.map())
    {
        if (property.isArray())
            luaPushValueArray(L, property.arrayValue());
        else
            luaPushValue(L, property.value());
        lua_setfield(L, -2, name.c_str());
    }
}

void luaPushStringArray(lua_State* L, const std::vector<std::string>& texts)
{
    lua_createtable(L, int(texts.size()), 0);
    for (size_t index = 0; index < texts.size(); ++index)
    {
        lua_pushlstring(L, texts[index].data(), texts[index].size());
        lua_rawseti(L, -2, int(index + 1));
    }
}

bool luaReadValue(lua_State* L, int index, LuaValue& value)
{
    index = luaAbsIndex(L, index);
    const LuaValue::Type type = value.type();
    if (type < LuaValue::BOOLEAN || type > LuaValue::POINTER)
    {
        reportError("Invalid LuaValue::Type %d", int(type));
        return false;
    }
    if (lua_type(L, index) != value.luaType())
        return false;
    switch (type)
    {
    case LuaValue::BOOLEAN: value = LuaValue(lua_toboolean(L, index) != 0); break;
    case LuaValue::INTEGER: value = LuaValue(int32_t(luaCheckInt(L, index))); break;
    case LuaValue::FLOAT: value = LuaValue(float(lua_tonumber(L, index))); break;
    case LuaValue::STRING:
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        value = LuaValue(std::string(text, length));
        break;
    }
    case LuaValue::FUNCTION:
        lua_pushvalue(L, index);
        value = LuaValue(LuaFunctionRef{luaL_ref(L, LUA_REGISTRYINDEX)});
        break;
    case LuaValue::APINODE: value = LuaValue(luaCheckNode(L, index)); break;
    case LuaValue::APINODEGRAPH: value = LuaValue(luaCheckNodeGraph(L, index)); break;
    case LuaValue::APIITEM: value = LuaValue(luaCheckItem(L, index)); break;
    case LuaValue::COMPONENT: value = LuaValue(luaCheckComponent(L, index)); break;
    case LuaValue::IMAGE:
        value = LuaValue(RefPtr<ImageBuffer>(const_cast<ImageBuffer*>(luaCheckConstImage(L, index).get())));
        break;
    case LuaValue::POINTER: value = LuaValue(lua_topointer(L, index)); break;
    }
    return true;
}

bool luaReadValueArray(lua_State* L, int index, LuaValue::Type type, LuaValueArray& array)
{
    index = luaAbsIndex(L, index);
    if (!lua_istable(L, index))
        return false;
    const size_t length = lua_objlen(L, index);
    array = LuaValueArray(length, type);
    if (length == 0)
        return true;
    size_t position = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        LuaValue element = array.at(0);
        if (position >= length || !luaReadValue(L, lua_gettop(L), element))
        {
            lua_pop(L, 2);
            return false;
        }
        array.set(position++, element);
        lua_pop(L, 1);
    }
    return true;
}

void luaReadProperties(lua_State* L, int index, LuaProperties& properties)
{
    index = luaAbsIndex(L, index);
    if (!lua_istable(L, index))
        luaL_error(L, "Expecting a table with properties.");
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        // lua_tostring would turn a number key into a string in place and confuse lua_next.
        if (lua_type(L, -2) != LUA_TSTRING)
        {
            lua_pop(L, 1);
            continue;
        }
        const std::string key = lua_tostring(L, -2);
        if (!properties.has(key) || !properties.get(key).isWritable())
        {
            lua_pop(L, 1);
            continue;
        }
        LuaProperties::Property& property = properties.get(key);
        const int valueIndex = lua_gettop(L);
        if (property.isArray())
        {
            LuaValueArray array = property.arrayValue();
            if (!luaReadValueArray(L, valueIndex, property.arrayValue().type(), array))
                luaL_error(L, "Invalid table for key \"%s\"", key.c_str());
            property.setArrayValue(array);
        }
        else
        {
            LuaValue value = property.value();
            if (!luaReadValue(L, valueIndex, value))
                luaL_error(L, "Expected %s for key \"%s\" but got %s instead.",
                           lua_typename(L, property.value().luaType()), key.c_str(),
                           lua_typename(L, lua_type(L, valueIndex)));
            property.setValue(value);
        }
        lua_pop(L, 1);
    }
}
