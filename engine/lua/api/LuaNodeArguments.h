#pragma once
// Argument forms shared by the node and graph modules: 1-based indices and the optional
// evaluate flag that ends every function changing a value.

struct lua_State;

// The 0-based index of the 1-based index argument; below 1 raises "invalid index". An index
// beyond what the engine counts saturates, so it is past the last item rather than wrapped.
unsigned int luaCheckIndexArgument(lua_State* L, int position);
// Like luaCheckIndexArgument, with the first item when the argument is absent.
unsigned int luaOptionalIndexArgument(lua_State* L, int position);
// True when absent; a present argument must be a boolean.
bool luaOptionalEvaluate(lua_State* L, int position);

// Resolvers for functions written once for each way of naming a pin or an attribute: a 1-based
// index the engine checks itself, or an optional one.
template <typename Item>
unsigned int luaAnyIndexOf(lua_State* L, int position, const Item&)
{
    return luaCheckIndexArgument(L, position);
}

template <typename Item>
unsigned int luaOptionalIndexOf(lua_State* L, int position, const Item&)
{
    return luaOptionalIndexArgument(L, position);
}
