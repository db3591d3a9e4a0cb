#pragma once
// The storage layer of scripts: the table zizuza.storage.app of every run and the _storage
// table of a graph script. Nothing is kept between runs yet, so load and save do nothing and a
// table serialises to the empty text; every run starts with an empty app table and no project
// table. The module "storage" registers itself while the library loads.

#include <cstdint>
#include <string>

struct lua_State;

// Right after the script's global table was built: zizuza.storage.app becomes a new empty table.
void luaStorageOpen(lua_State* state, const std::string& scriptId, int32_t scriptingMode);
// With the new _storage table on top of the stack and the graph's stored text.
void luaStorageLoad(lua_State* state, const std::string& storedText);
// Before the run's state is closed.
void luaStorageSave(lua_State* state, const std::string& scriptId);
// The table on top of the stack as stored text.
std::string luaStorageSerialize(lua_State* state);
// Pushes the field of zizuza.storage of that name when it is a table, else nil.
void luaStorageTable(lua_State* state, const char* tableName);
