// The module "common": print, also the global print of every script.
#include <lua.hpp>

#include <cstdio>
#include <string>

#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/LuaComponent.h"
#include "lua/api/LuaModuleDeclaration.h"

namespace luaCommonModule
{

// The metatable decides the kind before the matching check function fetches the object. That check
// raises an error for a node that is already destroyed, so its name isn't read.
std::string printedUserdata(lua_State* L, int index)
{
    if (luaHasMetatable(L, index, "zizuza.node"))
    {
        Zizuza::ApiNode* node = luaCheckNode(L, index);
        return std::string(node->name()) + " (" + Zizuza::ApiInfo::getNodeTypeName(node->type()) + ")";
    }
    if (luaHasMetatable(L, index, "zizuza.nodegraph"))
    {
        Zizuza::ApiNodeGraph* graph = luaCheckNodeGraph(L, index);
        return std::string(graph->name()) + " (" + Zizuza::ApiInfo::getGraphTypeName(graph->type()) + ")";
    }
    if (luaHasMetatable(L, index, "zizuza.gui"))
    {
        const LuaComponent* component = luaCheckComponent(L, index);
        return component->name() + " (" + component->typeName() + ")";
    }
    // Other userdata, a timer for example, gets a fixed text instead of an error.
    return "unknown-userdata";
}

// Leaves the stack as it found it, since commonPrint goes on to read the other arguments by index.
std::string printedText(lua_State* L, int index)
{
    switch (lua_type(L, index))
    {
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TLIGHTUSERDATA:
    {
        // Room for the 0x prefix, 16 digits of a 64-bit address and the terminator; 4096 prints as
        // 0x1000 here.
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%p", lua_touserdata(L, index));
        return buffer;
    }
    case LUA_TNUMBER:
    {
        // Lua's own conversion, on a copy so that the argument stays a number.
        lua_pushvalue(L, index);
        // The text is copied before the pop, because the stack slot is what keeps Lua's string
        // alive.
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    case LUA_TSTRING:
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        // Built with its length, so zero bytes inside the string are kept.
        return std::string(text, length);
    }
    case LUA_TTABLE: return "table";
    case LUA_TFUNCTION: return "function";
    case LUA_TTHREAD: return "thread";
    case LUA_TUSERDATA: return printedUserdata(L, index);
    }
    // Reached only for a type without a case above. The error doesn't return, which the next line
    // tells the compiler.
    luaL_error(L, "invalid value to print");
    __builtin_unreachable();
}

int commonPrint(lua_State* L)
{
    std::string line;
    // Starts as true, so a call without arguments prints nothing either. The line itself can't
    // decide this: print('', '') joins to a single space, yet counts as empty.
    bool onlyEmptyTexts = true;
    const int count = lua_gettop(L);
    for (int index = 1; index <= count; ++index)
    {
        const std::string text = printedText(L, index);
        onlyEmptyTexts = onlyEmptyTexts && text.empty();
        // The space goes before each argument but the first, even next to an empty one: false, ''
        // and 'x' give two spaces in a row.
        line += (index > 1 ? " " : "") + text;
    }
    if (onlyEmptyTexts)
        return 0;
    // Without a context there is nobody to print to, and the line is dropped.
    if (LuaApiContext* context = LuaApiContext::get(L))
        context->print(line);
    return 0;
}

int registerModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule("common", "Provides common functionality used everywhere in scripts.");
    luaDeclareFunctions("common", {{"print", commonPrint,
                                    "Prints a value, value can be of type (number, boolean, table, string, function, "
                                    "thread, nil).",
                                    {{"value", "multi", "Value to print in the output window."}}, {}}});
    return 0;
}

// Its initialisation registers the module at program start; the value is not used.
const int registered = registerModule();
} // namespace luaCommonModule
