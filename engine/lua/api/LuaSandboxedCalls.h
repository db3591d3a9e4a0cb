#pragma once
// Functions that turn numbers into addresses or read memory through script-given addresses are
// refused in sandboxed (GRAPH-mode) scripts: without the ffi library such a script cannot hold a
// real address, so any address it gives was forged.

struct lua_State;

// Raises "<function> is not available in sandboxed scripts" in a GRAPH-mode state.
void luaRefuseInSandbox(lua_State* L, const char* function);
