/*
 * Brings up, drives and shuts down the live render controller together with the host commands
 * around it. RegisterZizuzaLive creates the controller, hands it to the host, starts the engine
 * through initZizuzaLive and then builds the managers held in the globals. closeZizuzaLive goes
 * the other way: it waits for a running export, detaches the engine callbacks, lets closeAll
 * delete the managers and stops the engine library afterwards. interfaceReady tells whether the
 * engine may be used, while engineStarted remembers that the library has to be stopped. Requests
 * to stop, reset or pause the render return early while the status is exporting.
 */
#include "zizuzaLive.h"

#include "nodeeditor/NodeEditorDlg.h"

#include "DocLinker.h"
#include "MySceneHook.h"
#include "ToolWindows.h"
#include "SettingsMessages.h"
#include "api/zizuza.h"
#include "core/Commands.h"
#include "core/ChangeFlush.h"
#include "core/CoreMessages.h"
#include "core/FileHelpers.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "core/ResponseTable.h"
#include "core/TextureFolders.h"
#include "RenderDialog.h"
#include "TimerMessage.h"
#include "export/EnvironmentLinker.h"
#include "export/InstanceCollector.h"
#include "export/LightCollector.h"
#include "export/ObjectLinker.h"
#include "export/hairmanager.h"
#include "export/updatemanager.h"
#include "export/meshcollector.h"
#include "ImageManager.h"
#include "export/mghelper.h"
#include "materials/MatConverter.h"
#include "materials/MatManager.h"
#include "settings/Settings.h"
#include "settings/SettingsDialog.h"

zizuzaLive* RVLLIVE = nullptr;
MyPrefs* rvlPrefs = nullptr;
DocLinker* lastDocLink = nullptr;
RenderDialog* renderDlg = nullptr;
EnvironmentLinker* envLinker = nullptr;
Settings* mySettings = nullptr;
std::atomic<Int32> useCameraImager {0};
std::atomic<Int32> useCameraPost {0};
Float sceneScale = 0.01;
// 0 from registration on, and 1 on both ways out of closeZizuzaLive.
Int32 pluginFinished = 0;
// True while closeAll runs, so that a nested call returns instead of deleting the same objects
// again.
Bool closing = false;
std::atomic<Int32> converting {0};
std::atomic<Int32> sendBreak {0};
std::atomic<Int32> renderBreak {0};
// Raised by the engine's image callback, possibly on an engine thread, hence atomic.
std::atomic<Int32> newImage {0};
std::atomic<Int32> renderFailure {0};
std::atomic<Int32> renderError {0};
std::atomic<Int32> matHandled {0};
std::atomic<Int32> oglHandled {0};
std::atomic<Int32> enablePrevs {1};
std::atomic<Int32> enableOpengl {1};

namespace {

// The layout sub-ids of the plug-in's dialogs.
enum : Int32 {
    LAYOUT_LIVE_VIEWER = 11999,
    LAYOUT_MAIN_DIALOG = 11992,
    LAYOUT_SETTINGS = 11993,
    LAYOUT_TEXTURES = 11994,
    LAYOUT_NODE_EDITOR = 11998,
};

// How long the shutdown waits for a running export, in one-second steps.
constexpr Int32 kExportWaitSeconds = 60;

// The host keeps a copy of the icon, so ours goes right after the registration.
Bool registerCommand(Int32 id, Int32 nameId, const char* iconFile, const char* help, CommandData* command)
{
    BaseBitmap* icon = loadResourceImage(iconFile);
    const Bool registered = RegisterCommandPlugin(id, GeLoadString(nameId), 0, icon, String(help), command);
    BaseBitmap::Free(icon);
    return registered;
}

// The engine's preferences node may lack the statistics switch; writing it would log an error.
void allowStatisticsCollection(bool allowed)
{
    Zizuza::ApiNode* preferences = Zizuza::ApiProjectManager::applicationPreferences();
    if (preferences != nullptr && preferences->hasAttr(A_ALLOW_STATISTICS_COLLECTION))
        preferences->set(A_ALLOW_STATISTICS_COLLECTION, int(allowed ? 1 : 0), true);
}

} // namespace

void writeVersionRecord()
{
    // With no record stored yet this is null, and the code goes on to write one, just as it does
    // for a different version.
    const BaseContainer* stored = GetWorldPluginData(ID_VERSION_RECORD);
    if (stored != nullptr && stored->GetInt32(VERSION_RECORD_VERSION) == PLUGIN_VERSION)
        return;
    BaseContainer record;
    record.SetInt32(VERSION_RECORD_VERSION, PLUGIN_VERSION);
    record.SetString(VERSION_RECORD_TEXT, String(kPluginVersionText));
    record.SetInt32(VERSION_RECORD_SDK, PLUGIN_SDK_VERSION);
    if (!SetWorldPluginData(ID_VERSION_RECORD, record, true))
        GePrint(String("SetWorldPluginData failed!"));
}

zizuzaLive::zizuzaLive() = default;

// The comparison keeps a controller that is not the current one from clearing the global. The null
// it leaves is what RegisterZizuzaLive tests after the host has refused the command.
zizuzaLive::~zizuzaLive()
{
    // The host owns the command and deletes it when it forgets the registration.
    if (RVLLIVE == this)
        RVLLIVE = nullptr;
}

void zizuzaLive::resetParams()
{
    // This is the state from which initZizuzaLive moves on to ready; from any other status it
    // leaves the status alone.
    status.store(RENDERSTATUS_NOT_INITIALISED);
    width = 400;
    height = 300;
    savedWidth = 400;
    savedHeight = 300;
    dropMaterialIndex = -1;
    // Drops the pointer without deleting a dialog, which suits the call at registration, before
    // any render dialog is created.
    renderDlg = nullptr;
}

void zizuzaLive::ticketForOverlay()
{
    // An overlay power of zero would show nothing, so the redraw is saved. The flags limit it to
    // the active view and keep the host from drawing in a separate thread.
    if (rvlPrefs != nullptr && rvlPrefs->overlayPower != 0.0 && overlayActive)
        DrawViews(DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD | DRAWFLAGS_NO_ANIMATION);
}


// Two flags make this repeatable. If interfaceReady was cleared but engineStarted is still set,
// the library start is skipped and the interface is just marked ready again. A failed start
// changes neither flag, so the next call tries the start once more.
void zizuzaLive::initZizuzaAPI()
{
    if (interfaceReady.load())
        return;
    bool started = engineStarted != 0;
    const char* errorText = nullptr;
    if (!started)
        started = Zizuza::apiMode_Shared_start("c4dzizuza", GeGetCurrentOS() != OPERATINGSYSTEM_OSX, &errorText);
    if (!started)
    {
        MessageDialog(String("ERROR:") + String(errorText != nullptr ? errorText : ""));
        userMsg(String("Plugin cannot initialized "));
        return;
    }
    engineStarted = 1;
    // Without loaded preferences no statistics are sent. RegisterZizuzaLive therefore reads the
    // preferences before it starts the engine.
    const bool sendStats = rvlPrefs != nullptr && rvlPrefs->sendRenderStats;
    allowStatisticsCollection(sendStats);
    userMsg(String("Plugin initialized send stats:") + String::IntToString(sendStats ? 1 : 0));
    interfaceReady.store(1);
}

// May be called before each opening of a dialog. Callbacks are registered and devices switched off
// just in the call that makes the interface ready, the environment linker is created when missing,
// and a status other than not initialised is kept.
void zizuzaLive::initZizuzaLive()
{
    exportBusy.store(0);
    // The result decides on the unlock below, so a guard this call did not get is not released by
    // it.
    const Int32 guardTaken = apiWrapper.lock();
    if (!interfaceReady.load())
    {
        initZizuzaAPI();
        if (interfaceReady.load())
        {
            // Has to come before disableAllDevices below, or the saved activity would show the
            // devices as switched off and activateDevices would have nothing useful to restore.
            if (!deviceManager.activitySaved())
                deviceManager.saveDeviceActivity();
            // No user data is passed, because the callbacks reach the controller through RVLLIVE.
            Zizuza::ApiRenderEngine::setOnNewImageAvailableCallback(newImageCallBack, nullptr);
            Zizuza::ApiRenderEngine::setOnRenderFailureCallback(renderFailureCallBack, nullptr);
            Zizuza::ApiLogManager::registerLogCallbackProc(zizuzaErrorLogMessage);
            // Nothing renders until a render starts.
            deviceManager.disableAllDevices();
        }
    }
    if (guardTaken)
        apiWrapper.unlock();
    // Checked after the unlock, so the failure path does not leave the guard held.
    if (!interfaceReady.load())
    {
        info(String("Initialization error!!!!"));
        return;
    }
    deviceManager.saveDevicePriority();
    if (envLinker == nullptr)
        envLinker = new EnvironmentLinker();
    if (getStatus() == RENDERSTATUS_NOT_INITIALISED)
        setStatus(RENDERSTATUS_READY, 0);
}

Zizuza::PinId zizuzaLive::getDisplayPassPinID() const
{
    return passPinOf(getDisplayPass());
}

// The controller's interface to its parts.
void zizuzaLive::SendAndStartRender(BaseDocument* doc, BaseDocument* render, Int32 singleMesh, Settings* settings)
{
    liveExport.SendAndStartRender(doc, render, singleMesh, settings);
}
Int32 zizuzaLive::initVpRender(BaseDocument* doc, BaseContainer* data, Int32 w, Int32 h, Int32 movableMode)
{
    return liveFinalRender.initVpRender(doc, data, w, h, movableMode);
}
Int32 zizuzaLive::startVpRender(BaseDocument* doc, Float frame, BaseContainer* data, VideoPostStruct* call, Settings* settings,
                                Float factor, Int32 movableMode)
{
    return liveFinalRender.startVpRender(doc, frame, data, call, settings, factor, movableMode);
}
void zizuzaLive::VpRenderFinished() { liveFinalRender.VpRenderFinished(); }
void zizuzaLive::setExportStatus(Int32 stage, Int32 flags, Bool fromOtherThread)
{
    liveStatus.setExportStatus(stage, flags, fromOtherThread);
}
void zizuzaLive::startUpdateTimer() { liveStatus.startUpdateTimer(); }
void zizuzaLive::endUpdateTimer() { liveStatus.endUpdateTimer(); }

void zizuzaLive::createZizuzaDefaults()
{
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    if (root == nullptr)
        return;
    // The render target may come back null. That is tested further down, after the material has
    // been set up, so the material manager gets its default material even without a target.
    renderTarget = Zizuza::ApiNode::create(NT_RENDERTARGET, *root, true);
    Zizuza::ApiNode* material = Zizuza::ApiNode::create(NT_MAT_DIFFUSE, *root, true);
    if (matManager != nullptr)
        matManager->defaultMaterial = material;
    if (material != nullptr)
        if (Zizuza::ApiNode* colour = material->createInternal(P_DIFFUSE, NT_TEX_RGB, true, true))
            colour->set(A_VALUE, Zizuza::Vec3<float>::make(0.8f, 0.8f, 0.8f), true);
    if (renderTarget == nullptr)
        return;
    if (Zizuza::ApiNode* camera = renderTarget->inputNode(P_CAMERA))
    {
        camera->setPinValue(P_TARGET, Zizuza::Vec3<float>::make(0.0f, 0.0f, 0.0f), true);
        camera->setPinValue(P_POSITION, Zizuza::Vec3<float>::make(4.0f, 1.0f, 0.0f), true);
    }
    // Uses the size stored at this moment, so the resolution must be read from the render settings
    // first. Later changes reach the node through setSize.
    renderTarget->setPinValue(P_RESOLUTION, Zizuza::Vec2<int>::make(width, height), true);
}

void zizuzaLive::removeCopyedDoc()
{
    // The link object itself is missing when its allocation failed.
    if (!copyDocLink)
        return;
    BaseDocument* copy = static_cast<BaseDocument*>(copyDocLink->ForceGetLink());
    // A copy that has become the host's active document is in use there, so neither the document
    // nor the link is touched.
    if (copy == nullptr || copy == GetActiveDocument())
        return;
    // Cleared before the document is freed, so that copyDoc does not hand out a dangling pointer.
    if (renderDoc == copy)
        renderDoc = nullptr;
    BaseDocument::Free(copy);
    copyDocLink->SetLink(nullptr);
}

// The order matters: first the break flags, then the join of the send thread, then the dialogs,
// and after them the objects that thread and dialogs may use. engineStarted is left alone, because
// closeZizuzaLive still needs it to decide on stopping the library.
void zizuzaLive::closeAll()
{
    if (closing)
        return;
    info(String("Closing Zizuza"));
    GeConsoleOut(String("Closing Zizuza"));
    closing = true;
    renderBreak.store(1);
    sendBreak.store(1);
    // The send thread may be inside an export: it ends at its next stage, and is joined before
    // anything it uses goes.
    if (sendThread != nullptr)
    {
        sendThread->objectPass.resetObjectLinks();
        sendThread->stop();
        sendThread->End(true);
        delete sendThread;
        sendThread = nullptr;
    }
    closeSettingsDialog();
    closeZizuzaDialog();
    closeRenderDialog();
    closeNodeEditor();
    closeToolWindows();
    // Saved here because the preferences object is deleted a few lines further on.
    writeMyPrefs(rvlPrefs);
    removeCopyedDoc();
    deleteStoredCopyMats();
    // Each global is set to null right after its delete. Code such as takeUpMaterial and
    // StopAndResetRender tests for null before use, and a second closeAll then deletes nothing
    // twice.
    delete matManager;
    matManager = nullptr;
    delete prevMatMgr;
    prevMatMgr = nullptr;
    delete rvlPrefs;
    rvlPrefs = nullptr;
    delete lastDocLink;
    lastDocLink = nullptr;
    delete lightMatManager;
    lightMatManager = nullptr;
    delete meshCollector;
    meshCollector = nullptr;
    if (lightCollector != nullptr)
        lightCollector->clear();
    delete lightCollector;
    lightCollector = nullptr;
    delete objectLinker;
    objectLinker = nullptr;
    delete imgMngr;
    imgMngr = nullptr;
    delete envLinker;
    envLinker = nullptr;
    delete mgManager;
    mgManager = nullptr;
    delete hairMngr;
    hairMngr = nullptr;
    delete instanceCollector;
    instanceCollector = nullptr;
    motionProcessor.free();
    cameraMotion.removeAllStates();
    delete mySettings;
    mySettings = nullptr;
    LOGOUT.store(0);
    exportBusy.store(0);
    // Makes the next initZizuzaLive go through the engine setup again.
    interfaceReady.store(0);
    closing = false;
}

Bool zizuzaLive::Execute(BaseDocument*)
{
    if (renderDlg != nullptr && renderDlg->IsOpen())
        return true;
    // Reached when there is no dialog or one that is not open; a leftover is cleared away before a
    // new one opens.
    closeRenderDialog();
    if (finalRenderActive.load())
        return false;
    initResponseValues();
    LOGOUT.store(0);
    // The fallback size, which survives when the document has no active render data.
    width = 400;
    height = 300;
    setResolutionFromRenderSettings(GetActiveDocument());
    initZizuzaLive();
    openRenderDialog();
    return true;
}

Bool OpenSettingsCmd::Execute(BaseDocument*)
{
    if (RVLLIVE != nullptr)
        openSettingsDialog();
    return true;
}

Bool MaterialConvertCmd::Execute(BaseDocument*)
{
    // Stays 1 for the whole conversion, so other code can tell that one is in progress.
    converting.store(1);
    userMsg(String("Material convert is started..."));
    std::vector<BaseMaterial*> oldMaterials, newMaterials;
    MatConverter converter;
    converter.convertSelectedMaterials(GetActiveDocument(), oldMaterials, newMaterials);
    converting.store(0);
    return true;
}

// Converting a null controller to its base gives null, so callers of both functions can test the
// result before registration and after the end.
LiveState* liveState() { return RVLLIVE; }
ExportState* exportState() { return RVLLIVE; }

bool zizuzaLive::activateDevices()
{
    // The saved activity is restored just when no GPU is active, which leaves a running selection
    // alone. The count is taken again below, since restoring may still leave none active.
    if (deviceManager.activeGpuCount() == 0)
        deviceManager.restoreDeviceActivity(getStatus());
    return Zizuza::ApiRenderEngine::getDeviceCount() > 0 && deviceManager.activeGpuCount() > 0;
}

void takeUpMaterial(UInt p1)
{
    BaseDocument* doc = GetActiveDocument();
    if (matManager == nullptr || doc == nullptr)
        return;
    // The number is only compared with the document's materials, never followed first.
    for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
        if (reinterpret_cast<UInt>(m) == p1)
        {
            // A material that already has a link is left as it is, so a repeated message does not
            // add it twice.
            if (matManager->getLink(m) == nullptr)
                matManager->addNewMaterial(m, doc);
            return;
        }
}

void newImageCallBack(void*)
{
    // Set during a final render too; just the view refresh below is withheld then.
    newImage.store(1);
    // Copied once, so the null test and the use see the same pointer.
    zizuzaLive* live = RVLLIVE;
    // Posting a message leaves the view work to the host's message handling instead of doing it
    // inside the engine's callback.
    if (live != nullptr && !live->finalRenderActive.load())
        SpecialEventAdd(MSG_ZIZUZA_REFRESH_VIEW, 0, 0);
}

void renderFailureCallBack(void*)
{
    // Latched: further failure reports are dropped until other code sets the flag back to 0.
    if (renderFailure.load())
        return;
    info(String("<<< Render Failure >>>"));
    // Cleared before the failure flag is raised, so whoever sees the new failure does not find an
    // error value from before it.
    renderError.store(0);
    renderFailure.store(1);
}

Bool RegisterZizuzaLive()
{
    pluginFinished = 0;
    closing = false;
    sendBreak.store(0);
    renderBreak.store(0);
    zizuzaLive* live = new zizuzaLive();
    // Set before the registration, because a refusal deletes the controller and its destructor
    // must find itself here to clear the global. After that call the local pointer may be
    // dangling, so the code below uses RVLLIVE.
    RVLLIVE = live;
    live->resetParams();
    if (!registerCommand(ID_ZIZUZA_LIVE, 10003, "icon.tif", "c4dZizuzaBridge", live))
        GePrint(String("Zizuza Render register ERROR!!!!"));
    info(String("Zizuza Render for Cinema 4D ") + String(kPluginVersionText) + String("\n") +
         String("Zizuza Render SDK version: ") + String("2.25"));
    writeVersionRecord();
    rvlPrefs = new MyPrefs();
    readMyPrefs(rvlPrefs);
    SLIDERMODE = rvlPrefs->sliderMode;
    // A refused registration has freed the controller (RVLLIVE is null then).
    if (RVLLIVE != nullptr)
        RVLLIVE->initZizuzaLive();
    if (!registerCommand(ID_MATERIAL_CONVERT, 10042, "convCmd.png", "Material Convert", new MaterialConvertCmd()))
        GeConsoleOut(String("Register CONVERT_MATERIALS ERROR!!!!"));
    if (!registerCommand(ID_OPEN_ZIZUZA_DIALOG, 10053, "icon.tif", "Start Render", new OpenZizuzaDialogCmd()))
        GeConsoleOut(String("Register OPEN_ZIZUZA_DIALOG ERROR!!!!"));
    if (!registerCommand(ID_OPEN_SETTINGS, 10054, "setCmd.png", "Open Zizuza Settings", new OpenSettingsCmd()))
        GeConsoleOut(String("Register OPEN_SETTINGS ERROR!!!!"));
    lastDocLink = new DocLinker();
    matManager = new MatManager();
    prevMatMgr = new MatManager();
    lightMatManager = new MatManager();
    matManager->debugName = String("matMngr");
    prevMatMgr->debugName = String("prevMatMngr");
    lightMatManager->debugName = String("lghtMatMngr");
    meshCollector = new MeshCollector();
    objectLinker = new ObjectLinker();
    lightCollector = new LightCollector();
    // With sceneScale at its initial 0.01 this passes 1.0.
    lightCollector->prepareLightCaches(100.0 * sceneScale);
    imgMngr = new ImageManager();
    if (!RegisterTimerMessage())
        GeConsoleOut(String("Register MESSAGEPLUGIN ERROR!!!!"));
    registerCommands();
    if (sendThread == nullptr)
    {
        sendThread = new SendThread();
        sendThread->Start(THREADMODE_ASYNC, THREADPRIORITY_LOWEST);
    }
    // Needs the send thread object, which is why its creation comes first.
    sendThread->objectPass.particleManager->preparePrimitiveCaches(sceneScale);
    mgManager = new MgManager();
    hairMngr = new HairManager();
    instanceCollector = new InstanceCollector();
    if (mySettings == nullptr)
        mySettings = new Settings();
    getallSubDirs();
    if (RVLLIVE != nullptr)
        RVLLIVE->cursorInViewport = 0;
    return true;
}

Bool closeZizuzaLive()
{
    zizuzaLive* live = RVLLIVE;
    if (live != nullptr && live->getStatus() == RENDERSTATUS_EXPORTING)
        MessageDialog(String("Wait until export"));
    sendBreak.store(1);
    renderBreak.store(1);
    if (live == nullptr)
    {
        pluginFinished = 1;
        return true;
    }
    // Polls once a second. With the limit of 60 the loop sleeps at most 60 times, and the check at
    // waited == 60 gives up before another sleep.
    for (Int32 waited = 0; live->getStatus() == RENDERSTATUS_EXPORTING; ++waited)
    {
        if (waited == kExportWaitSeconds)
        {
            GePrint(String("The export did not end in time; closing anyway"));
            break;
        }
        info(String("..."));
        GeSleep(1000);
    }
    // Cleared first, so code that tests it stops using the engine while the shutdown goes on.
    live->interfaceReady.store(0);
    if (live->engineStarted)
    {
        // Detached before closeAll deletes the state, so that no engine callback runs into objects
        // that are going away.
        Zizuza::ApiRenderEngine::setOnNewImageAvailableCallback(nullptr, nullptr);
        Zizuza::ApiRenderEngine::setOnRenderFailureCallback(nullptr, nullptr);
        Zizuza::ApiLogManager::unregisterLogCallbackProc(zizuzaErrorLogMessage);
        Zizuza::ApiRenderEngine::setAsyncUpdateCallback(nullptr, nullptr);
    }
    // Runs while the engine library is still up, so the managers are destroyed before the library
    // exits.
    live->closeAll();
    // Only a library this controller started is stopped.
    if (live->engineStarted)
        Zizuza::apiMode_Shared_exit();
    live->engineStarted = 0;
    pluginFinished = 1;
    GeConsoleOut(String("Closed Zizuza Live..."));
    return true;
}

void zizuzaLive::setDocument(BaseDocument* active, BaseDocument* render)
{
    activeDocLink->SetLink(active);
    activeDocument = active;
    renderDoc = render;
}

void zizuzaLive::setSize(Int32 w, Int32 h)
{
    width = w;
    height = h;
    // Before the target exists the size is just remembered, and createZizuzaDefaults applies it
    // when it creates the node.
    if (renderTarget != nullptr)
        renderTarget->setPinValue(P_RESOLUTION, Zizuza::Vec2<int>::make(w, h), true);
}

void zizuzaLive::setResolutionFromRenderSettings(BaseDocument* doc)
{
    RenderData* rd = doc != nullptr ? doc->GetActiveRenderData() : nullptr;
    if (rd == nullptr)
        return;
    const BaseContainer* data = rd->GetDataInstance();
    // The defaults are nested: the real value counts first, then the integer one, then the present
    // width. A stored 1280.0 gives 1280, and with no value at all a width of 400 stays 400.
    // Fractions are cut off.
    width = Int32(data->GetFloat(RDATA_XRES, Float(data->GetInt32(RDATA_XRES, width))));
    height = Int32(data->GetFloat(RDATA_YRES, Float(data->GetInt32(RDATA_YRES, height))));
}

void zizuzaLive::setInteractive(Int32 on)
{
    interactive.store(on);
    // The inverse of the interactive mode, so stopping or resetting the render also locks the
    // dialogs.
    dialogsLocked = on ? 0 : 1;
}

void zizuzaLive::StopRender()
{
    if (getStatus() == RENDERSTATUS_EXPORTING)
        return;
    Zizuza::ApiRenderEngine::stopRendering();
    setInteractive(0);
    setStatus(RENDERSTATUS_IDLE, 0);
}

void zizuzaLive::StopAndResetRender()
{
    if (getStatus() == RENDERSTATUS_EXPORTING)
        return;
    // Cleared first, so ticketForOverlay no longer asks for redraws while the project is being
    // reset.
    overlayActive = 0;
    if (matManager != nullptr)
        matManager->reset();
    liveExport.ResetAndInit(false);
    Zizuza::ApiRenderEngine::pauseRendering();
    Zizuza::ApiProjectManager::resetProject();
    setInteractive(0);
    setStatus(RENDERSTATUS_IDLE, 0);
    deviceManager.disableAllDevices();
}

void zizuzaLive::PauseRender(Int32 pause)
{
    if (getStatus() == RENDERSTATUS_EXPORTING)
        return;
    // Acts just on a real change: pausing a paused render or continuing a running one leaves the
    // engine and the status untouched.
    if (pause && !apiWrapper.isRenderingPaused())
    {
        apiWrapper.pauseRendering();
        setStatus(RENDERSTATUS_IDLE, 0);
    }
    else if (!pause && apiWrapper.isRenderingPaused())
    {
        apiWrapper.continueRendering();
        setStatus(RENDERSTATUS_RENDERING, 0);
    }
}

Bool zizuzaLive::InitFromRestoreLayout()
{
    info(String("InitFromRestoreLayout"));
    if (finalRenderActive.load())
        return false;
    initResponseValues();
    width = 400;
    height = 300;
    setResolutionFromRenderSettings(GetActiveDocument());
    initZizuzaLive();
    if (!interfaceReady.load())
        return false;
    // Comes after the resolution was read, since the new render target takes its size from width
    // and height.
    createZizuzaDefaults();
    Zizuza::ApiRenderEngine::setRenderTargetNode(renderTarget);
    ApiUpdate(false, String("RestoreLayout"));
    return true;
}

Bool zizuzaLive::RestoreLayout(void* data)
{
    const Int32 subId = data != nullptr ? *static_cast<const Int32*>(data) : 0;
    switch (subId)
    {
    case LAYOUT_LIVE_VIEWER:
    {
        // Without the engine the live viewer cannot come back.
        if (!interfaceReady.load())
            InitFromRestoreLayout();
        if (!interfaceReady.load())
            return false;
        if (renderDlg == nullptr)
            renderDlg = new RenderDialog();
        // Set before the host call below, which may already create the dialog's contents.
        renderDlg->restoredFromLayout = true;
        const Bool restored = renderDlg->RestoreLayout(ID_ZIZUZA_LIVE, LAYOUT_LIVE_VIEWER, data);
        setInteractive(1);
        return restored;
    }
    case LAYOUT_MAIN_DIALOG:
        if (!interfaceReady.load())
            InitFromRestoreLayout();
        if (!interfaceReady.load())
            return false;
        if (zizuzaDlg == nullptr)
            zizuzaDlg = new ZizuzaDialog();
        zizuzaDlg->RestoreLayout(ID_ZIZUZA_LIVE, LAYOUT_MAIN_DIALOG, data);
        deviceManager.disableAllDevices();
        // Reported as restored whatever the dialog's own RestoreLayout returned, unlike the live
        // viewer case.
        return true;
    case LAYOUT_SETTINGS:
        if (!interfaceReady.load())
            InitFromRestoreLayout();
        // Unlike the two cases above, this one goes on without the engine, so the settings can be
        // shown even after a failed start.
        if (setDlg == nullptr)
            setDlg = new SettingsDialog();
        setDlg->RestoreLayout(SETDLG_PLUGIN_ID, SETDLG_SUB_ID, data);
        SpecialEventAdd(MSG_SETTINGS_SHOW, 0, 0);
        if (timerMessage != nullptr)
            ++timerMessage->refreshSetting;
        return true;
    case LAYOUT_TEXTURES:
    case LAYOUT_NODE_EDITOR:
        if (!interfaceReady.load())
            InitFromRestoreLayout();
        return true;
    default:
        return true;
    }
}
