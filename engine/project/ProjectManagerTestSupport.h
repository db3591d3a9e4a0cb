#pragma once
// The fixture of the tests that save and load through the project manager: the node system's
// live graph set-up, the scene file test types, a manager with a new project and a private
// folder.

#include <algorithm>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"
#include "project/ProjectTestSupport.h"
#include "project/SceneFileTestSupport.h"

namespace projectTest
{
class ProjectManagerTest : public liveGraphTest::LiveGraphTest
{
protected:
    TemporaryFolder folder;

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        sceneFileTest::registerSceneFileTypes();
        ProjectManager::createInstance();
        manager().newProject();
    }

    void TearDown() override
    {
        ProjectManager::deleteInstance();
        LiveGraphTest::TearDown();
    }

    static ProjectManager& manager() { return *ProjectManager::instance(); }
    static Project& project() { return *manager().project; }
    static RootNodeGraph& scene() { return *project().sceneGraph; }

    // The names in the folder (or a folder below it), sorted.
    std::vector<std::string> names(const std::string& below = "") const
    {
        std::vector<std::string> found;
        for (const auto& entry : boost::filesystem::directory_iterator(folder.folder + below))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
};
} // namespace projectTest
