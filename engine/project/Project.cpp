#include "project/Project.h"

#include "app/Log.h"
#include "nodes/EngineVersion.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"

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
    settingsGraph = std::make_unique<ProjectSettingsGraph>();
    sceneGraph = std::make_unique<RootNodeGraph>();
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
