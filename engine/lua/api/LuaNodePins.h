#pragma once
// The node module's pin functions: pin counts and descriptions, connections, the nodes behind
// a pin and the values that reach a node through its pins. A pin is named by id or name, or by
// a 1-based index in the functions whose names end in Ix.

struct lua_State;

int luaNodeConfigureEmptyPins(lua_State* L);
int luaNodeGetPinCount(lua_State* L);
int luaNodeGetPinInfo(lua_State* L);
int luaNodeGetPinInfoIx(lua_State* L);
int luaNodeConnectTo(lua_State* L);
int luaNodeConnectToIx(lua_State* L);
int luaNodeDisconnect(lua_State* L);
int luaNodeDisconnectIx(lua_State* L);
int luaNodeGetConnectedNode(lua_State* L);
int luaNodeGetConnectedNodeIx(lua_State* L);
int luaNodeGetInputNode(lua_State* L);
int luaNodeGetInputNodeIx(lua_State* L);
int luaNodeGetDestinationNodes(lua_State* L);
int luaNodeGetOwnedItem(lua_State* L);
int luaNodeGetOwnedItemIx(lua_State* L);
int luaNodeSetPinValue(lua_State* L);
int luaNodeSetPinValueIx(lua_State* L);
int luaNodeGetPinValue(lua_State* L);
int luaNodeGetPinValueIx(lua_State* L);
int luaNodeCopyFrom(lua_State* L);
int luaNodeCopyFromIx(lua_State* L);
