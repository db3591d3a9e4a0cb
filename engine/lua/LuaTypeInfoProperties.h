#pragma once
// The static descriptions the node system keeps for its types, as read-only tables for
// scripts: a node type, a graph type, one pin of a node type or of a node, one attribute of a
// node type or graph type. Each mirrors one record of the public interface; where there is no
// record (an unregistered type, the documentation constructors) every number is 0, every flag
// false and every text empty. Unsigned record fields are carried bit for bit, so a version that
// never ended reads -1 and a colour with a high alpha byte is negative.

#include <cstdint>

#include "lua/LuaProperties.h"
#include "nodes/NodeTypes.h"

namespace Zizuza { class ApiNode; struct ApiAttributeInfo; }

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

// The index arguments are 0-based indices into the type's or node's pins or attributes.
class LuaNodePinInfoProperties : public LuaProperties
{
public:
    LuaNodePinInfoProperties();
    // A static pin of the type: never dynamic.
    LuaNodePinInfoProperties(NodeType type, uint32_t pinIndex);
    // A pin at or past the node's static pins is dynamic: its label stands for name and label.
    LuaNodePinInfoProperties(Zizuza::ApiNode* node, uint32_t pinIndex);
};

class LuaAttributeInfoProperties : public LuaProperties
{
public:
    LuaAttributeInfoProperties();
    LuaAttributeInfoProperties(NodeType type, uint32_t attributeIndex);
    LuaAttributeInfoProperties(NodeGraphType type, uint32_t attributeIndex);
    // An item's own record: some items (imported scene graphs) list their attributes in another
    // order than their type does.
    explicit LuaAttributeInfoProperties(const Zizuza::ApiAttributeInfo* info);
};
