#pragma once
// The script of a scripted graph runs inside that graph's evaluation: deleting the graph, or an
// item that holds it, or replacing the whole project, would destroy the graph (and what it was
// doing) under it. Module functions that delete items or the project ask these first.

struct lua_State;

namespace Zizuza { class ApiItem; }

// Raises a Lua error when the item is a scripted graph whose script is running, or one of its
// owners (graphs and the nodes whose pins hold them, up to the root): the state's own graph, or
// any graph whose evaluation is under way further up the call chain. In a scene script (GRAPH
// mode) also the application's and the project's settings graphs and what they hold.
void luaCheckNotRunningGraph(lua_State* L, const Zizuza::ApiItem* item, const char* operation);
// Raises a Lua error when the state runs the script of any scripted graph.
void luaCheckNotGraphScript(lua_State* L, const char* operation);
