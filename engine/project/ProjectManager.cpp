#include "project/ProjectManager.h"

#include <algorithm>
#include <utility>

#include "base/FileBrowser.h"
#include "base/Log.h"
#include "base/MessageBox.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeIds.h"
#include "nodes/ChangeManager.h"
#include "nodes/ProjectSettingsGraph.h"
#include "project/CurrentFolder.h"

namespace projectManagerDetail
{
ProjectManager* theProjectManager = nullptr;
ProjectManager::BackgroundDialog backgroundDialog = nullptr;
ProjectManager::PreferencesDialog preferencesDialog = nullptr;
} // namespace projectManagerDetail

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

void ProjectManager::setBackgroundDialog(BackgroundDialog dialog)
{
    projectManagerDetail::backgroundDialog = dialog;
}

void ProjectManager::chooseBackgroundImage()
{
    if (parentOfDialogs == nullptr || projectManagerDetail::backgroundDialog == nullptr)
        return;
    Node* settings = project && project->settingsGraph ? project->settingsGraph->projectSettingsNode() : nullptr;
    projectManagerDetail::backgroundDialog(settings, parentOfDialogs);
}

void ProjectManager::setPreferencesDialog(PreferencesDialog dialog)
{
    projectManagerDetail::preferencesDialog = dialog;
}

void ProjectManager::showPreferences()
{
    if (parentOfDialogs != nullptr && projectManagerDetail::preferencesDialog != nullptr)
        projectManagerDetail::preferencesDialog(parentOfDialogs);
}

ProjectManager::~ProjectManager()
{
    closeProject();
}

void ProjectManager::newProject()
{
    // A second project beside a live one would leave two scene graphs registered.
    if (project)
    {
        Log::error("project \"%s\" is still active", project->name().c_str());
        closeProject();
    }
    project = std::make_unique<Project>();
    project->modified = false;
    tellProjectObservers([](ProjectObserver& observer) { observer.projectOpened(); });
}

bool ProjectManager::openProject(const FileName& file, const Project::ItemFiles& itemFiles)
{
    if (project)
    {
        Log::error("project \"%s\" is still active", project->name().c_str());
        closeProject();
    }
    const FileName absolute = absoluteFromCurrentFolder(file);
    makeCurrent(readProject(absolute, itemFiles), absolute);
    return !project->loadFailed();
}

std::unique_ptr<Project> ProjectManager::readProject(const FileName& file, const Project::ItemFiles& itemFiles)
{
    struct OpeningFile
    {
        FileName& slot;
        ~OpeningFile() { slot.clear(); }
    } opening{openingFile};
    openingFile = file;
    return std::make_unique<Project>(file, itemFiles);
}

void ProjectManager::makeCurrent(std::unique_ptr<Project> opened, const FileName& file)
{
    project = std::move(opened);
    if (Node* preferences = applicationSettingsGraph() != nullptr ? localPreferencesNode() : nullptr)
        addRecentFile(*preferences, A_RECENT_PROJECT_FILES, file);
    tellProjectObservers([](ProjectObserver& observer) { observer.projectOpened(); });
}

bool ProjectManager::replaceByFile(const FileName& file, const Project::ItemFiles& itemFiles)
{
    // Read aside first: a file that exists but does not load must not cost the user the project
    // in hand, unsaved changes and all. The project has said why the read failed.
    const FileName absolute = absoluteFromCurrentFolder(file);
    std::unique_ptr<Project> opened = readProject(absolute, itemFiles);
    if (opened->loadFailed())
    {
        Log::error("\"%s\" was not loaded; the project \"%s\" stays open as it was", absolute.toString().c_str(),
                   project ? project->name().c_str() : "");
        return false;
    }
    closeProject();
    makeCurrent(std::move(opened), absolute);
    return true;
}

bool ProjectManager::loadProject(const FileName& requested)
{
    FileName file = absoluteFromCurrentFolder(requested);
    if (file.isAbsolute() || !file.tokens().empty())
    {
        if (!file.isAbsolute())
            reportError("FileName::existsAsFile() can be called only on absolute file names");
        if (!file.isAbsolute() || !file.existsAsFile())
        {
            showMessage("File Error", "File '" + juce::String(file.toString()) + "' not found", nullptr,
                        MessageType::Error);
            return false;
        }
    }
    else
    {
        file = browseForFile("Open VazivuDodaro Scene", "*.rvs;*.drux", true, A_LAST_PROJECT_DIRECTORY, FileName());
        if (file.isEmpty())
            return false;
    }
    if (!replaceByFile(file, Project::ItemFiles()))
        return false;
    project->modified = false;
    return true;
}

bool ProjectManager::openFile(const std::string& path, const Project::ItemFiles& itemFiles)
{
    const FileName file = absoluteFromCurrentFolder(FileName(path));
    if (!file.isAbsolute())
        reportError("FileName::existsAsFile() can be called only on absolute file names");
    else if (file.existsAsFile() && (file.suffix(true) == ".rvs" || file.suffix(true) == ".drux"))
        return replaceByFile(file, itemFiles);
    const FileName leaf = file.leafName();
    showMessage("File error", "Wrong file type (" + juce::String(leaf.isEmpty() ? "" : leaf.fileName()) + ")", nullptr,
                MessageType::Information);
    return false;
}

bool ProjectManager::saveProject(const FileName& file)
{
    return project && project->save(absoluteFromCurrentFolder(file));
}

void ProjectManager::closeProject()
{
    if (workStop)
        workStop();
    if (scaleImages)
        scaleImages->clear();
    if (project)
        tellProjectObservers([](ProjectObserver& observer) { observer.projectClosing(); });
    project.reset();
}

void ProjectManager::addProjectObserver(ProjectObserver* observer)
{
    if (observer != nullptr && std::find(projectObservers.begin(), projectObservers.end(), observer) == projectObservers.end())
        projectObservers.push_back(observer);
}

void ProjectManager::removeProjectObserver(ProjectObserver* observer)
{
    projectObservers.erase(std::remove(projectObservers.begin(), projectObservers.end(), observer), projectObservers.end());
}

template <typename Call>
void ProjectManager::tellProjectObservers(Call call)
{
    // Over a copy: an observer may remove itself, or another, while it is told.
    const std::vector<ProjectObserver*> observers = projectObservers;
    for (ProjectObserver* observer : observers)
        if (std::find(projectObservers.begin(), projectObservers.end(), observer) != projectObservers.end())
            call(*observer);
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
