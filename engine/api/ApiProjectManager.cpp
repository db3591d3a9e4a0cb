#include <string>

#include "api/ApiEditLock.h"
#include "api/ApiMessageThread.h"
#include "api/ApiPinAccess.h"
#include "api/ApiWindows.h"
#include "api/zizuza.h"
#include "base/FileName.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RootNodeGraph.h"
#include "project/Project.h"
#include "project/ProjectManager.h"

namespace Zizuza
{
namespace apiProjectManagerDetail
{
template <typename... Values>
void logProjectLine(const char* format, Values... values)
{
    if (LogFlags::apiProject != 0)
        Log::prefixed(LogFlags::apiProjectPrefix, format, values...);
}

Project* currentProject()
{
    ProjectManager* manager = ProjectManager::instance();
    return manager != nullptr ? manager->project.get() : nullptr;
}

ApiNode* nodeHandle(Node* node)
{
    return apiPinAccess::toHandle(node);
}
} // namespace apiProjectManagerDetail

using apiProjectManagerDetail::currentProject;
using apiProjectManagerDetail::logProjectLine;

ApiRootNodeGraph* ApiProjectManager::rootNodeGraph()
{
    Project* project = currentProject();
    RootNodeGraph* root = project != nullptr ? project->sceneGraph.get() : nullptr;
    return reinterpret_cast<ApiRootNodeGraph*>(static_cast<NodeItem*>(root));
}

ApiNode* ApiProjectManager::applicationPreferences()
{
    return apiProjectManagerDetail::nodeHandle(localPreferencesNode());
}

ApiNodeGraph* ApiProjectManager::projectSettings()
{
    Project* project = currentProject();
    return project != nullptr ? apiPinAccess::toHandle(static_cast<NodeGraph*>(project->settingsGraph.get()))
                              : nullptr;
}

ApiNode* ApiProjectManager::previewRenderTarget()
{
    Project* project = currentProject();
    return project != nullptr && project->settingsGraph
               ? apiProjectManagerDetail::nodeHandle(project->settingsGraph->previewRenderTargetNode())
               : nullptr;
}

ApiNode* ApiProjectManager::materialBall()
{
    return apiProjectManagerDetail::nodeHandle(materialBallMeshNode());
}

const char* ApiProjectManager::getCurrentProject()
{
    static std::string text;
    Project* project = currentProject();
    text = project != nullptr ? project->fileName.toString() : "";
    return text.c_str();
}

bool ApiProjectManager::resetProject()
{
    logProjectLine("Resetting project");
    apiWindows::closeProjectWindows();
    return apiMessageThread::run([] {
        // The old project's items go and the new one's come as one edit.
        const auto edit = apiEditLock::hold();
        ProjectManager* manager = ProjectManager::instance();
        if (manager == nullptr)
            return false;
        manager->resetProject();
        return true;
    });
}

bool ApiProjectManager::loadProject(const char* path)
{
    const char* pathText = path != nullptr ? path : "(null)";
    logProjectLine("Loading project from '%s'", pathText);
    // Without a name the project manager would ask the user for a file: a client names one.
    if (path == nullptr || *path == '\0')
    {
        Log::error("File '%s' not found", pathText);
        return false;
    }
    const FileName file(path);
    return apiMessageThread::run([&file] {
        const auto edit = apiEditLock::hold();
        ProjectManager* manager = ProjectManager::instance();
        return manager != nullptr && manager->loadProject(file);
    });
}

bool ApiProjectManager::saveProject(const char* path)
{
    const char* pathText = path != nullptr ? path : "(null)";
    logProjectLine("Saving project to '%s'", pathText);
    if (path == nullptr || *path == '\0')
    {
        Log::error("Can't save the project to '%s': no file name", pathText);
        return false;
    }
    const FileName file(path);
    return apiMessageThread::run([&file] {
        ProjectManager* manager = ProjectManager::instance();
        return manager != nullptr && manager->saveProject(file);
    });
}

bool ApiProjectManager::loadedFromPackage()
{
    ProjectManager* manager = ProjectManager::instance();
    return manager != nullptr && manager->loadedFromPackage();
}
} // namespace Zizuza
