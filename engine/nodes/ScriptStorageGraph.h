#pragma once
// The graph in a project's settings that keeps the project's scripts. It has no behaviour of its
// own beyond its type; what it holds is the script system's.

#include "nodes/NodeGraph.h"

class ScriptStorageGraph : public NodeGraph
{
public:
    ScriptStorageGraph(const NodeGraphInfo& info, NodeItemOwner* owner, const std::string& name, Vec2f position)
        : NodeGraph(info, owner, name, position)
    {
    }

    // Type GT_SCRIPT_STORAGE, default name "Storage", internal, registered at load.
    static const NodeGraphInfo& storageGraphInfo();
};
