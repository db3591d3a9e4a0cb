#include "lua/LuaApiContext.h"

#include <lua.hpp>

#include "lua/LuaApiRegistry.h"
#include "lua/api/LuaApiTestSupport.h"

namespace luaApiContextTest
{
void setRegistryEntry(lua_State* L, LuaApiContext* context)
{
    lua_pushlightuserdata(L, const_cast<char*>(&LuaApiContext::fastRegistryKey));
    if (context != nullptr)
        lua_pushlightuserdata(L, context);
    else
        lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Whether fromFunction still finds the context while the registry has lost its entry.
int findsContextWithoutRegistry(lua_State* L)
{
    LuaApiContext* context = LuaApiContext::get(L);
    setRegistryEntry(L, nullptr);
    const bool found = context != nullptr && LuaApiContext::fromFunction(L) == context;
    setRegistryEntry(L, context);
    lua_pushboolean(L, found);
    return 1;
}

int findsTheRegisteredContext(lua_State* L)
{
    LuaApiContext* context = LuaApiContext::fromFunction(L);
    lua_pushboolean(L, context != nullptr && context == LuaApiContext::get(L));
    return 1;
}

const int contextModuleRegistered = [] {
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule("contexttest", "Functions of the script context tests.");
    registry.addFunction("contexttest", "withoutRegistry", findsContextWithoutRegistry);
    registry.addFunction("contexttest", "registered", findsTheRegisteredContext);
    return 0;
}();

class LuaApiContextTest : public luaApiTest::ScriptTest
{
};

TEST_F(LuaApiContextTest, ModuleFunctionsCarryTheirContextAndOthersLookItUp)
{
    // The same native functions, pushed without a closure of the context.
    setGlobal("plainWithoutRegistry", findsContextWithoutRegistry);
    setGlobal("plainRegistered", findsTheRegisteredContext);
    EXPECT_EQ(run("local m = zizuza.contexttest "
                  "print(m.withoutRegistry(), m.registered(), plainWithoutRegistry(), plainRegistered())"),
              "true true false true");
}

// The closures hand the context's address to a script with the debug library; however it is
// dressed up, it must not pass for an engine object.
TEST_F(LuaApiContextTest, ALightUserdataIsNoHandleWhateverItsMetatable)
{
    EXPECT_EQ(run("g = zizuza.nodegraph.createRootGraph() "
                  "local _, address = debug.getupvalue(zizuza.nodegraph.destroy, 1) "
                  "debug.setmetatable(address, getmetatable(g)) "
                  "print(type(address), pcall(zizuza.nodegraph.destroy, address)) "
                  "print(pcall(function() return address.name end)) "
                  "debug.setmetatable(address, nil)"),
              "userdata false bad argument #1 to '?' (zizuza.nodegraph expected, got userdata)\n"
              "false s:1: bad argument #1 to '__index' (zizuza.nodegraph or zizuza.node expected.)");
}
} // namespace luaApiContextTest
