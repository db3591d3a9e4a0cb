// The module "timer": script timers (LuaTimer) in userdata of the metatable "zizuza.timer". The
// userdata holds the timer's address; collection, or an explicit call of __gc, destroys the
// timer once and clears the address, so later calls on the handle raise an error instead of
// reaching a destroyed timer.
#include <lua.hpp>

#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/api/LuaModuleDeclaration.h"
#include "lua/api/LuaTimer.h"

namespace luaTimerModule
{
constexpr const char* moduleName = "timer";
constexpr const char* metatableName = "zizuza.timer";

LuaTimer** checkSlot(lua_State* L, int index)
{
    return static_cast<LuaTimer**>(luaL_checkudata(L, index, metatableName));
}

LuaTimer& checkTimer(lua_State* L, int index)
{
    LuaTimer* timer = *checkSlot(L, index);
    if (timer == nullptr)
        luaL_error(L, "timer is already destroyed.");
    return *timer;
}

// Timers call back into the script's main state: a coroutine that created one may be gone by
// the time it ticks.
lua_State* mainStateOf(lua_State* L)
{
    const LuaApiContext* context = LuaApiContext::get(L);
    return context != nullptr ? context->state() : L;
}

int create(lua_State* L)
{
    const double seconds = lua_isnoneornil(L, 1) ? 0.0 : luaL_checknumber(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    const int count = lua_gettop(L) - 2;

    lua_createtable(L, count, 3);
    const int table = lua_gettop(L);
    lua_pushvalue(L, 2);
    lua_setfield(L, table, "callback");
    for (int index = 1; index <= count; ++index)
    {
        lua_pushvalue(L, index + 2);
        lua_rawseti(L, table, index);
    }
    lua_pushinteger(L, count);
    lua_setfield(L, table, "n");

    auto** slot = static_cast<LuaTimer**>(lua_newuserdata(L, sizeof(LuaTimer*)));
    *slot = nullptr;
    const int userdata = lua_gettop(L);
    luaL_getmetatable(L, metatableName);
    lua_setmetatable(L, userdata);
    // The registry of the main state is the one of every coroutine.
    lua_pushvalue(L, table);
    *slot = new LuaTimer(mainStateOf(L), luaL_ref(L, LUA_REGISTRYINDEX));
    if (seconds > 0)
        (*slot)->start(L, userdata, seconds);
    return 1;
}

int start(lua_State* L)
{
    LuaTimer& timer = checkTimer(L, 1);
    timer.start(L, luaAbsIndex(L, 1), luaL_checknumber(L, 2));
    return 0;
}

int stop(lua_State* L)
{
    checkTimer(L, 1).stop();
    return 0;
}

int collect(lua_State* L)
{
    LuaTimer** slot = checkSlot(L, 1);
    LuaTimer* timer = *slot;
    *slot = nullptr;
    if (timer != nullptr)
        timer->destroy();
    return 0;
}

int registerModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule(moduleName,
                       "Call functions after certain time-outs.\n\nTimers can't run while other Lua code is running. "
                       "Setting a timer is meaningful in these situations:\n  - standalone scripts can receive timer "
                       "events during blocking function calls (such as zizuza.render.start or "
                       "window:showWindow());\n  - scripted graphs can receive timer events between onEvaluate "
                       "calls.");
    luaDeclareFunctions(
        moduleName,
        {
            {"create",
             create,
             "Creates a timer which calls a function at a regular interval. The timer starts when seconds is above 0.",
             {{"seconds", "number", "Interval in seconds (nil or 0: the timer is not started)."},
              {"callback", "function", "Function to call."},
              {"args", "multi", "(optional) Arguments passed to the callback."}},
             {{"timer", "timer", "The new timer."}}},
            {"start",
             start,
             "Starts the timer or changes the interval of a running timer.",
             {{"timer", "timer", "The timer."}, {"seconds", "number", "Interval in seconds."}},
             {}},
            {"stop", stop, "Stops the timer.", {{"timer", "timer", "The timer."}}, {}},
            {"__gc", collect, "Destroys the timer.", {{"timer", "timer", "The timer."}}, {}},
        });
    return 0;
}

const int registered = registerModule();
} // namespace luaTimerModule
