/*
 * Each function that Lua calls reads its arguments from fixed stack positions, the node first and
 * the pin, if it takes one, second, and returns the number of results it pushed. The versions by
 * name and by index share one template and differ only in the resolver they pass to it, which
 * turns the pin argument into the 0-based index the node system expects. A wrong argument raises a
 * Lua error that doesn't return, so the pin is resolved before a node is changed.
 */
#include "lua/api/LuaNodePins.h"

#include <lua.hpp>

#include "lua/LuaChecks.h"
#include "lua/LuaTypeInfoProperties.h"
#include "lua/LuaValueConversion.h"
#include "lua/api/LuaNodeArguments.h"
#include "lua/api/LuaPinValues.h"

using Zizuza::ApiNode;

namespace luaNodePinsDetail
{
// A 1-based pin index that must name one of the node's pins.
unsigned int checkExistingPin(lua_State* L, int position, const ApiNode& node)
{
    // Turns the script's 1-based number into a 0-based index and raises the error for 0 itself.
    // For a node with two pins, 2 becomes 1 and passes the check below, while 3 becomes 2 and is
    // refused.
    const unsigned int index = luaCheckIndexArgument(L, position);
    if (index >= node.pinCount())
        luaL_error(L, "Invalid pin for node \"%s\"", node.name());
    return index;
}

// The node system's own cycle search runs as well: a connection that would let a node feed
// itself is refused like any other, instead of building a graph that never finishes evaluating.
void connect(lua_State* L, ApiNode& destination, unsigned int pinIndex, ApiNode& source)
{
    if (!destination.canConnectToIx(pinIndex, &source, true))
        luaL_error(L, "Can't connect node \"%s\" to node \"%s\"", destination.name(), source.name());
    destination.connectToIx(pinIndex, &source, true, true);
}

int pushPinInfo(lua_State* L, ApiNode& node, unsigned int pinIndex)
{
    luaPushProperties(L, LuaNodePinInfoProperties(&node, pinIndex));
    return 1;
}
// How a function names its pin: luaCheckPinIndex by id or name, checkExistingPin or
// luaAnyIndexOf by index.
using PinResolver = unsigned int (*)(lua_State* L, int position, const ApiNode& node);

template <PinResolver pinAt>
int getPinInfo(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    return pushPinInfo(L, *node, pinAt(L, 2, *node));
}

template <PinResolver pinAt>
int connectTo(lua_State* L)
{
    ApiNode* destination = luaCheckNode(L, 1);
    const unsigned int pinIndex = pinAt(L, 2, *destination);
    // The source is checked last but still before connect runs, so a nil source is reported as
    // argument 3 and leaves the pin's connection as it was.
    connect(L, *destination, pinIndex, *luaCheckNode(L, 3));
    return 0;
}

template <PinResolver pinAt>
int disconnect(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    // A null source removes the connection. It can't close a cycle, so this call doesn't go
    // through connect and its check.
    node->connectToIx(pinAt(L, 2, *node), nullptr, true, false);
    return 0;
}

// A node or graph found through a pin: connected, feeding (linkers skipped) or owned.
template <PinResolver pinAt, typename Found, Found* (ApiNode::*find)(unsigned int) const>
int pushFound(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    // The member function given as find decides what is looked up. Found is a parameter of its own
    // because a connected or feeding node is an ApiNode, while an owned item may be a graph and is
    // an ApiItem. A null result reaches the script as nil.
    luaPushItem(L, (node->*find)(pinAt(L, 2, *node)));
    return 1;
}

template <PinResolver pinAt>
int setPinValue(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    // Resolved in a statement of its own because C++ doesn't fix the order in which call arguments
    // are evaluated; this way a wrong pin is reported before a wrong evaluate.
    const unsigned int pinIndex = pinAt(L, 2, *node);
    // The value is passed on as stack position 3, not converted here. A wrong evaluate raises its
    // error before luaSetPinValue starts, so the value isn't set.
    luaSetPinValue(L, *node, pinIndex, 3, luaOptionalEvaluate(L, 4));
    return 0;
}

template <PinResolver pinAt>
int getPinValue(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    luaGetPinValue(L, *node, pinAt(L, 2, *node));
    return 1;
}

template <PinResolver pinAt>
int copyFrom(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    const unsigned int pinIndex = pinAt(L, 2, *node);
    // A failed copy gives null, which the script gets as nil instead of an error.
    luaPushItem(L, node->copyFromIx(pinIndex, luaCheckItem(L, 3), true));
    return 1;
}
} // namespace luaNodePinsDetail

namespace nodePinsDetail = luaNodePinsDetail;

int luaNodeConfigureEmptyPins(lua_State* L)
{
    luaCheckNode(L, 1)->configureEmptyPins();
    return 0;
}

int luaNodeGetPinCount(lua_State* L)
{
    lua_pushinteger(L, luaCheckNode(L, 1)->pinCount());
    return 1;
}

int luaNodeGetPinInfo(lua_State* L) { return nodePinsDetail::getPinInfo<luaCheckPinIndex>(L); }
int luaNodeGetPinInfoIx(lua_State* L) { return nodePinsDetail::getPinInfo<luaAnyIndexOf<ApiNode>>(L); }
int luaNodeConnectTo(lua_State* L) { return nodePinsDetail::connectTo<luaCheckPinIndex>(L); }
// By index this uses checkExistingPin, so an index past the last pin gives the "Invalid pin"
// message and not the one about a refused connection.
int luaNodeConnectToIx(lua_State* L) { return nodePinsDetail::connectTo<nodePinsDetail::checkExistingPin>(L); }
int luaNodeDisconnect(lua_State* L) { return nodePinsDetail::disconnect<luaCheckPinIndex>(L); }
int luaNodeDisconnectIx(lua_State* L) { return nodePinsDetail::disconnect<luaAnyIndexOf<ApiNode>>(L); }

int luaNodeGetConnectedNode(lua_State* L)
{
    return nodePinsDetail::pushFound<luaCheckPinIndex, ApiNode, &ApiNode::connectedNodeIx>(L);
}

int luaNodeGetConnectedNodeIx(lua_State* L)
{
    return nodePinsDetail::pushFound<nodePinsDetail::checkExistingPin, ApiNode, &ApiNode::connectedNodeIx>(L);
}

int luaNodeGetInputNode(lua_State* L)
{
    return nodePinsDetail::pushFound<luaCheckPinIndex, ApiNode, &ApiNode::inputNodeIx>(L);
}

int luaNodeGetInputNodeIx(lua_State* L)
{
    return nodePinsDetail::pushFound<nodePinsDetail::checkExistingPin, ApiNode, &ApiNode::inputNodeIx>(L);
}

int luaNodeGetOwnedItem(lua_State* L)
{
    return nodePinsDetail::pushFound<luaCheckPinIndex, Zizuza::ApiItem, &ApiNode::ownedItemIx>(L);
}

int luaNodeGetOwnedItemIx(lua_State* L)
{
    return nodePinsDetail::pushFound<nodePinsDetail::checkExistingPin, Zizuza::ApiItem, &ApiNode::ownedItemIx>(L);
}

int luaNodeGetDestinationNodes(lua_State* L)
{
    const ApiNode* node = luaCheckNode(L, 1);
    Zizuza::ApiNodeArray destinations;
    // Runs parallel to destinations: the name at an index belongs to the pin of the node at the
    // same index.
    const char** pinNames = nullptr;
    node->destinationNodes(destinations, pinNames);
    lua_createtable(L, int(destinations.size()), 0);
    for (size_t index = 0; index < destinations.size(); ++index)
    {
        lua_createtable(L, 0, 2);
        luaPushNode(L, destinations.get(index));
        lua_setfield(L, -2, "node");
        // lua_pushstring pushes nil for a null pointer, and assigning nil would leave the key pin
        // out of the table. The fallback keeps both keys in every entry.
        lua_pushstring(L, pinNames != nullptr && pinNames[index] != nullptr ? pinNames[index] : "");
        lua_setfield(L, -2, "pin");
        // Takes the finished entry off the stack and stores it in the result table, which is on
        // top again for the next round. Index 0 goes to slot 1, where Lua arrays begin.
        lua_rawseti(L, -2, int(index + 1));
    }
    return 1;
}

int luaNodeSetPinValue(lua_State* L) { return nodePinsDetail::setPinValue<luaCheckPinIndex>(L); }
int luaNodeSetPinValueIx(lua_State* L) { return nodePinsDetail::setPinValue<luaAnyIndexOf<ApiNode>>(L); }
int luaNodeGetPinValue(lua_State* L) { return nodePinsDetail::getPinValue<luaCheckPinIndex>(L); }
int luaNodeGetPinValueIx(lua_State* L) { return nodePinsDetail::getPinValue<luaAnyIndexOf<ApiNode>>(L); }
int luaNodeCopyFrom(lua_State* L) { return nodePinsDetail::copyFrom<luaCheckPinIndex>(L); }
int luaNodeCopyFromIx(lua_State* L) { return nodePinsDetail::copyFrom<luaAnyIndexOf<ApiNode>>(L); }
