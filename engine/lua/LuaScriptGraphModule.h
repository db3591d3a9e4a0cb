#pragma once
// The module "scriptgraph", which only the scripts of scripted graphs see: the functions that a
// script calls on its script object to shape its graph, and the input linker set-up that the
// nodegraph module also uses for scripted graphs.

#include "api/zizuza.h"
#include "lua/api/LuaGraphLinkers.h"

struct lua_State;

// Sets up the graph's input linkers from the list at stack index 2 and gives each listed
// linker the pin info its description holds; leaves the list of linkers on the stack. Only
// while the graph may rearrange its inputs (during its script's init and evaluate); raises
// otherwise, and for a graph that is not scripted.
void luaSetScriptedInputLinkers(lua_State* L, Zizuza::ApiNodeGraph& graph, LinkerRange range);
