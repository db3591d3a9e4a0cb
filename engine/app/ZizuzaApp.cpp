#include "app/ZizuzaApp.h"

#include <FreeImage.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/ApplicationActions.h"
#include "nodes/ApplicationSettings.h"
#include "base/FileBrowser.h"
#include "app/Clipboard.h"
#include "base/IconSet.h"
#include "base/LibraryPath.h"
#include "base/Log.h"
#include "base/MessageBox.h"
#include "base/Pasteboard.h"
#include "base/ResourceData.h"
#include "cuda/CudaProfiling.h"
#include "render/OutOfCorePreferences.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaScriptManager.h"
#include "net/NetSettings.h"
#include "net/RenderCloudManager.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/ConstRefArray.h"
#include "nodes/EngineVersion.h"
#include "nodes/Node.h"
#include "nodetypes/PreviewSettingsGraph.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"
#include "image/ImageSaveQueue.h"
#include "render/RenderEngine.h"
#include "ui/AppLookAndFeel.h"
#include "render/PreviewJobManager.h"
#include "ui/RenderTargetManager.h"
#include "ui/UserInterfaceStart.h"
#include "ui/WorkPaneRegistry.h"
#include "ui/XErrorHandler.h"

std::atomic<int> ZizuzaApp::instanceCount{0};

namespace {

FileName& libraryDirectoryOverride()
{
    static FileName directory;
    return directory;
}

// Constructed while the library loads, destroyed when it is unloaded.
ZizuzaApp theApplication;

Node* findPreferenceNode(const RootNodeGraph* graph, NodeType type, const char* missingLine)
{
    Node* node = graph != nullptr ? graph->findFirstNode(type) : nullptr;
    if (node == nullptr && missingLine != nullptr)
        reportError("%s", missingLine);
    return node;
}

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
    LuaApiRegistry::instance().appendScriptGraphExample();
    ChangeManager::createInstance();
    ownsChangeManager = true;
    createApplicationSettings();
    stats = std::make_unique<Statistics>();
    previewGraph = std::make_unique<PreviewSettingsGraph>();
    setGeneralPasteboard(createSystemPasteboard());
    clipboardService = std::make_unique<Clipboard>();
    ProjectManager::createInstance();
    ProjectManager::instance()->newProject();
    scripts = std::make_unique<LuaScriptManager>();
    loadNetSettings(libraryFolder);
    renderCloud = std::make_unique<RenderCloudManager>();
    startUserInterface();
    // Node types ask for their files through the application's choosers.
    setFileBrowser([this](const FileBrowseRequest& request) {
        return browseForFile(request.title, request.patterns, request.open, request.directoryPreference,
                             request.initialFile);
    });
    ownsRenderTargetManager = true;
    previewJobs = std::make_unique<PreviewJobManager>();
    workPanes = std::make_unique<WorkPaneRegistry>(rootSplitPaneNode(appSettings.get()));
    return true;
}

void ZizuzaApp::createApplicationSettings()
{
    appSettings = createApplicationSettingsGraph();
    appSettings->evaluate(false);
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
    // The script editor and the API browser are one window each for the whole run; they must go
    // before the toolkit does.
    ApplicationActions::deleteScriptEditor();
    ApplicationActions::destroyLuaApiBrowser();
    setFileBrowser(nullptr);
    window.reset();
    RenderEngine::stopRendering();
    workPanes.reset();
    ProjectManager::deleteInstance();
    previewJobs.reset();
    if (ownsRenderTargetManager)
        stopUserInterface();
    ownsRenderTargetManager = false;
    renderCloud.reset();
    scripts.reset();
    RenderEngine::destroyInstance();
    stopCudaProfiling(cudaProfilingStore());
    stopImageSaveQueue();
    stats.reset();
    previewGraph.reset();
    if (appSettings)
    {
        if (ChangeManager* changes = ChangeManager::instance())
            changes->stopObserving(this);
        appSettings.reset();
    }
    clipboardService.reset();
    setGeneralPasteboard(nullptr);
    if (ownsChangeManager)
        ChangeManager::deleteInstance();
    ownsChangeManager = false;
    releaseResourceData();
    uninstallLookAndFeel(look);
    icons.reset();
    releaseEmptyAttributeArrays();
    Log::stop();
    juce::shutdownJuce_GUI();
    removeXErrorHandler();
    FreeImage_DeInitialise();
}

Node* ZizuzaApp::localPreferences() const
{
    return findPreferenceNode(appSettings.get(), NT_LOCAL_APP_PREFS, "Could not find local preferences settings node!!!");
}

Node* ZizuzaApp::remotePreferences() const
{
    return findPreferenceNode(appSettings.get(), NT_REMOTE_APP_PREFS,
                              "Could not find remote preferences settings node!!!");
}

Node* ZizuzaApp::objImportPreferences() const
{
    return findPreferenceNode(appSettings.get(), NT_IMPORT_OBJ_PREFS, nullptr);
}

Node* ZizuzaApp::alembicImportPreferences() const
{
    return findPreferenceNode(appSettings.get(), NT_IMPORT_ALEMBIC_PREFS, nullptr);
}

Node* ZizuzaApp::materialBallMesh() const
{
    if (previewGraph == nullptr)
    {
        reportError("Could not find material ball mesh!!!");
        return nullptr;
    }
    return previewGraph->materialBallMesh();
}

Node* ZizuzaApp::materialPreviewCamera() const
{
    if (previewGraph == nullptr)
    {
        reportError("Could not find material preview camera!!!");
        return nullptr;
    }
    return previewGraph->previewCamera();
}

void ZizuzaApp::quit()
{
    // Queued image files are written before the message loop ends.
    waitForPendingImageSaves();
    if (juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating())
        messages->stopDispatchLoop();
}
