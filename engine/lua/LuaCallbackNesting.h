#pragma once
// Native functions that call back into script code (gsub's replacement functions, filters)
// nest on the C stack: a script that calls such a function from its own callback would reach
// the end of the C stack long before the Lua stack's limit, and crash the host. They hold one
// of these while they run; past Lua's own limit of nested C calls the call raises Lua's error.
// Lua errors unwind C++ frames, so the count comes down however a call ends.

struct lua_State;

class LuaCallbackNesting
{
public:
    static constexpr int maxDepth = 200;

    // Raises "C stack overflow" in the state when maxDepth calls are already nested.
    explicit LuaCallbackNesting(lua_State* state);
    ~LuaCallbackNesting();
    LuaCallbackNesting(const LuaCallbackNesting&) = delete;
    LuaCallbackNesting& operator=(const LuaCallbackNesting&) = delete;
};
