/*
 * Checks the storage module from three sides: its registered documentation, what a running script
 * sees, and the C++ functions called directly on a script's Lua state. The last test works on one
 * state throughout and compares the stack height with the one at its start, since these functions
 * promise to push one value or none.
 */
#include "lua/LuaStorage.h"

#include <lua.hpp>

#include "lua/LuaApiRegistry.h"
#include "lua/LuaScript.h"
#include "lua/LuaTestSupport.h"

namespace luaStorageTest
{
using luaTest::printedOrError;
using luaTest::RecordingListener;

// The texts are compared word for word, so a change to the registered descriptions must be made
// here as well.
TEST(LuaStorage, TheModuleDocumentsItsTwoTablesAndHasNoFunctions)
{
    const LuaApiRegistry& registry = LuaApiRegistry::instance();
    ASSERT_TRUE(registry.hasModule("storage"));
    EXPECT_EQ(registry.module("storage").description,
              "This module gives access to permanent storage of settings and data. Depending on how a script is run "
              "it may contain one or more tables whose content is persistent between subsequent executions of a "
              "script.\n\n To have persistent storage available the script must declare a script id in the header "
              "as follows:\n\n-- @script-id <id>\n\nThe script ID can be any text string, but it should be unlikely "
              "that other scripts use the same ID.\n\nThe data types which can be stored permanently in these tables "
              "are the following:\nKeys can be numbers and strings;\nvalues can be numbers, booleans, strings and "
              "tables. Tables stored as values are subject to the same limitations.");
    EXPECT_TRUE(registry.functionNames("storage").empty());
    EXPECT_EQ(registry.variableNames("storage"), (std::vector<std::string>{"app", "project"}));
    EXPECT_EQ(registry.variableDoc("storage", "app").description,
              "Stores the application-wide settings for this script. Available in all scripts with a valid script id");
    EXPECT_EQ(registry.variableDoc("storage", "project").description,
              "Stores the project-wide settings for this script. Available in scripts with a valid script id, but "
              "not in scripted graphs.");
}

TEST(LuaStorage, EveryRunStartsWithAnEmptyAppTableAndNoProjectTable)
{
    // For an empty table next returns nil, so the expected line "table nil nil" means an app table
    // without content and no project table. The counter is written after the print, so content
    // kept from an earlier run would show up in the next one.
    const char* const storing = "local app = zizuza.storage.app\n"
                                "print(type(app), next(app), zizuza.storage.project)\n"
                                "app.counter = (app.counter or 0) + 1\n";
    // Each id is run twice, and every run uses a new LuaScript. The second run is the one that
    // would find a stored counter.
    for (const char* scriptId : {"", "storage.test"})
        for (int run = 0; run < 2; ++run)
        {
            RecordingListener listener;
            LuaScript script(std::string("-- @script-id ") + scriptId + "\n" + storing, scriptId, &listener, nullptr);
            EXPECT_EQ(printedOrError(script, listener), "table nil nil") << scriptId << " run " << run;
        }
}

TEST(LuaStorage, TablesOfTheStorageModuleAreFoundByName)
{
    // The script is never loaded or run: its Lua state has the storage tables as soon as the
    // object is built.
    LuaScript script("", "", nullptr, nullptr);
    lua_State* L = script.luaState();
    const int top = lua_gettop(L);
    luaStorageTable(L, "app");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pushinteger(L, 4);
    // Marks the table that was returned. Finding the 4 again through a second lookup proves that
    // the function hands out the table itself and not a copy.
    lua_setfield(L, -2, "kept");
    luaStorageTable(L, "app");
    lua_getfield(L, -1, "kept");
    EXPECT_EQ(lua_tointeger(L, -1), 4) << "the same table each time";
    // Drops the two tables and the number in one step, so the height checks below start from the
    // same level.
    lua_settop(L, top);

    // A documented but absent table and an unknown name must look the same to the caller: a single
    // nil.
    for (const char* name : {"project", "missing"})
    {
        luaStorageTable(L, name);
        EXPECT_TRUE(lua_isnil(L, -1)) << name;
        EXPECT_EQ(lua_gettop(L), top + 1) << name;
        lua_settop(L, top);
    }
    // Removes the whole global table, so the lookup fails at its first step and must still push
    // one nil. This has to come after the other lookups, which need the global.
    lua_pushnil(L);
    lua_setglobal(L, "zizuza");
    luaStorageTable(L, "app");
    EXPECT_TRUE(lua_isnil(L, -1)) << "a script may replace its global table";
    EXPECT_EQ(lua_gettop(L), top + 1);
    lua_settop(L, top);

    // Both functions expect a table on top of the stack. The height of top + 1 afterwards means
    // that this table is still there and nothing was added.
    lua_newtable(L);
    lua_pushinteger(L, 1);
    lua_setfield(L, -2, "value");
    EXPECT_EQ(luaStorageSerialize(L), "");
    luaStorageLoad(L, "anything");
    EXPECT_EQ(lua_gettop(L), top + 1) << "serialising and loading leave the stack";
}

} // namespace luaStorageTest
