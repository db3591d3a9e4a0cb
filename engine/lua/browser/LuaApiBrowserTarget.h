#pragma once
// What the API browser is asked to show: a node or graph type for the "Items" tab, or a module
// member for the "Lua API" tab. A target naming a type is an item target; any other is a module
// target (an empty one shows the module list as it stands).

#include <string>
#include <utility>

#include "nodes/NodeTypes.h"

struct LuaApiBrowserTarget
{
    LuaApiBrowserTarget() = default;
    explicit LuaApiBrowserTarget(NodeType type) : nodeType(type) {}
    explicit LuaApiBrowserTarget(NodeGraphType type) : graphType(type) {}
    LuaApiBrowserTarget(std::string moduleName, std::string memberName)
        : module(std::move(moduleName)), member(std::move(memberName))
    {
    }

    bool isItem() const { return nodeType != NT_UNKNOWN || graphType != GT_UNKNOWN; }

    NodeType nodeType = NT_UNKNOWN;
    NodeGraphType graphType = GT_UNKNOWN;
    std::string module;
    std::string member;
};
