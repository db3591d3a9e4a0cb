#include "project/Project.h"

#include "app/Log.h"
#include "nodes/EngineVersion.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeTypeRegistry.h"
#include "project/ProjectManager.h"

namespace projectDetail
{
// Plain stand-ins for the scene and settings root graphs, built in code (no factory).
const NodeGraphInfo& projectGraphInfo()
{
    static const NodeGraphInfo info(GT_STANDARD, PT_UNKNOWN, "", "Node graph", 98, 0, nullptr, nullptr, 0);
    return info;
}
} // namespace projectDetail

Project::Project() : version(int32_t(currentEngineVersion))
{
    createGraphs();
}

Project::~Project()
{
    settingsGraph.reset();
    sceneGraph.reset();
}

void Project::createGraphs()
{
    settingsGraph.reset();
    sceneGraph.reset();
    const NodeGraphInfo& info = projectDetail::projectGraphInfo();
    settingsGraph = std::make_unique<NodeGraph>(info, "Project settings", int32_t(currentEngineVersion));
    sceneGraph = std::make_unique<NodeGraph>(info, "", int32_t(currentEngineVersion));
    sceneGraph->setName("Scene");
    fileName.clear();
    version = int32_t(currentEngineVersion);
    loadedFromPackage = false;
    modified = false;
}

std::string Project::name() const
{
    FileName leaf = fileName.leafName();
    leaf.setSuffix("");
    return leaf.tokens().empty() ? "Unnamed Project" : leaf.fileName();
}

void Project::itemChanged(NodeItem* item)
{
    const NodeItem* top = item;
    // Bounded by the depth of the tree; owners never form a loop.
    while (top && top->owner())
        top = top->ownerItem();
    if (top && (top == sceneGraph.get() || top == settingsGraph.get()))
    {
        modified = true;
        if (ProjectManager* manager = ProjectManager::instance())
            manager->projectModified();
    }
}
