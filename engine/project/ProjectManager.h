#pragma once
// Owner of the current project: the one place that creates, replaces and closes it. The change
// manager delivers no event while no project manager exists.

#include <memory>

#include "project/Project.h"

class ProjectManager
{
public:
    std::unique_ptr<Project> project;

    static ProjectManager* instance();
    // Creates the manager when none exists; otherwise nothing.
    static void createInstance();
    static void deleteInstance();

    ProjectManager() = default;
    ProjectManager(const ProjectManager&) = delete;
    ProjectManager& operator=(const ProjectManager&) = delete;
    virtual ~ProjectManager();

    void newProject();
    void closeProject();
    void resetProject();
    bool loadedFromPackage() const { return project && project->loadedFromPackage; }
    // Told on the message thread when the current project became modified.
    void projectModified() {}
};
