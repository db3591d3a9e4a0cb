#pragma once
// Owner of the current project: the one place that creates, replaces and closes it. It is the
// change manager's project link from its creation to its deletion, so the change manager
// delivers no event while no project manager exists.

#include <memory>

#include "nodes/ChangeLinks.h"
#include "project/ProjectCache.h"
#include "project/Project.h"

class ProjectManager : public ProjectLink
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
    // Every change event's target: the first change inside the current project marks it modified.
    void itemChanged(NodeItem* target) override;

    // The user interface's scale images: kept for the manager's lifetime, emptied with each
    // closed project (null until the interface first asks).
    ProjectCache* scaleImageCache() const { return scaleImages.get(); }
    void setScaleImageCache(std::unique_ptr<ProjectCache> cache) { scaleImages = std::move(cache); }

private:
    std::unique_ptr<ProjectCache> scaleImages;
};
