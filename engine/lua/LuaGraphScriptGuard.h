#pragma once
// The script of a scripted graph runs inside that graph's evaluation: deleting the graph, or an
// item that holds it, or replacing the whole project, would destroy the running script's own
// state under it. Module functions that delete items or the project ask these first.

struct lua_State;

namespace Zizuza { class ApiItem; }

// Raises a Lua error when the state runs a scripted graph's script and the item is that graph
// or one of its owners (graphs and the nodes whose pins hold them, up to the root).
void luaCheckNotRunningGraph(lua_State* L, const Zizuza::ApiItem* item, const char* operation);
// Raises a Lua error when the state runs the script of any scripted graph.
void luaCheckNotGraphScript(lua_State* L, const char* operation);
