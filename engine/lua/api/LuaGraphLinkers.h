#pragma once
// Makes the input or output linker nodes of a graph match a list of linker descriptions from a
// script. Linkers whose name and type a description names again are kept (and with them their
// connections outside the graph), missing ones are created, unlisted ones destroyed, and all are
// placed in list order. Shared by the nodegraph module and the scripted graphs' own set-up.

#include <cstdint>
#include <limits>

#include "api/zizuza.h"

struct lua_State;
class NodePinInfo;

enum class LinkerDirection
{
    INPUT,
    OUTPUT,
};

// 1-based, inclusive positions in the graph's linker list.
struct LinkerRange
{
    int32_t first = 1;
    int32_t last = std::numeric_limits<int32_t>::max();
};

// The description list is stack index 2. Leaves an array on the stack whose element k is the
// linker that now stands for description k (nil where none could be created) and returns the
// positions of the first and the last linker placed from the list (first > last for an empty
// list). Lua errors end it part way: what earlier entries created or moved stays, nothing is
// destroyed yet.
LinkerRange luaSetGraphLinkers(lua_State* L, Zizuza::ApiNodeGraph& graph, LinkerDirection direction,
                               LinkerRange range);

// The static pin info that the fields "fromNodeType" and "fromPinId" of the table at the index
// name, in the current pin layout of that node type; raises when either names nothing.
const NodePinInfo& luaCheckReferencedPinInfo(lua_State* L, int table);
