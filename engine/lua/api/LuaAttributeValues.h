#pragma once
// Attributes of nodes and graphs in their Lua form: naming an attribute by id or name, writing
// it from a Lua value (single values, regular arrays and raw C arrays) and pushing its value.
// Failures raise Lua errors and do not return.

#include <cstddef>
#include <cstdint>

#include "api/zizuza.h"

struct lua_State;

// The bytes of one element of an attribute of the type in a raw C array; 0 outside AT_BOOL to
// AT_MATRIX.
size_t luaRawElementSize(AttributeType type);

// The 0-based index of the attribute the argument names: a number (or numeric text) is an id,
// any other text a readable name.
unsigned int luaCheckAttributeIndex(lua_State* L, int position, const Zizuza::ApiItem& item);
// Every write of an attribute by a script passes here first (values, arrays, copies, clears,
// animators): in a scene script (GRAPH mode) a protected setting (LuaSandbox::isProtectedSetting)
// raises "<id name> (\"<readable name>\"): a scene script may not change this
// setting", and the bytes the write hands
// the engine count against the run's budget. An index beyond the item's attributes passes (the
// write itself reports it).
void luaCheckAttributeWrite(lua_State* L, const Zizuza::ApiItem& item, unsigned int index, uint64_t bytes);
void luaSetAttribute(lua_State* L, Zizuza::ApiItem& item, unsigned int index, int valuePosition, bool evaluate);
// The number of values pushed: 0 for a single byte attribute, 1 otherwise.
int luaGetAttribute(lua_State* L, const Zizuza::ApiItem& item, unsigned int index);
// Pushes a PROPS_C_ARRAY table that views the array attribute's own storage. The run records
// the block with the storage's owner, so the script may hand it back while it lives.
void luaGetRawArrayAttribute(lua_State* L, const Zizuza::ApiItem& item, unsigned int index);
// Writes an array attribute from the PROPS_C_ARRAY table at the position. Only bytes inside a
// block this run handed out are read, since any other address can only be forged, and none in
// sandboxed scripts, which cannot hold real addresses. A negative length, a null address with a
// length, a byte count that overflows and an element size other than 0 or the attribute's raw
// element size are refused.
void luaSetRawArrayAttribute(lua_State* L, Zizuza::ApiItem& item, unsigned int index, int handlePosition,
                             bool evaluate);
