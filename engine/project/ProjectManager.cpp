#include "project/ProjectManager.h"

#include <utility>

#include "app/Log.h"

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
    if (!projectManagerDetail::theProjectManager)
        projectManagerDetail::theProjectManager = new ProjectManager();
}

void ProjectManager::deleteInstance()
{
    delete std::exchange(projectManagerDetail::theProjectManager, nullptr);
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
}

void ProjectManager::resetProject()
{
    closeProject();
    newProject();
}
