/*
 * Converts script arguments to engine values; an optional argument is absent only when the stack
 * is shorter than its position, so an explicit nil is still checked.
 */
#include "lua/api/LuaNodeArguments.h"

#include <lua.hpp>

#include <limits>

#include "lua/LuaChecks.h"

unsigned int luaCheckIndexArgument(lua_State* L, int position)
{
    const lua_Integer index = luaL_checkinteger(L, position);
    if (index < 1)
        luaL_error(L, "invalid index");
    constexpr auto last = lua_Integer(std::numeric_limits<unsigned int>::max());
    // Script index 1 gives 0 and 5 gives 4; with a 32-bit unsigned int, 4294967296 gives
    // 4294967295.
    return unsigned(index > last ? last : index - 1);
}

unsigned int luaOptionalIndexArgument(lua_State* L, int position)
{
    return lua_gettop(L) >= position ? luaCheckIndexArgument(L, position) : 0;
}

bool luaOptionalEvaluate(lua_State* L, int position)
{
    return lua_gettop(L) >= position ? luaCheckBool(L, position) : true;
}
