// The module "gui": property tables and bindings between their data keys and component
// properties. A property table keeps its data in a second, "shadow" table under a raw field, so
// that every read and write of a data key passes through the table's metamethods.
#include <lua.hpp>

#include <string>

#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaBinding.h"
#include "lua/LuaChecks.h"
#include "lua/LuaComponent.h"
#include "lua/LuaComponentProperties.h"
#include "lua/LuaValueConversion.h"

namespace {

constexpr const char* propertyTableMetatable = "zizuza.gui.prop.table";
constexpr const char* notAPropertyTable = "expect table created by zizuza.gui.createPropertyTable";

// Pushes the shadow table of the property table at the index; false, with nothing pushed, when
// the script removed it or replaced it by something else.
bool pushShadow(lua_State* L, int table)
{
    lua_pushstring(L, LuaApiContext::shadowKey);
    lua_rawget(L, table);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

int propertyTableIndex(lua_State* L)
{
    if (!lua_istable(L, 1) || !pushShadow(L, 1))
        return 0;
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
}

// Reads the value at the index into the copy's entry; false when it does not convert.
bool readIntoProperty(lua_State* L, int index, LuaProperties::Property& property)
{
    if (property.isArray())
    {
        LuaValueArray array = property.arrayValue();
        if (!luaReadValueArray(L, index, array.type(), array))
            return false;
        property.setArrayValue(array);
        return true;
    }
    LuaValue value = property.value();
    if (!luaReadValue(L, index, value))
        return false;
    property.setValue(value);
    return true;
}

int propertyTableNewIndex(lua_State* L)
{
    if (!lua_istable(L, 1) || !pushShadow(L, 1))
        luaL_argerror(L, 1, notAPropertyTable);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    LuaApiContext* context = LuaApiContext::get(L);
    if (lua_type(L, 2) != LUA_TSTRING || context == nullptr)
        return 0;
    const RefPtr<LuaBinding> binding = context->findBinding(lua_tostring(L, 2));
    if (!binding)
        return 0;
    LuaProperties copy = binding->componentProperties();
    // A value of another type leaves the component as it was; the shadow keeps it all the same.
    if (readIntoProperty(L, 3, copy.get(binding->propertyName())))
        binding->component()->updateProperties(copy);
    return 0;
}

int guiCreatePropertyTable(lua_State* L)
{
    lua_newtable(L);
    lua_pushstring(L, LuaApiContext::shadowKey);
    lua_newtable(L);
    lua_rawset(L, -3);
    if (luaL_newmetatable(L, propertyTableMetatable) != 0)
    {
        lua_pushcfunction(L, propertyTableIndex);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, propertyTableNewIndex);
        lua_setfield(L, -2, "__newindex");
    }
    lua_setmetatable(L, -2);
    return 1;
}

void checkPropertyTable(lua_State* L, int index)
{
    bool valid = lua_getmetatable(L, index) != 0;
    if (valid)
    {
        lua_pop(L, 1);
        valid = pushShadow(L, index);
        if (valid)
            lua_pop(L, 1);
    }
    if (!valid)
        luaL_argerror(L, index, notAPropertyTable);
}

int guiBind(lua_State* L)
{
    LuaComponent* component = luaCheckComponent(L, 1);
    const std::string propertyName = luaL_checkstring(L, 2);
    luaL_checktype(L, 3, LUA_TTABLE);
    const std::string dataKey = luaL_checkstring(L, 4);
    checkPropertyTable(L, 3);
    LuaApiContext* context = LuaApiContext::get(L);
    LuaProperties& properties = component->properties();
    if (!properties.has(propertyName))
        context->error("property \"%s\" doesn't exist", propertyName.c_str());
    if (!properties.get(propertyName).isBindable())
        context->error("property \"%s\" isn't bindable", propertyName.c_str());
    // An omitted callback is nil: its reference resolves to nil and nothing is ever called.
    lua_settop(L, 5);
    lua_pushvalue(L, 3);
    const int tableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, 5);
    const int callbackRef = luaL_ref(L, LUA_REGISTRYINDEX);
    if (!context->addBinding(component, propertyName, tableRef, dataKey, callbackRef))
    {
        luaL_unref(L, LUA_REGISTRYINDEX, tableRef);
        luaL_unref(L, LUA_REGISTRYINDEX, callbackRef);
        context->error("duplicate binding for data key \"%s\"", dataKey.c_str());
    }
    // The table starts with the property's current value; the callback is not called for it.
    lua_settop(L, 3);
    pushShadow(L, 3);
    lua_pushlstring(L, dataKey.data(), dataKey.size());
    const LuaProperties::Property& property = properties.get(propertyName);
    if (property.isArray())
        luaPushValueArray(L, property.arrayValue());
    else
        luaPushValue(L, property.value());
    lua_rawset(L, -3);
    lua_settop(L, 0);
    return 0;
}

const int guiModuleRegistered = [] {
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule("gui", "Provides functionality to create user interfaces on top of Zizuza.");
    registry.addProperties("gui", "PROPS_GUI_COMPONENT", "Generic properties that are valid for each component.",
                           new LuaComponentProperties(LuaComponentProperties::documentationType));
    registry.addFunction("gui", "createPropertyTable", guiCreatePropertyTable);
    registry.addFunctionDoc(
        "gui", "createPropertyTable",
        "Creates a table holding data values that are bound to component's properties. When the values in this "
        "table are updated, the component is updated. When the component is updated, the values in the table are "
        "updated accordingly. The values must first be bound with a call to zizuza.gui.bind.",
        0, 1, "propertyTable", "table", "empty table that will contain data values");
    registry.addFunction("gui", "bind", guiBind);
    registry.addFunctionDoc(
        "gui", "bind",
        "Binds a component's property to data in the property table. When a component's property and data are "
        "bound, updating the data value updates the property and updating the component updates the date value. A "
        "callback is called when the data value is updated from the user interface. This function will throw an "
        "error when the property is not bindable or doesn't exist. Initially, the value in the table get's the "
        "value of the component's property.",
        5, 0, "component", "component", "component whoes property we bind", "propertyName", "string",
        "name of the component property to bind", "propertyTable", "table", "table containing the data values",
        "dataKey", "string", "name of the data key in the property table", "callback", "function",
        "(optional) callback, called when the data in the property table is updated");
    return 0;
}();

} // namespace
