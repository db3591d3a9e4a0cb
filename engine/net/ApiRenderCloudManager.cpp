#include "api/ApiMessageThread.h"
#include "api/zizuza.h"
#include "base/Log.h"
#include "net/RenderCloudManager.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RootNodeGraph.h"
#include "project/Project.h"
#include "project/ProjectManager.h"

#include <string>

namespace Zizuza
{
namespace apiRenderCloudManagerDetail
{
RenderCloudManager* manager()
{
    RenderCloudManager* cloud = RenderCloudManager::instance();
    if (cloud == nullptr)
        Log::error("The render cloud is not available: the engine has not been started");
    return cloud;
}

std::string textOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace apiRenderCloudManagerDetail

using apiRenderCloudManagerDetail::manager;

bool ApiRenderCloudManager::login()
{
    RenderCloudManager* cloud = manager();
    return cloud != nullptr && cloud->login(nullptr);
}

void ApiRenderCloudManager::cancelLogin()
{
    if (RenderCloudManager* cloud = manager())
        cloud->cancelLogin();
}

bool ApiRenderCloudManager::user(const char*& name)
{
    name = nullptr;
    RenderCloudManager* cloud = manager();
    return cloud != nullptr && cloud->user(name);
}

bool ApiRenderCloudManager::logout()
{
    RenderCloudManager* cloud = manager();
    return cloud == nullptr || cloud->logout();
}

void ApiRenderCloudManager::uploadCurrentProject(char* parentGuid, char* rootGuid,
                                                 bool (*progress)(const char* text, float fraction, void* userData),
                                                 void (*finished)(bool success, char* guid, char* parentGuid,
                                                                  char* rootGuid, const char* message,
                                                                  void* userData),
                                                 void* userData)
{
    using apiRenderCloudManagerDetail::textOrEmpty;
    RenderCloudManager* cloud = manager();
    if (cloud == nullptr)
        return;
    RenderCloudManager::UpdateCallback update;
    if (progress != nullptr)
        update = [progress, userData](const char* text, float percent) { return progress(text, percent, userData); };
    RenderCloudManager::FinishCallback finish;
    if (finished != nullptr)
        // The manager hands the root GUID before the parent GUID; the client's signature has
        // the parent first.
        finish = [finished, userData](bool success, const char* guid, const char* root, const char* parent,
                                      const char* fileName) {
            finished(success, const_cast<char*>(guid), const_cast<char*>(parent), const_cast<char*>(root), fileName,
                     userData);
        };
    // The copy and the version lookup run where the project is edited, after any version write
    // an earlier upload posted there.
    apiMessageThread::run([&] {
        ProjectManager* projects = ProjectManager::instance();
        Project* project = projects != nullptr ? projects->project.get() : nullptr;
        if (project == nullptr || !project->sceneGraph)
            return false;
        cloud->uploadCurrentProject(project->sceneGraph->name(), *project->sceneGraph, project->settingsGraph.get(),
                                    textOrEmpty(parentGuid), textOrEmpty(rootGuid), std::move(update),
                                    std::move(finish));
        return true;
    });
}

bool ApiRenderCloudManager::newRenderTask(char* name)
{
    RenderCloudManager* cloud = manager();
    return cloud != nullptr && cloud->newRenderTask(apiRenderCloudManagerDetail::textOrEmpty(name));
}
} // namespace Zizuza
