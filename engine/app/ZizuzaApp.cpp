#include "app/ZizuzaApp.h"

#include <FreeImage.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "api/ApiWindows.h"
#include "app/ApplicationActions.h"
#include "app/Clipboard.h"
#include "base/FileBrowser.h"
#include "base/IconSet.h"
#include "base/LibraryPath.h"
#include "base/Log.h"
#include "base/MessageBox.h"
#include "base/Pasteboard.h"
#include "base/ResourceData.h"
#include "cuda/CudaProfiling.h"
#include "image/ImageSaveQueue.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaScriptManager.h"
#include "lua/editor/LuaScriptingWindow.h"
#include "net/NetSettings.h"
#include "net/RenderCloudManager.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/ConstRefArray.h"
#include "nodes/EngineVersion.h"
#include "nodes/Node.h"
#include "nodes/RootNodeGraph.h"
#include "nodetypes/PreviewSettingsGraph.h"
#include "project/ProjectManager.h"
#include "render/OutOfCorePreferences.h"
#include "render/PreviewJobManager.h"
#include "render/EngineClientCall.h"
#include "render/RenderEngine.h"
#include "render/Statistics.h"
#include "ui/AppLookAndFeel.h"
#include "ui/QueuedEventsWaker.h"
#include "ui/RenderTargetManager.h"
#include "ui/UserInterfaceStart.h"
#include "ui/WorkPaneRegistry.h"
#include "ui/XErrorHandler.h"
#include "ui/grapheditor/ItemMenuEntries.h"
#include "ui/windows/LibraryWindows.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"
#include "ui/inspector/ScriptComponent.h"

std::atomic<int> ZizuzaApp::instanceCount{0};

namespace {

FileName& libraryDirectoryOverride()
{
    static FileName directory;
    return directory;
}

// Constructed while the library loads, destroyed when it is unloaded.
ZizuzaApp theApplication;

// The windows the exported interface opens.
const ApiWindowCalls libraryWindowCalls = {
    &runNodeGraphWindow, &closeNodeGraphWindow, &showDbWindow, &closeDbWindow, &showLogWindow,
};

} // namespace

ZizuzaApp& zizuzaApp()
{
    return theApplication;
}

std::string versionText(uint32_t version)
{
    const uint32_t major = version / 1000000;
    const uint32_t minor = version / 10000 % 100;
    const uint32_t patch = version % 10000;
    std::string text = std::to_string(major) + "." + std::to_string(minor);
    if (patch != 0)
        text += "." + std::to_string(patch);
    return text;
}

ZizuzaApp::ZizuzaApp()
{
    if (instanceCount.fetch_add(1) != 0)
        reportError("Tried to instantiate Zizuza application more than once.");
}

ZizuzaApp::~ZizuzaApp()
{
    instanceCount.fetch_sub(1);
}

std::string ZizuzaApp::applicationTitle()
{
    return "VazivuDodaro " + versionText(currentEngineVersion);
}

void ZizuzaApp::overrideLibraryDirectory(const FileName& directory)
{
    libraryDirectoryOverride() = directory;
}

void ZizuzaApp::initLibraryDirectory()
{
    const FileName& chosen = libraryDirectoryOverride();
    libraryFolder = chosen.isEmpty() ? ::libraryDirectory() : chosen;
    setApplicationDirectory(libraryFolder);
}

ChangeManager* ZizuzaApp::changeManager() const
{
    return ownsChangeManager ? ChangeManager::instance() : nullptr;
}

RenderTargetManager* ZizuzaApp::renderTargetManager() const
{
    return ownsRenderTargetManager ? RenderTargetManager::instance() : nullptr;
}

void ZizuzaApp::setMainWindow(std::unique_ptr<MainWindow> mainWindow)
{
    ::setMainWindow(mainWindow.get());
    window = std::move(mainWindow);
}

bool ZizuzaApp::start(const char* clientIdentifier, std::string& errorText)
{
    juce::initialiseJuce_GUI();
    client = clientIdentifier != nullptr ? clientIdentifier : "";
    setMessageMode(1);
    createEmptyAttributeArrays();
    initLibraryDirectory();
    Log::setMemoryLogSize(5000);
    const std::string directoryText = libraryFolder.toString();
    Log::start("zizuza", directoryText.c_str());
    Log::info("%s (%u)", applicationTitle().c_str(), unsigned(currentEngineVersion));
    Log::info("%s", "");

    if (instanceCount.load() != 1)
        errorText = "Zizuza was instantiated multiple times.";
    else if (started)
        errorText = "Tried to start Zizuza application multiple times.";
    if (instanceCount.load() != 1 || started)
    {
        Log::errorString(errorText);
        return false;
    }
    started = true;
    EngineClientCall::open();
    // Interface calls made before the start created an engine whose devices were listed before
    // the resource data bound their kernels: the start begins with a fresh one.
    RenderEngine::destroyInstance();

    FreeImage_Initialise(FALSE);
    installXErrorHandler();
    look = installLookAndFeel();

    std::string loaderText;
    if (!loadResourceData(loaderText, libraryFolder))
    {
        showMessage("Binary Data Failure", juce::String("Failed to load binary data:\n") + juce::String(loaderText),
                    nullptr, MessageType::Error);
        stop();
        errorText = loaderText;
        return false;
    }

    icons = std::make_unique<IconSet>();
    IconSet::setInstance(icons.get());
    LuaApiRegistry::instance().appendScriptGraphExample();
    ChangeManager::createInstance();
    ownsChangeManager = true;
    createApplicationSettings();
    stats = std::make_unique<Statistics>();
    Statistics::setInstance(stats.get());
    previewGraph = std::make_unique<PreviewSettingsGraph>();
    setMaterialPreviewGraph(previewGraph.get());
    setGeneralPasteboard(createSystemPasteboard());
    clipboardService = std::make_unique<Clipboard>();
    ProjectManager::createInstance();
    ProjectManager::instance()->newProject();
    scripts = std::make_unique<LuaScriptManager>();
    LuaScriptManager::setInstance(scripts.get());
    // A closing project first ends a script's render loop, then the render target that reads it.
    ProjectManager::instance()->setWorkStop([this] {
        if (scripts)
            scripts->notifyRenderEngineReset();
        RenderEngine::stopRendering();
    });
    loadNetSettings(libraryFolder);
    renderCloud = std::make_unique<RenderCloudManager>();
    RenderCloudManager::setInstance(renderCloud.get());
    startUserInterface();
    queuedEvents = std::make_unique<QueuedEventsWaker>();
    // The graph editor's delete keys delete the selection as the menus do.
    NodeGraphEditorPanel::setDeleteAction(&ApplicationActions::deleteSelectedItems);
    // The views' item menus copy, paste and show items through the application.
    setItemMenuServices(&ApplicationActions::itemMenuServices());
    // The inspector's scripted graphs open their scripts in the script editor (a handle is its item).
    ScriptComponent::setScriptEditor(
        [](NodeItem& graph) { return editNodeItemScript(reinterpret_cast<Zizuza::ApiItem*>(&graph)); });
    // Every layer asks for its files through the application's choosers.
    setFileBrowser([this](const FileBrowseRequest& request) {
        if (request.directory)
            return browseForDirectory(request.title, request.directoryPreference, request.initialFile);
        return browseForFile(request.title, request.patterns, request.open, request.directoryPreference,
                             request.initialFile);
    });
    ownsRenderTargetManager = true;
    previewJobs = std::make_unique<PreviewJobManager>();
    PreviewJobManager::setInstance(previewJobs.get());
    workPanes = std::make_unique<WorkPaneRegistry>(rootSplitPaneNode(appSettings.get()));
    WorkPaneRegistry::setInstance(workPanes.get());
    setApiWindowCalls(&libraryWindowCalls);
    return true;
}

void ZizuzaApp::createApplicationSettings()
{
    appSettings = createApplicationSettingsGraph();
    appSettings->evaluate(false);
    setApplicationSettingsGraph(appSettings.get());
    ChangeManager* changes = ChangeManager::instance();
    for (Node* node : {localPreferences(), remotePreferences(), objImportPreferences(), alembicImportPreferences()})
        if (node != nullptr)
            changes->observe(node, this, ITEM_VALUE_CHANGED, nullptr);
    if (Node* local = localPreferences())
        pruneRecentProjects(*local);
    OutOfCorePreferences::refreshFrom(localPreferences());
}

void ZizuzaApp::notify(const ChangeEvent& event, void*)
{
    Node* local = localPreferences();
    if (local != nullptr && event.item == local)
        OutOfCorePreferences::refreshFrom(local);
}

void ZizuzaApp::pruneRecentProjects(Node& local)
{
    const AttributeValue* recent = local.attributes().find(A_RECENT_PROJECT_FILES);
    if (recent == nullptr)
        return;
    const RefPtr<ConstRefArray<const char*>> entries = recent->getStringArray();
    std::vector<std::string> kept;
    for (size_t i = 0; i < entries->size(); ++i)
    {
        const FileName file((*entries)[i] != nullptr ? (*entries)[i] : "");
        if (file.existsAsFile())
            kept.emplace_back(file.toString());
    }
    if (kept.size() == entries->size())
        return;
    AttributeValue& value = local.attributes().valueById(A_RECENT_PROJECT_FILES);
    value.setStringArray(copyStringArray(kept.data(), kept.size()));
    local.attributes().noteWrite(value);
    local.evaluate(false);
}

void ZizuzaApp::stop()
{
    if (!started)
        return;
    started = false;
    // From here on a host thread's render engine call is refused rather than made on the project
    // and engine being freed, or on a new engine made while the process ends; calls in flight
    // end first.
    EngineClientCall::close(EngineClientCall::waitBound);
    // The script editor and the API browser are one window each for the whole run; they must go
    // before the toolkit does.
    ApplicationActions::deleteScriptEditor();
    ApplicationActions::destroyLuaApiBrowser();
    setFileBrowser(nullptr);
    ::setMainWindow(nullptr);
    window.reset();
    RenderEngine::stopRendering();
    // The log window closes as its close button closes it; the database window goes with it.
    setApiWindowCalls(nullptr);
    stopLibraryWindows();
    WorkPaneRegistry::setInstance(nullptr);
    workPanes.reset();
    ProjectManager::deleteInstance();
    PreviewJobManager::setInstance(nullptr);
    previewJobs.reset();
    if (ownsRenderTargetManager)
    {
        NodeGraphEditorPanel::setDeleteAction(nullptr);
        setItemMenuServices(nullptr);
        ScriptComponent::setScriptEditor(nullptr);
        stopUserInterface();
    }
    ownsRenderTargetManager = false;
    RenderCloudManager::setInstance(nullptr);
    renderCloud.reset();
    LuaScriptManager::setInstance(nullptr);
    scripts.reset();
    RenderEngine::destroyInstance();
    stopCudaProfiling(cudaProfilingStore());
    stopImageSaveQueue();
    Statistics::setInstance(nullptr);
    stats.reset();
    setMaterialPreviewGraph(nullptr);
    previewGraph.reset();
    if (appSettings)
    {
        if (ChangeManager* changes = ChangeManager::instance())
            changes->stopObserving(this);
        setApplicationSettingsGraph(nullptr);
        appSettings.reset();
    }
    clipboardService.reset();
    setGeneralPasteboard(nullptr);
    if (ownsChangeManager)
        ChangeManager::deleteInstance();
    ownsChangeManager = false;
    releaseResourceData();
    uninstallLookAndFeel(look);
    IconSet::setInstance(nullptr);
    icons.reset();
    releaseEmptyAttributeArrays();
    Log::stop();
    queuedEvents.reset();
    juce::shutdownJuce_GUI();
    removeXErrorHandler();
    FreeImage_DeInitialise();
}

Node* ZizuzaApp::localPreferences() const
{
    return localPreferencesNode();
}

Node* ZizuzaApp::remotePreferences() const
{
    return remotePreferencesNode();
}

Node* ZizuzaApp::objImportPreferences() const
{
    return objImportPreferencesNode();
}

Node* ZizuzaApp::alembicImportPreferences() const
{
    return alembicImportPreferencesNode();
}

Node* ZizuzaApp::materialBallMesh() const
{
    return materialBallMeshNode();
}

Node* ZizuzaApp::materialPreviewCamera() const
{
    return materialPreviewCameraNode();
}

void ZizuzaApp::quit()
{
    // Queued image files are written before the message loop ends.
    waitForPendingImageSaves();
    if (juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating())
        messages->stopDispatchLoop();
}
