#pragma once
// string.find, string.match, string.gmatch and string.gsub for sandboxed states: Lua 5.1's
// patterns, as LuaJIT matches them, with every matching step charged to the state's instruction
// budget. The library's own matcher runs in C, where no hook reaches, and a pattern that
// backtracks (".-.-.-.-b" over a long subject) can hold the host for hours.

struct lua_State;

// Replaces the four functions in the state's string table (which strings' methods share).
void luaInstallBoundedPatterns(lua_State* state);
