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
