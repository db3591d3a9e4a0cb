#pragma once
// The engine library's application object: one per process, constructed while the library
// loads, started and stopped by the library's start and stop functions. Start brings up every
// engine-wide service in a fixed order; stop takes them down. It sits above every other layer:
// the services those layers need it registers with them at start (the settings graphs, the main
// window, the file choosers, the managers' instances) and removes at stop. Every accessor
// returns null before start, after stop and after a failed start.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/FileName.h"
#include "base/MainWindow.h"
#include "nodes/ChangeEvent.h"

namespace juce { class Component; class LookAndFeel; class String; }

class AppLookAndFeel;
class ChangeManager;
class Clipboard;
class IconSet;
class LuaScriptManager;
class Node;
class PreviewJobManager;
class PreviewSettingsGraph;
class QueuedEventsWaker;
class RenderCloudManager;
class RenderTargetManager;
class RootNodeGraph;
class Statistics;
class WorkPaneRegistry;

class ZizuzaApp : public NodeItemObserver
{
public:
    static std::atomic<int> instanceCount;

    ZizuzaApp();
    virtual ~ZizuzaApp();
    ZizuzaApp(const ZizuzaApp&) = delete;
    ZizuzaApp& operator=(const ZizuzaApp&) = delete;

    // The value changes of the four preference nodes are observed; render threads read the
    // out-of-core preferences through a copy that follows the local preferences.
    void notify(const ChangeEvent& event, void*) override;

    bool start(const char* clientIdentifier, std::string& errorText);
    void stop();
    bool isStarted() const { return started; }

    ChangeManager* changeManager() const;
    Clipboard* clipboard() const { return clipboardService.get(); }
    IconSet* iconSet() const { return icons.get(); }
    AppLookAndFeel* lookAndFeel() const { return look.get(); }
    PreviewJobManager* previewJobManager() const { return previewJobs.get(); }
    RenderCloudManager* renderCloudManager() const { return renderCloud.get(); }
    RenderTargetManager* renderTargetManager() const;
    LuaScriptManager* scriptManager() const { return scripts.get(); }
    WorkPaneRegistry* workPaneRegistry() const { return workPanes.get(); }
    Statistics* statistics() const { return stats.get(); }
    RootNodeGraph* applicationSettings() const { return appSettings.get(); }
    PreviewSettingsGraph* materialPreviewGraph() const { return previewGraph.get(); }
    const FileName& libraryDirectory() const { return libraryFolder; }
    const std::string& clientIdentifier() const { return client; }

    MainWindow* mainWindow() const { return window.get(); }
    // Programs that open a main window hand it over; stop deletes it.
    void setMainWindow(std::unique_ptr<MainWindow> mainWindow);

    // The preference nodes of the settings graph, and the material preview scene's mesh and
    // camera; valid between start and stop.
    Node* localPreferences() const;
    Node* remotePreferences() const;
    Node* objImportPreferences() const;
    Node* alembicImportPreferences() const;
    Node* materialBallMesh() const;
    Node* materialPreviewCamera() const;

    static std::string applicationTitle();
    bool mayQuit() const { return true; }
    void quit();

    // File choosers. attributeId names the local preference that remembers the folder (0: none).
    // The empty relative name means cancelled.
    FileName browseForFile(const std::string& title, const std::string& wildcards, bool open, int attributeId,
                           const FileName& initial);
    FileName browseForDirectory(const std::string& title, int attributeId, const FileName& initial);

    // A platform hook, empty on this platform.
    static void noteRecentDocument(const FileName&) {}

    // Programs that keep the library's files elsewhere, and tests, point the folder that holds
    // the resource data and log flags files elsewhere; an empty name restores the library's own.
    static void overrideLibraryDirectory(const FileName& directory);

private:
    bool started = false;
    std::string client;
    std::unique_ptr<Clipboard> clipboardService;
    std::unique_ptr<IconSet> icons;
    std::unique_ptr<AppLookAndFeel> look;
    std::unique_ptr<PreviewJobManager> previewJobs;
    std::unique_ptr<RenderCloudManager> renderCloud;
    std::unique_ptr<LuaScriptManager> scripts;
    std::unique_ptr<WorkPaneRegistry> workPanes;
    std::unique_ptr<Statistics> stats;
    // Hands the toolkit the X events Xlib holds where its loop does not look; lives as long as
    // the toolkit's message loop.
    std::unique_ptr<QueuedEventsWaker> queuedEvents;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<RootNodeGraph> appSettings;
    std::unique_ptr<PreviewSettingsGraph> previewGraph;
    FileName libraryFolder;
    bool ownsChangeManager = false;
    bool ownsRenderTargetManager = false;

    void initLibraryDirectory();
    void createApplicationSettings();
    void pruneRecentProjects(Node& local);
    void startUserInterfaceServices();
};

// The one application object of the process.
ZizuzaApp& zizuzaApp();

// Versions are major * 1000000 + minor * 10000 + patch: 2250000 reads "2.25", 2250001 "2.25.1".
std::string versionText(uint32_t version);
