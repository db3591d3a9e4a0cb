#include "lua/api/LuaTimer.h"

#include <lua.hpp>

#include <climits>
#include <cmath>
#include <string>

#include "lua/LuaApiContext.h"
#include "lua/LuaScript.h"

LuaTimer::LuaTimer(lua_State* mainState, int tableReference) : L(mainState), reference(tableReference)
{
}

LuaTimer::~LuaTimer()
{
    stopTimer();
    luaL_unref(L, LUA_REGISTRYINDEX, reference);
}

int LuaTimer::intervalOf(double seconds)
{
    const double milliseconds = std::floor(seconds * 1000.0);
    if (!(milliseconds > 0.0))
        return 0;
    return milliseconds >= double(INT_MAX) ? INT_MAX : int(milliseconds);
}

void LuaTimer::setActive(lua_State* state, int userdataIndex)
{
    lua_rawgeti(state, LUA_REGISTRYINDEX, reference);
    if (userdataIndex != 0)
        lua_pushvalue(state, userdataIndex);
    else
        lua_pushnil(state);
    lua_setfield(state, -2, "active");
    lua_pop(state, 1);
}

void LuaTimer::start(lua_State* state, int userdataIndex, double seconds)
{
    setActive(state, userdataIndex);
    startTimer(intervalOf(seconds));
}

void LuaTimer::stop()
{
    stopTimer();
    setActive(L, 0);
}

void LuaTimer::destroy()
{
    stopTimer();
    if (inCallback)
        destroyRequested = true;
    else
        delete this;
}

bool LuaTimer::callScript(std::string& errorText)
{
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    const int table = lua_gettop(L);
    lua_getfield(L, table, "callback");
    lua_getfield(L, table, "n");
    const int count = int(lua_tointeger(L, -1));
    lua_pop(L, 1);
    lua_checkstack(L, count + 1);
    for (int index = 1; index <= count; ++index)
        lua_rawgeti(L, table, index);
    LuaApiContext* context = LuaApiContext::get(L);
    LuaScript* script = context != nullptr ? context->owner() : nullptr;
    const bool called = (script != nullptr ? script->callProtected(L, count, 0) : lua_pcall(L, count, 0, 0)) == 0;
    if (!called)
    {
        // Strings and numbers as Lua converts them; any other error value gives an empty text.
        const int type = lua_type(L, -1);
        errorText = type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(L, -1) : "";
    }
    lua_settop(L, top);
    return called;
}

void LuaTimer::timerCallback()
{
    // A callback still running (inside a blocking call that runs the message loop) is not
    // entered again.
    if (inCallback)
        return;
    inCallback = true;
    {
        // A tick is a callback: it draws on the budget of the script's last run. Closing the
        // state (which destroys this timer) waits until the scope has ended.
        LuaApiContext* context = LuaApiContext::get(L);
        const LuaScript::CallScope call(context != nullptr ? context->owner() : nullptr, false);
        std::string errorText;
        const bool called = callScript(errorText);
        if (!called && !destroyRequested)
        {
            stop();
            if (context != nullptr)
                context->showError("Timer callback error", errorText);
        }
    }
    inCallback = false;
    if (destroyRequested)
        delete this;
}
