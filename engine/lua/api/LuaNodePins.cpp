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

int luaNodeGetPinInfo(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    return nodePinsDetail::pushPinInfo(L, *node, luaCheckPinIndex(L, 2, *node));
}

int luaNodeGetPinInfoIx(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    return nodePinsDetail::pushPinInfo(L, *node, luaCheckIndexArgument(L, 2));
}

int luaNodeConnectTo(lua_State* L)
{
    ApiNode* destination = luaCheckNode(L, 1);
    const unsigned int pinIndex = luaCheckPinIndex(L, 2, *destination);
    nodePinsDetail::connect(L, *destination, pinIndex, *luaCheckNode(L, 3));
    return 0;
}

int luaNodeConnectToIx(lua_State* L)
{
    ApiNode* destination = luaCheckNode(L, 1);
    const unsigned int pinIndex = nodePinsDetail::checkExistingPin(L, 2, *destination);
    nodePinsDetail::connect(L, *destination, pinIndex, *luaCheckNode(L, 3));
    return 0;
}

int luaNodeDisconnect(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    node->connectToIx(luaCheckPinIndex(L, 2, *node), nullptr, true, false);
    return 0;
}

int luaNodeDisconnectIx(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    node->connectToIx(luaCheckIndexArgument(L, 2), nullptr, true, false);
    return 0;
}

int luaNodeGetConnectedNode(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    luaPushNode(L, node->connectedNodeIx(luaCheckPinIndex(L, 2, *node)));
    return 1;
}

int luaNodeGetConnectedNodeIx(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    luaPushNode(L, node->connectedNodeIx(nodePinsDetail::checkExistingPin(L, 2, *node)));
    return 1;
}

int luaNodeGetInputNode(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    luaPushNode(L, node->inputNodeIx(luaCheckPinIndex(L, 2, *node)));
    return 1;
}

int luaNodeGetInputNodeIx(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    luaPushNode(L, node->inputNodeIx(nodePinsDetail::checkExistingPin(L, 2, *node)));
    return 1;
}

int luaNodeGetDestinationNodes(lua_State* L)
{
    const ApiNode* node = luaCheckNode(L, 1);
    Zizuza::ApiNodeArray destinations;
    const char** pinNames = nullptr;
    node->destinationNodes(destinations, pinNames);
    lua_createtable(L, int(destinations.size()), 0);
    for (size_t index = 0; index < destinations.size(); ++index)
    {
        lua_createtable(L, 0, 2);
        luaPushNode(L, destinations.get(index));
        lua_setfield(L, -2, "node");
        lua_pushstring(L, pinNames != nullptr && pinNames[index] != nullptr ? pinNames[index] : "");
        lua_setfield(L, -2, "pin");
        lua_rawseti(L, -2, int(index + 1));
    }
    return 1;
}

int luaNodeGetOwnedItem(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    luaPushItem(L, node->ownedItemIx(luaCheckPinIndex(L, 2, *node)));
    return 1;
}

int luaNodeGetOwnedItemIx(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    luaPushItem(L, node->ownedItemIx(nodePinsDetail::checkExistingPin(L, 2, *node)));
    return 1;
}

int luaNodeSetPinValue(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    const unsigned int pinIndex = luaCheckPinIndex(L, 2, *node);
    luaSetPinValue(L, *node, pinIndex, 3, luaOptionalEvaluate(L, 4));
    return 0;
}

int luaNodeSetPinValueIx(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    const unsigned int pinIndex = luaCheckIndexArgument(L, 2);
    luaSetPinValue(L, *node, pinIndex, 3, luaOptionalEvaluate(L, 4));
    return 0;
}

int luaNodeGetPinValue(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    luaGetPinValue(L, *node, luaCheckPinIndex(L, 2, *node));
    return 1;
}

int luaNodeGetPinValueIx(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    luaGetPinValue(L, *node, luaCheckIndexArgument(L, 2));
    return 1;
}

int luaNodeCopyFrom(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    const unsigned int pinIndex = luaCheckPinIndex(L, 2, *node);
    luaPushItem(L, node->copyFromIx(pinIndex, luaCheckItem(L, 3), true));
    return 1;
}

int luaNodeCopyFromIx(lua_State* L)
{
    ApiNode* node = luaCheckNode(L, 1);
    const unsigned int pinIndex = luaCheckIndexArgument(L, 2);
    luaPushItem(L, node->copyFromIx(pinIndex, luaCheckItem(L, 3), true));
    return 1;
}
