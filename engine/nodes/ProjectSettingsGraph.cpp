#include "nodes/ProjectSettingsGraph.h"

#include "nodes/NodeInfo.h"

ProjectSettingsGraph::ProjectSettingsGraph() : RootNodeGraph(settingsGraphInfo()) {}

const NodeGraphInfo& ProjectSettingsGraph::settingsGraphInfo()
{
    static const NodeGraphInfo info(GT_PROJECT_SETTINGS, PT_UNKNOWN, "", "Project settings", 0,
                                    NodeGraphInfo::INTERNAL, nullptr, nullptr, 0);
    return info;
}
