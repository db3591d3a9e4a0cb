#include "nodes/ScriptStorageGraph.h"

#include "nodes/NodeInfo.h"

namespace {

NodeGraph* createScriptStorageGraph(const NodeGraphInfo& info, NodeItemOwner* owner, const std::string& name, bool,
                                    Vec2f position)
{
    return new ScriptStorageGraph(info, owner, name, position);
}

// Built while the library loads; its construction registers the type.
const NodeGraphInfo& registeredStorageInfo = ScriptStorageGraph::storageGraphInfo();

} // namespace

const NodeGraphInfo& ScriptStorageGraph::storageGraphInfo()
{
    static const NodeGraphInfo info(GT_SCRIPT_STORAGE, PT_UNKNOWN, "", "Storage", 0, NodeGraphInfo::INTERNAL,
                                    &createScriptStorageGraph, nullptr, 0);
    return info;
}
