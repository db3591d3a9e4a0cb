#include "lua/LuaGraphScriptGuard.h"

#include <lua.hpp>

#include <set>

#include "api/zizuza.h"
#include "lua/LuaApiContext.h"
#include "lua/ScriptedGraph.h"

namespace luaGraphScriptGuard
{
// The next item up: the owning graph, or the node whose pin owns the item.
const Zizuza::ApiItem* holderOf(const Zizuza::ApiItem& item)
{
    if (const Zizuza::ApiNodeGraph* graph = item.graphOwner())
        return graph;
    unsigned int pinIndex = 0;
    return item.pinOwner(pinIndex);
}

const Zizuza::ApiItem* handleOf(const ScriptedGraph* graph)
{
    return reinterpret_cast<const Zizuza::ApiItem*>(static_cast<const NodeItem*>(graph));
}

bool holdsOrIs(const Zizuza::ApiItem* item, const Zizuza::ApiItem* graph)
{
    std::set<const Zizuza::ApiItem*> seen;
    for (const Zizuza::ApiItem* at = graph; at != nullptr && seen.insert(at).second; at = holderOf(*at))
        if (at == item)
            return true;
    return false;
}
// Whether the item is, or lies inside, the application's or the project's settings graph.
bool isSettingsItem(const Zizuza::ApiItem* item)
{
    const Zizuza::ApiNode* preferences = Zizuza::ApiProjectManager::applicationPreferences();
    const Zizuza::ApiItem* settingsGraphs[] = {preferences != nullptr ? preferences->graphOwner() : nullptr,
                                               Zizuza::ApiProjectManager::projectSettings()};
    for (const Zizuza::ApiItem* settings : settingsGraphs)
        if (settings != nullptr && holdsOrIs(settings, item))
            return true;
    return false;
}
} // namespace luaGraphScriptGuard

void luaCheckNotRunningGraph(lua_State* L, const Zizuza::ApiItem* item, const char* operation)
{
    const LuaApiContext* context = LuaApiContext::get(L);
    if (context == nullptr || item == nullptr)
        return;
    bool running = luaGraphScriptGuard::holdsOrIs(item, context->runningGraph());
    for (const ScriptedGraph* graph : ScriptedGraph::graphsEvaluating())
        running = running || luaGraphScriptGuard::holdsOrIs(item, luaGraphScriptGuard::handleOf(graph));
    if (running)
        luaL_error(L, "%s: not allowed on the scripted graph running this script or an item holding it", operation);
    // Settings are read from their graphs by kind: a deleted or replaced preferences node would
    // let the script's own stand in for it.
    if (context->scriptingMode() == LuaApiContext::GRAPH && luaGraphScriptGuard::isSettingsItem(item))
        luaL_error(L, "%s: a scene script may not change the application's or the project's settings", operation);
}

void luaCheckNotGraphScript(lua_State* L, const char* operation)
{
    const LuaApiContext* context = LuaApiContext::get(L);
    if (context != nullptr && context->scriptingMode() == LuaApiContext::GRAPH)
        luaL_error(L, "%s: not allowed in the script of a scripted graph", operation);
}
