#pragma once
// The pin info a graph script gives one input linker of its scripted graph, read from a Lua
// table: either the static pin info of an existing node type's pin, or one built from the
// table's settings together with the texts it points to.

#include <memory>

#include "nodes/NodeTypes.h"

struct lua_State;
class NodePinInfo;

// Shared by the graph's input records; null when the table describes no pin info (for
// example a float pin without a default value). The static pin infos of node types are
// referred to, not copied.
using ScriptedPinInfo = std::shared_ptr<const NodePinInfo>;

// Reads the table at the index; existingType is the linker's pin type, PT_UNKNOWN for none.
// Raises Lua errors for invalid tables.
ScriptedPinInfo luaReadScriptedPinInfo(lua_State* L, int table, NodePinType existingType);
