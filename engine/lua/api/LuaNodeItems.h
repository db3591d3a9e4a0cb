#pragma once
// Node and graph handles as tables: the item properties read and written through the handle
// (n.name, n.position = {x, y}), and the node module's functions that create, destroy, compare
// and describe nodes. The graph module serves its handles with the same two metamethods.

struct lua_State;

// __index: the item at -2, the key at -1; leaves one result. Module functions win over keys.
int luaNodeItemIndex(lua_State* L);
// __newindex: the item at -3, the key at -2, the value at -1. Unknown keys and values that do
// not convert are ignored; read-only keys raise.
int luaNodeItemNewIndex(lua_State* L);

int luaNodeCreate(lua_State* L);
int luaNodeDestroy(lua_State* L);
int luaNodeEquals(lua_State* L);
// updateProperties(item, table) and getProperties(item): for nodes and graphs alike.
int luaItemUpdateProperties(lua_State* L);
int luaItemGetProperties(lua_State* L);
int luaNodeGetNodeInfo(lua_State* L);
int luaItemDeleteUnconnectedItems(lua_State* L);
