#include "app/ZizuzaApp.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/AppTestSupport.h"
#include "app/Clipboard.h"
#include "base/IconSet.h"
#include "base/ResourceData.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/ConstRefArray.h"
#include "nodes/Node.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/RootNodeGraph.h"
#include "nodetypes/PreviewSettingsGraph.h"
#include "lua/LuaScriptManager.h"
#include "net/RenderCloudManager.h"
#include "project/ProjectManager.h"
#include "render/PreviewJobManager.h"
#include "render/Statistics.h"
#include "ui/RenderTargetManager.h"

namespace appTest
{

// Every service the start creates, by name: null before start and after stop.
std::vector<std::pair<const char*, const void*>> services(const ZizuzaApp& app)
{
    return {{"change manager", app.changeManager()},
            {"clipboard", app.clipboard()},
            {"icon set", app.iconSet()},
            {"look and feel", app.lookAndFeel()},
            {"preview job manager", app.previewJobManager()},
            {"render-cloud manager", app.renderCloudManager()},
            {"render target manager", app.renderTargetManager()},
            {"script manager", app.scriptManager()},
            {"work-pane registry", app.workPaneRegistry()},
            {"statistics", app.statistics()},
            {"application settings graph", app.applicationSettings()},
            {"material preview graph", app.materialPreviewGraph()}};
}

// What the layers below reach of the application, beside what the application itself holds.
std::vector<std::pair<const char*, std::pair<const void*, const void*>>> registrations(const ZizuzaApp& app)
{
    return {{"icon set", {IconSet::instance(), app.iconSet()}},
            {"preview job manager", {PreviewJobManager::instance(), app.previewJobManager()}},
            {"render-cloud manager", {RenderCloudManager::instance(), app.renderCloudManager()}},
            {"script manager", {LuaScriptManager::instance(), app.scriptManager()}},
            {"statistics", {Statistics::instance(), app.statistics()}},
            {"application settings graph", {applicationSettingsGraph(), app.applicationSettings()}},
            {"material preview graph", {materialPreviewGraph(), app.materialPreviewGraph()}}};
}

void expectAllServices(const ZizuzaApp& app, bool present)
{
    for (const auto& service : services(app))
        EXPECT_EQ(service.second != nullptr, present) << service.first;
    for (const auto& registered : registrations(app))
        EXPECT_EQ(registered.second.first, registered.second.second) << registered.first;
    EXPECT_EQ(ProjectManager::instance() != nullptr, present);
}

TEST(VersionText, MajorMinorAndAPatchOnlyWhenThereIsOne)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {2250000, "2.25"}, {2250001, "2.25.1"}, {2050000, "2.5"}, {1200000, "1.20"}, {0, "0.0"}, {4294967295u, "4294.96.7295"}};
    for (const auto& c : cases)
        EXPECT_EQ(versionText(c.first), c.second) << c.first;
    EXPECT_EQ(ZizuzaApp::applicationTitle(), "VazivuDodaro 2.25");
}

TEST_F(StartedAppTest, StartBringsUpEveryServiceAndLogsTheTitleLine)
{
    expectAllServices(zizuzaApp(), true);
    EXPECT_TRUE(zizuzaApp().isStarted());
    EXPECT_EQ(zizuzaApp().clientIdentifier(), "test client");
    ASSERT_NE(ProjectManager::instance()->project, nullptr);
    // The title line comes right after the log's start banner, followed by an empty line.
    size_t title = 0;
    while (title < logLines().size() && logLines()[title].find("VazivuDodaro 2.25 (2250000)") == std::string::npos)
        ++title;
    ASSERT_LT(title + 1, logLines().size());
    EXPECT_EQ(logLines()[title + 1].find_first_not_of(' '), std::string::npos) << logLines()[title + 1];
}

TEST_F(StartedAppTest, ASecondStartFailsAndLeavesTheServicesRunning)
{
    ChangeManager* changes = zizuzaApp().changeManager();
    std::string secondError;
    EXPECT_FALSE(zizuzaApp().start("again", secondError));
    EXPECT_EQ(secondError, "Tried to start Zizuza application multiple times.");
    EXPECT_EQ(zizuzaApp().changeManager(), changes);
    expectAllServices(zizuzaApp(), true);
    // The second start set logging up anew; the collector registered before the first start
    // stays registered.
    EXPECT_EQ(countLinesContaining("Tried to start Zizuza application multiple times."), 1);
}

TEST(ZizuzaAppLifecycle, StopClearsEveryServiceAndAStartAfterItBuildsThemAgain)
{
    std::string errorText;
    expectAllServices(zizuzaApp(), false);
    ASSERT_TRUE(zizuzaApp().start("first", errorText));
    zizuzaApp().stop();
    expectAllServices(zizuzaApp(), false);
    EXPECT_FALSE(zizuzaApp().isStarted());
    zizuzaApp().stop(); // a stop while stopped does nothing

    ASSERT_TRUE(zizuzaApp().start("second", errorText)) << errorText;
    expectAllServices(zizuzaApp(), true);
    EXPECT_TRUE(ProjectManager::instance()->project->sceneGraph->ownedItems().empty());
    EXPECT_EQ(zizuzaApp().clientIdentifier(), "second");
    zizuzaApp().stop();
    EXPECT_EQ(zizuzaApp().clientIdentifier(), "second");
}

TEST(ZizuzaAppLifecycle, AStartWithoutResourceDataFailsWithTheLoaderTextAndLeavesEveryServiceNull)
{
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("app_without_resources_" + juce::Uuid().toString());
    ASSERT_TRUE(folder.createDirectory());
    ZizuzaApp::overrideLibraryDirectory(FileName(folder.getFullPathName().toStdString()));
    logLines().clear();
    Log::addCallback(collectLine);
    std::string errorText;
    const bool started = zizuzaApp().start("client", errorText);
    ZizuzaApp::overrideLibraryDirectory(FileName());

    EXPECT_FALSE(started);
    const std::string path = folder.getChildFile(resourceDataFileName).getFullPathName().toStdString();
    EXPECT_EQ(errorText, "Could not load binary data file '" + path + "'");
    EXPECT_FALSE(zizuzaApp().isStarted());
    expectAllServices(zizuzaApp(), false);
    EXPECT_EQ(countLinesContaining("Failed to load binary data:"), 1);
    // Logging stopped: its callbacks are gone.
    const size_t before = logLines().size();
    Log::info("after the failed start");
    EXPECT_EQ(logLines().size(), before);
    folder.deleteRecursively();

    ASSERT_TRUE(zizuzaApp().start("client", errorText)) << errorText;
    zizuzaApp().stop();
}

TEST(ZizuzaAppLifecycle, ASecondApplicationObjectMakesEveryStartFail)
{
    logLines().clear();
    Log::addCallback(collectLine);
    {
        ZizuzaApp second;
        EXPECT_EQ(countLinesContaining("Tried to instantiate Zizuza application more than once."), 1);
        std::string errorText;
        EXPECT_FALSE(zizuzaApp().start("client", errorText));
        EXPECT_EQ(errorText, "Zizuza was instantiated multiple times.");
        EXPECT_FALSE(zizuzaApp().isStarted());
        expectAllServices(zizuzaApp(), false);
    }
    // A refused start leaves logging and the toolkit set up; nothing else was started.
    Log::stop();
    juce::shutdownJuce_GUI();
    std::string errorText;
    ASSERT_TRUE(zizuzaApp().start("client", errorText)) << errorText;
    zizuzaApp().stop();
}

// Settings whose recent-project list names an existing file, a missing one and a relative one.
juce::File& recentProjectFile()
{
    static juce::File file;
    return file;
}

std::unique_ptr<RootNodeGraph> settingsWithRecentProjects()
{
    std::unique_ptr<RootNodeGraph> graph = createPlainApplicationSettingsGraph();
    if (Node* local = graph->findFirstNode(NT_LOCAL_APP_PREFS))
    {
        const std::string entries[] = {recentProjectFile().getFullPathName().toStdString(),
                                       recentProjectFile().getSiblingFile("gone.rvs").getFullPathName().toStdString(),
                                       "relative/project.rvs"};
        AttributeValue& recent = local->attributes().valueById(A_RECENT_PROJECT_FILES);
        recent.setStringArray(copyStringArray(entries, 3));
    }
    return graph;
}

TEST(ZizuzaAppLifecycle, TheStartDropsRecentProjectsThatAreNoLongerThere)
{
    if (NodeTypeRegistry::instance().nodeInfo(NT_LOCAL_APP_PREFS) == nullptr)
        GTEST_SKIP() << "the local preferences node type is not registered in this build";
    recentProjectFile() = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getChildFile("recent_" + juce::Uuid().toString() + ".rvs");
    ASSERT_TRUE(recentProjectFile().replaceWithText("<RVS2/>"));
    setApplicationSettingsFactory(settingsWithRecentProjects);
    std::string errorText;
    const bool started = zizuzaApp().start("client", errorText);
    setApplicationSettingsFactory(nullptr);
    ASSERT_TRUE(started) << errorText;
    const RefPtr<ConstRefArray<const char*>> kept =
        zizuzaApp().localPreferences()->attributes().valueById(A_RECENT_PROJECT_FILES).getStringArray();
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ(std::string((*kept)[0]), recentProjectFile().getFullPathName().toStdString());
    zizuzaApp().stop();
    recentProjectFile().deleteFile();
}

TEST_F(StartedAppTest, AccessorsReportMissingPreviewItemsAndSplitPaneOnlyAsNull)
{
    // Without the catalogue's types the graphs are empty; the finders report and give null.
    if (zizuzaApp().materialBallMesh() == nullptr)
    {
        EXPECT_GE(countLinesContaining("Could not find material ball mesh!!!"), 1);
    }
    if (zizuzaApp().materialPreviewCamera() == nullptr)
    {
        EXPECT_GE(countLinesContaining("Could not find material preview camera!!!"), 1);
    }
    EXPECT_EQ(zizuzaApp().objImportPreferences() == nullptr,
              zizuzaApp().applicationSettings()->findFirstNode(NT_IMPORT_OBJ_PREFS) == nullptr);
}

} // namespace appTest
