#pragma once
// The static descriptions the node system keeps for its types, as read-only tables for
// scripts: a node type, a graph type, one static pin of a node type, one attribute of a node
// type or graph type. Each mirrors one record of the public interface; where there is no record
// (an unregistered type, an index out of range, the documentation constructors) every number is
// 0, every flag false, every text and array empty. Unsigned record fields are carried bit for
// bit, so a version that never ended reads -1.

#include <cstdint>

#include "lua/LuaProperties.h"
#include "nodes/NodeTypes.h"

class LuaNodeInfoProperties : public LuaProperties
{
public:
    explicit LuaNodeInfoProperties(NodeType type);
};

class LuaNodeGraphInfoProperties : public LuaProperties
{
public:
    explicit LuaNodeGraphInfoProperties(NodeGraphType type);
};

// The index arguments are 0-based indices into the type's pins or attributes.
class LuaNodePinInfoProperties : public LuaProperties
{
public:
    LuaNodePinInfoProperties();
    LuaNodePinInfoProperties(NodeType type, uint32_t pinIndex);
};

class LuaAttributeInfoProperties : public LuaProperties
{
public:
    LuaAttributeInfoProperties();
    LuaAttributeInfoProperties(NodeType type, uint32_t attributeIndex);
    LuaAttributeInfoProperties(NodeGraphType type, uint32_t attributeIndex);
};
