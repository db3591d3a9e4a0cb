#include "lua/LuaGraphScript.h"

#include <lua.hpp>

#include "base/Log.h"
#include "base/MessageBox.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaChecks.h"
#include "lua/LuaStorage.h"
#include "lua/ScriptedGraph.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"

namespace {

Zizuza::ApiNodeGraph* handleOf(ScriptedGraph& graph)
{
    return reinterpret_cast<Zizuza::ApiNodeGraph*>(static_cast<NodeItem*>(&graph));
}

// As node graph userdata, recorded with the context, so that the script's handle fails once
// the graph is gone.
void pushGraph(lua_State* state, ScriptedGraph& graph)
{
    luaPushNodeGraph(state, handleOf(graph));
}

} // namespace

LuaGraphScript::LuaGraphScript(const std::string& scriptSource, const std::string& scriptId)
    : LuaScript(scriptSource, LuaApiContext::GRAPH, scriptId, nullptr), tableRef(LUA_NOREF)
{
}

LuaGraphScript::~LuaGraphScript()
{
    releaseTable();
}

void LuaGraphScript::releaseTable()
{
    if (luaState() != nullptr && tableRef != LUA_NOREF)
        luaL_unref(luaState(), LUA_REGISTRYINDEX, tableRef);
    tableRef = LUA_NOREF;
}

bool LuaGraphScript::callScript(int argumentCount, int resultCount)
{
    return callProtected(luaState(), argumentCount, resultCount) == 0;
}

void LuaGraphScript::reportError(ScriptedGraph& graph, const std::string& text)
{
    showMessage(juce::String("Lua script graph ") + juce::String(graph.name()), juce::String(text), nullptr,
                MessageType::Error);
}

void LuaGraphScript::reportLuaError(ScriptedGraph& graph)
{
    // A script may raise any value; one that is no string is reported as an empty text.
    reportError(graph, popErrorMessage());
}

// Each entry is a run of its own: the instruction budget starts again unless the state is
// already running (a callback of the script made the graph ask).
bool LuaGraphScript::init(ScriptedGraph& graph)
{
    const CallScope call(this, true);
    releaseTable();
    lua_State* state = luaState();
    if (state == nullptr)
        return false;
    lua_settop(state, 0);
    apiContext()->setScriptGraph(handleOf(graph));
    std::string errorText;
    int32_t errorLine = 0;
    if (!load(graph.name(), errorText, errorLine))
    {
        reportError(graph, errorText);
        return false;
    }
    if (!callScript(0, 1))
    {
        reportLuaError(graph);
        return false;
    }
    if (!lua_istable(state, -1))
    {
        lua_pop(state, 1);
        reportError(graph, "Script did not return a table");
        return false;
    }
    lua_pushvalue(state, -1);
    tableRef = luaL_ref(state, LUA_REGISTRYINDEX);
    // The object's own metatable goes first, and the fields are set raw: a metamethod the
    // script gave the table would run here, outside any protected call.
    luaL_getmetatable(state, metatableName);
    lua_setmetatable(state, -2);
    lua_pushliteral(state, "_graph");
    pushGraph(state, graph);
    lua_rawset(state, -3);
    lua_pushliteral(state, "_storage");
    lua_newtable(state);
    const char* stored = graph.attributes().valueById(A_SCRIPT_STORAGE).getString();
    if (stored != nullptr && *stored != '\0')
        luaStorageLoad(state, stored);
    lua_rawset(state, -3);
    lua_pop(state, 1);

    if (pushCallback("onInit"))
    {
        lua_rawgeti(state, LUA_REGISTRYINDEX, tableRef);
        pushGraph(state, graph);
        if (!callScript(2, 0))
        {
            reportLuaError(graph);
            releaseTable();
            return false;
        }
    }
    return true;
}

// Pushes the script object's field when it is a function; otherwise leaves the stack as it was.
bool LuaGraphScript::pushCallback(const char* name)
{
    lua_State* state = luaState();
    lua_rawgeti(state, LUA_REGISTRYINDEX, tableRef);
    lua_getfield(state, -1, name);
    lua_remove(state, -2);
    if (lua_isfunction(state, -1))
        return true;
    lua_pop(state, 1);
    return false;
}

bool LuaGraphScript::evaluate(ScriptedGraph& graph, bool& changed)
{
    const CallScope call(this, true);
    lua_State* state = luaState();
    if (state == nullptr || tableRef == LUA_NOREF)
        return false;
    lua_rawgeti(state, LUA_REGISTRYINDEX, tableRef);
    lua_getfield(state, -1, "onEvaluate");
    lua_remove(state, -2);
    if (lua_isfunction(state, -1))
    {
        lua_rawgeti(state, LUA_REGISTRYINDEX, tableRef);
        pushGraph(state, graph);
        if (!callScript(2, 1))
        {
            reportLuaError(graph);
            return false;
        }
    }
    changed = lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);

    lua_rawgeti(state, LUA_REGISTRYINDEX, tableRef);
    lua_getfield(state, -1, "_storage");
    const std::string stored = luaStorageSerialize(state);
    lua_pop(state, 2);
    AttributeValue& storage = graph.attributes().valueById(A_SCRIPT_STORAGE);
    storage.setString(stored.c_str());
    graph.attributes().noteWrite(storage);
    return true;
}

bool LuaGraphScript::callCallback(ScriptedGraph& graph, const char* name)
{
    lua_State* state = luaState();
    if (state == nullptr || tableRef == LUA_NOREF || !pushCallback(name))
        return true;
    lua_rawgeti(state, LUA_REGISTRYINDEX, tableRef);
    pushGraph(state, graph);
    if (!callScript(2, 0))
    {
        reportLuaError(graph);
        return false;
    }
    return true;
}

bool LuaGraphScript::shutdown(ScriptedGraph& graph)
{
    const CallScope call(this, true);
    return callCallback(graph, "onShutdown");
}
