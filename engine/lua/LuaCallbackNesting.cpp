#include "lua/LuaCallbackNesting.h"

#include <lua.hpp>

namespace luaCallbackNestingDetail
{
// Every state's native calls on this thread: nesting passes from state to state as well.
thread_local int depth = 0;
} // namespace luaCallbackNestingDetail

LuaCallbackNesting::LuaCallbackNesting(lua_State* L)
{
    if (luaCallbackNestingDetail::depth >= maxDepth)
        luaL_error(L, "C stack overflow");
    ++luaCallbackNestingDetail::depth;
}

LuaCallbackNesting::~LuaCallbackNesting()
{
    --luaCallbackNestingDetail::depth;
}
