#pragma once
// Owner of the current project: the one place that creates, replaces and closes it. It is the
// change manager's project link from its creation to its deletion, so the change manager
// delivers no event while no project manager exists.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nodes/ChangeLinks.h"
#include "project/ProjectCache.h"
#include "project/Project.h"

namespace juce { class Component; }
class Node;

// Told, on the thread that replaces the project, when the current project is about to go (its
// graphs still live) and when a new one has become current. The views that show a project's
// graphs drop what they hold of the old one and build again for the new one.
class ProjectObserver
{
public:
    virtual void projectClosing() = 0;
    virtual void projectOpened() = 0;

protected:
    ~ProjectObserver() = default;
};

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

    // A new, empty project; a project still open is closed first.
    void newProject();
    void closeProject();
    void resetProject();
    // Replaces the current project by one read from the file and records the file among the
    // recent files; false when the read failed (the project is then empty and unnamed).
    bool openProject(const FileName& file, const Project::ItemFiles& itemFiles);
    // Reads the file (asking for one when the name is empty) and, once it has loaded, closes the
    // current project and makes the file's current; the load's result. A missing file, a file
    // that does not load and a cancelled dialog keep the current project as it was.
    bool loadProject(const FileName& file);
    // Opens an existing ".rvs" or ".drux" file as loadProject does; false, with the current
    // project kept, for any other file and for a file that does not load.
    bool openFile(const std::string& path, const Project::ItemFiles& itemFiles);
    // The file of the project being read while it is built (the scene's scripts run then, before
    // it is the current project: a load keeps the one in hand until the file has loaded); empty
    // otherwise.
    const FileName& fileBeingOpened() const { return openingFile; }
    // Saves the current project to the file (a package by the suffix ".drux"); false, with the
    // previous file untouched, when the save failed. Relative names, here and in the loads,
    // are taken from the current folder.
    bool saveProject(const FileName& file);
    bool loadedFromPackage() const { return project && project->loadedFromPackage; }
    // Told on the message thread when the current project became modified.
    void projectModified() {}
    // Every change event's target: the first change inside the current project marks it modified.
    void itemChanged(NodeItem* target) override;

    // What the layers above run on the current project (a script's render loop, the render
    // target): stopped before a project closes, so nothing works on items being deleted. The
    // application sets it at start; without it a close only deletes the project.
    void setWorkStop(std::function<void()> stop) { workStop = std::move(stop); }

    // The user interface's scale images: kept for the manager's lifetime, emptied with each
    // closed project (null until the interface first asks).
    ProjectCache* scaleImageCache() const { return scaleImages.get(); }
    void setScaleImageCache(std::unique_ptr<ProjectCache> cache) { scaleImages = std::move(cache); }

    // Not owned; an observer removed while the others are told is not told afterwards.
    void addProjectObserver(ProjectObserver* observer);
    void removeProjectObserver(ProjectObserver* observer);

    // The component the project's dialogs centre on: the main window's, none without one.
    juce::Component* dialogParent() const { return parentOfDialogs; }
    void setDialogParent(juce::Component* parent) { parentOfDialogs = parent; }
    // The background image dialog of the user interface, registered at its start; it runs
    // modally on the project settings node, centred on the component.
    using BackgroundDialog = void (*)(Node* projectSettings, juce::Component* centreAround);
    static void setBackgroundDialog(BackgroundDialog dialog);
    // Lets the user choose the current project's background image; nothing without a dialog
    // parent.
    void chooseBackgroundImage();
    // The preferences dialog of the user interface, registered at its start; it runs modally,
    // centred on the component.
    using PreferencesDialog = void (*)(juce::Component* centreAround);
    static void setPreferencesDialog(PreferencesDialog dialog);
    // Shows the preferences; nothing without a dialog parent.
    void showPreferences();

private:
    std::unique_ptr<ProjectCache> scaleImages;
    std::vector<ProjectObserver*> projectObservers;
    juce::Component* parentOfDialogs = nullptr;
    std::function<void()> workStop;
    FileName openingFile;

    template <typename Call>
    void tellProjectObservers(Call call);
    // A project read from the absolute file while the current one stays; loadFailed() tells.
    std::unique_ptr<Project> readProject(const FileName& file, const Project::ItemFiles& itemFiles);
    // The project becomes current, its file first among the recent files.
    void makeCurrent(std::unique_ptr<Project> opened, const FileName& file);
    // The current project gives way to the file's only once that has loaded.
    bool replaceByFile(const FileName& file, const Project::ItemFiles& itemFiles);
};
