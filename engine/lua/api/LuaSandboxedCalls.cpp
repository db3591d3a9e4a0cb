/*
 * Raises a Lua error when the state's context is in GRAPH mode; a state without a context passes.
 */
#include "lua/api/LuaSandboxedCalls.h"

#include <lua.hpp>

#include "lua/LuaApiContext.h"

void luaRefuseInSandbox(lua_State* L, const char* function)
{
    const LuaApiContext* context = LuaApiContext::get(L);
    if (context != nullptr && context->scriptingMode() == LuaApiContext::GRAPH)
        luaL_error(L, "%s is not available in sandboxed scripts", function);
}
