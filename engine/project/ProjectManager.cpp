#include "project/ProjectManager.h"

#include <utility>

#include "app/Log.h"
#include "nodes/ChangeManager.h"

namespace projectManagerDetail
{
ProjectManager* theProjectManager = nullptr;
}

ProjectManager* ProjectManager::instance()
{
    return projectManagerDetail::theProjectManager;
}

void ProjectManager::createInstance()
{
    if (projectManagerDetail::theProjectManager)
        return;
    projectManagerDetail::theProjectManager = new ProjectManager();
    ChangeManager::setProjectLink(projectManagerDetail::theProjectManager);
}

void ProjectManager::deleteInstance()
{
    ProjectManager* manager = std::exchange(projectManagerDetail::theProjectManager, nullptr);
    // Unlinked before the delete, as the instance is already gone: events sent while the
    // project is destroyed reach nobody.
    ChangeManager::removeProjectLink(manager);
    delete manager;
}

ProjectManager::~ProjectManager()
{
    closeProject();
}

void ProjectManager::newProject()
{
    if (project)
        Log::error("project \"%s\" is still active", project->name().c_str());
    project = std::make_unique<Project>();
    project->modified = false;
}

void ProjectManager::closeProject()
{
    project.reset();
    if (scaleImages)
        scaleImages->clear();
}

void ProjectManager::itemChanged(NodeItem* target)
{
    if (project && !project->modified)
        project->itemChanged(target);
}

void ProjectManager::resetProject()
{
    closeProject();
    newProject();
}
