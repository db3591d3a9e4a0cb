/*
 * Gives scripts the tables under zizuza.storage and registers the documentation of that module.
 * luaStorageOpen puts the app table in place, and luaStorageTable looks tables up by name. Both go
 * through pushStorageModule, which reads the global afresh on each call, as a script may have
 * replaced it.
 */
#include "lua/LuaStorage.h"

#include <lua.hpp>

#include "lua/LuaApiRegistry.h"

namespace {

// Pushes zizuza.storage when both are tables; false, with nothing pushed, otherwise.
bool pushStorageModule(lua_State* state)
{
    lua_getglobal(state, "zizuza");
    if (lua_istable(state, -1))
    {
        lua_getfield(state, -1, "storage");
        // Drops zizuza from below the field, so one value is left on either path and the single
        // pop at the end fits both failures.
        lua_remove(state, -2);
        if (lua_istable(state, -1))
            return true;
    }
    lua_pop(state, 1);
    return false;
}

const char* const storageDescription =
    "This module gives access to permanent storage of settings and data. Depending on how a script is run it may "
    "contain one or more tables whose content is persistent between subsequent executions of a script.\n\n To have "
    "persistent storage available the script must declare a script id in the header as follows:\n\n-- @script-id "
    "<id>\n\nThe script ID can be any text string, but it should be unlikely that other scripts use the same "
    "ID.\n\nThe data types which can be stored permanently in these tables are the following:\nKeys can be numbers "
    "and strings;\nvalues can be numbers, booleans, strings and tables. Tables stored as values are subject to the "
    "same limitations.";

int registerStorageModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    return registry.addModule("storage", storageDescription) +
           registry.addVariable("storage", "app",
                                "Stores the application-wide settings for this script. Available in all scripts with "
                                "a valid script id") +
           registry.addVariable("storage", "project",
                                "Stores the project-wide settings for this script. Available in scripts with a valid "
                                "script id, but not in scripted graphs.");
}

// The value itself carries nothing; initializing it is what performs the registration.
const int storageModuleRegistered = registerStorageModule();

} // namespace

void luaStorageOpen(lua_State* state, const std::string&, int32_t)
{
    // Without the storage module the script simply gets no app table, and no error is raised.
    if (!pushStorageModule(state))
        return;
    lua_newtable(state);
    // Takes the new table off the stack, so the pop that follows removes the module and restores
    // the height.
    lua_setfield(state, -2, "app");
    lua_pop(state, 1);
}

void luaStorageLoad(lua_State*, const std::string&) {}

void luaStorageSave(lua_State*, const std::string&) {}

std::string luaStorageSerialize(lua_State*)
{
    return std::string();
}

// Pushes exactly one value on every path, so callers can always pop one.
void luaStorageTable(lua_State* state, const char* tableName)
{
    if (!pushStorageModule(state))
    {
        lua_pushnil(state);
        return;
    }
    lua_getfield(state, -1, tableName);
    lua_remove(state, -2);
    // A field that is missing or holds something else, such as a number, is replaced by nil.
    if (!lua_istable(state, -1))
    {
        lua_pop(state, 1);
        lua_pushnil(state);
    }
}
