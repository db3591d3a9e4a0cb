#pragma once
// The node module's attribute functions. They take a node or a graph as first argument, so the
// graph module registers the same functions. An attribute is named by id or name, or by a
// 1-based index in the functions whose names end in Ix.

struct lua_State;

int luaItemGetAttributeCount(lua_State* L);
int luaItemGetAttributeInfo(lua_State* L);
int luaItemGetAttributeInfoIx(lua_State* L);
int luaItemCopyAttributeFrom(lua_State* L);
int luaItemCopyAttributeFromIx(lua_State* L);
int luaItemClearAttribute(lua_State* L);
int luaItemClearAttributeIx(lua_State* L);
int luaItemSetAttribute(lua_State* L);
int luaItemSetAttributeIx(lua_State* L);
int luaItemSetRawArrayAttribute(lua_State* L);
int luaItemSetRawArrayAttributeIx(lua_State* L);
int luaItemGetAttribute(lua_State* L);
int luaItemGetAttributeIx(lua_State* L);
int luaItemGetRawArrayAttribute(lua_State* L);
int luaItemGetRawArrayAttributeIx(lua_State* L);
int luaItemEvaluate(lua_State* L);
