/*
 * Takes the host's core messages and steers the live render from them on the main thread. A
 * message passes through a fixed sequence: engine error questions, the check that the engine has
 * started, failure reporting, upkeep of the render status, then dispatch by id to a handler.
 * Starting a render clones the active document, evaluates the clone and gives both to the send
 * thread, so the engine is fed from the copy while the user goes on editing the original. A change
 * of the active document is handled in two steps: the document event raises a flag, and later
 * messages retry the start until the send thread is free. Handlers use the live controller without
 * testing it, which is sound only behind the checks made before dispatch.
 */
#include "TimerMessage.h"

#include "DocLinker.h"
#include "MySceneHook.h"
#include "ToolWindows.h"
#include "api/zizuza.h"
#include "core/ChangeFlush.h"
#include "core/CoreMessages.h"
#include "nodeeditor/NodeEditorDlg.h"
#include "core/HierarchyData.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "core/StatisticsTexts.h"
#include "export/EnvironmentLinker.h"
#include "export/hairmanager.h"
#include "export/updatemanager.h"
#include "live/LiveUpdates.h"
#include "live/RenderDialog.h"
#include "live/zizuzaLive.h"
#include "materials/MatManager.h"
#include "settings/Settings.h"
#include "settings/SettingsDialog.h"

// Points to the registered hub, or is null. The destructor clears it, but only when it still
// points to the object being destroyed.
TimerMessage* timerMessage = nullptr;

namespace {

// A scene change restarted a render that had finished: the engine samples pass 0 again. A stopped
// engine (after a final render, or before any start) reports no sample target: it renders
// nothing, and "finished" stays.
bool samplingRestarted(float& progress)
{
    unsigned int calculated = 0, maximum = 0;
    return !renderFinished(Zizuza::RenderPassId(0), progress, calculated, maximum) && maximum > 0;
}

constexpr Int32 ID_TIMER_MESSAGE = 1029500;
// The host's events the hub answers with false, and its change event.
constexpr Int32 kHostEventA = 112008;
constexpr Int32 kHostEventB = 200000073;
constexpr Int32 kHostChangeEvent = 604;
constexpr Int32 kDocumentEvent = 1685218156; // 'drcl'
// The host command run after the command-line export.
constexpr Int32 kAfterExportCommand = 12104;
// Both ends are inclusive: 18010 and 18061 reach the plug-in's handlers, while 18009 and 18062 are
// answered with true before them. A message handled in dispatch's second switch must have an id in
// this range; those of the first switch are looked at before the range is tested.
constexpr Int32 kFirstPluginMessage = 18010, kLastPluginMessage = 18061;
constexpr UInt32 kLockResolutionKey = 1279478610; // 'LCKR'

// Waits while the manager renders a preview or resets, at most the bound.
void waitUntilIdle(const MatManager* manager, Int32 boundMilliseconds)
{
    // The loop only sleeps, so busy has to be cleared by another thread. The time is tested
    // between sleeps of 10 ms, so the wait can run slightly over the bound, and the caller is not
    // told whether the manager became idle. A null manager returns at once.
    const Int32 started = GeGetTimer();
    while (manager != nullptr && manager->busy && GeGetTimer() - started < boundMilliseconds)
        GeSleep(10);
}

// The display modes of the live viewer: the alpha switch and the kernel change they post
// (a kernel of -2 stands for the last kernel that was not the info kernel).
struct DisplayMode
{
    Int32 showAlpha;
    Int32 kernel;
    // The channel shown by the info kernel (kernel 0); -1 in the rows that pick another kernel.
    Int32 infoChannel;
};
constexpr Int32 kLastKernel = -2;
// The mode number in the message is the index into this table, so the order of the rows is part of
// the message's meaning. Mode 4 turns alpha on and returns to the last kernel; mode 5 turns alpha
// off and posts kernel 0 with channel 3.
constexpr DisplayMode kDisplayModes[] = {
    {0, 1, -1}, {0, 2, -1}, {0, 3, -1}, {0, kLastKernel, -1}, {1, kLastKernel, -1},
    {0, 0, 3},  {0, 0, 4},  {0, 0, 5},  {0, 0, 1},            {0, 0, 7},
};

} // namespace

TimerMessage::~TimerMessage()
{
    if (timerMessage == this)
        timerMessage = nullptr;
}

Bool RegisterTimerMessage()
{
    timerMessage = new TimerMessage();
    if (RegisterMessagePlugin(ID_TIMER_MESSAGE, String(), 0, timerMessage))
        return true;
    // A refused registration has freed the object.
    timerMessage = nullptr;
    return false;
}

// The dirty count of the paint texture at the last check.
static UInt32 paintBits = 0;

// Compares the selected texture's dirty count with the stored one and does nothing when they are
// equal. One count serves whichever texture is selected, so selecting a texture with a different
// count also triggers a refresh.
void checkPaintTextures()
{
    PaintTexture* texture = PaintTexture::GetSelectedTexture();
    if (texture == nullptr)
        return;
    if (texture->GetDirty(-1) == paintBits)
        return;
    texture->UpdateRefreshAll(0x11E, false);
    BaseDocument* doc = GetActiveDocument();
    if (BaseMaterial* material = doc != nullptr ? doc->GetActiveMaterial() : nullptr)
    {
        // The stroke reaches the engine as a change of the material being painted.
        material->SetHDirty(HDIRTYFLAGS_ALL);
        material->Message(MSG_UPDATE);
        material->Update(true, true);
        EventAdd();
        Int32 changed = 0;
        checkAllUpdates(UPDATEFLAG_MATERIALS, changed);
    }
    // Read again rather than taken from the comparison above, so that dirt added by the refresh
    // itself does not look like a new stroke at the next message.
    paintBits = texture->GetDirty(-1);
}

Bool TimerMessage::CoreMessage(Int32 id, const BaseContainer& msg)
{
    // Engine threads queue their error lines whatever the render state: they are asked here,
    // on the main thread, before anything of the live render is looked at.
    if (id == MSG_ZIZUZA_ENGINE_ERROR_QUESTION)
    {
        askEngineErrorQuestions();
        return true;
    }
    // This guard is what lets followActiveDocument, dispatch and the handlers use RVLLIVE without
    // a null test.
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr || !live->engineStarted)
        return false;
    // renderError acts as a latch: once it is set the failure is not reported again, and the
    // restart detection further down stays off as well. The message that finds the failure is used
    // up here and is not dispatched.
    if (renderFailure.load() && !renderError.load())
    {
        userMsg(String("Render Failure...Please check Zizuza Render Log Window from Settings->Other->Show Render Log button..."));
        renderError.store(1);
        // Only a final render is stopped and has its materials reset here; a live render just gets
        // the idle status.
        if (live->finalRenderActive.load())
        {
            Zizuza::ApiRenderEngine::stopRendering();
            if (matManager != nullptr)
                matManager->reset();
        }
        live->setStatus(RENDERSTATUS_IDLE, 0);
        return true;
    }
    // Read once and passed on, so handlers work with the status as it was before this message
    // changed it. If the step below turns finished into rendering, dispatch still receives
    // finished; code that needs the current value calls getStatus() itself.
    const Int32 status = live->getStatus();
    if (rvlPrefs != nullptr && rvlPrefs->checkPaintTextures)
        checkPaintTextures();
    if (status == RENDERSTATUS_FINISHED && live->interactive.load() && !renderError.load() && !live->finalRenderActive.load() &&
        samplingRestarted(renderComplete))
        live->setStatus(RENDERSTATUS_RENDERING, 0);
    live->liveStatus.displayRenderStatus(0);
    if (followActive_ && !live->finalRenderActive.load())
        followActiveDocument(status);
    // A render for the host's viewport has no window to take the host's change and time
    // events to the update checks: the hub does.
    if (renderDlg == nullptr && zizuzaDlg == nullptr && rendersForTheUser(live))
        CheckZizuzaCoreMessage(nullptr, id, msg);
    return dispatch(id, msg, status);
}

void TimerMessage::followActiveDocument(Int32 status)
{
    zizuzaLive* live = RVLLIVE;
    BaseDocument* active = GetActiveDocument();
    // Nothing to follow once the viewer is gone or shows the active document again.
    if (active == nullptr || active == live->getActDoc() || renderDlg == nullptr)
    {
        followActive_ = false;
        return;
    }
    // The next core message (the hub's timer ticks every 500 ms) tries again.
    if (status == RENDERSTATUS_EXPORTING || live->exportBusy.load() || sendThread == nullptr || !sendThread->isFree())
        return;
    // Lowered before the start, so a start that is refused or fails is not repeated by every
    // following message.
    followActive_ = false;
    startRender(followViewportOnly_, status);
}

// Works in stages. The first switch runs even during a final render; after it, a final render
// answers everything with false. Then come the host's events, the id range, the settings, the node
// editor and the tool windows, and the first that claims the message ends it. What remains goes to
// the second switch. A case that breaks out of the first switch lets its message go on through the
// later stages.
bool TimerMessage::dispatch(Int32 id, const BaseContainer& msg, Int32 status)
{
    zizuzaLive* live = RVLLIVE;
    switch (id)
    {
    case MSG_ZIZUZA_REDRAW_VIEWS:
        DrawViews(DRAWFLAGS_NO_REDRAW);
        return true;
    case MSG_ZIZUZA_UPDATE_FINISHED:
        info(String("MSG_APIUPDATE_FINISHED"));
        break;
    case MSG_ZIZUZA_ENGINE_FLUSH:
        // While the scene is being exported, or before initialisation, the flush is skipped but
        // the message still counts as handled.
        if (status != RENDERSTATUS_NOT_INITIALISED && status != RENDERSTATUS_EXPORTING)
            ApiUpdate(true, String("Core2"));
        return true;
    case MSG_ZIZUZA_VIEWER_CLOSED:
        if (!closeViewer())
            return false;
        break;
    case MSG_ZIZUZA_MAIN_DIALOG_CLOSED:
        return closeMainDialog();
    default:
        break;
    }
    if (live->finalRenderActive.load())
        return false;
    if (id == kHostEventA || id == kHostEventB)
        return false;
    if (id == kDocumentEvent)
        return documentEvent();
    // Only raises two flags, so a burst of change events costs no more than a single one.
    if (id == kHostChangeEvent)
    {
        msgChange0 = 1;
        needCheck = 1;
        return true;
    }
    if (id < kFirstPluginMessage || id > kLastPluginMessage)
        return true;
    if (settings_.coreMessage(id, msg))
        return true;
    if (nodeEditorCoreMessage(id))
        return true;
    // Claiming a message and answering it are separate: a tool window may handle a message and
    // still have false returned to the host.
    Bool toolAnswer = true;
    if (toolWindowMessage(id, msg, toolAnswer))
        return toolAnswer;
    switch (id)
    {
    case MSG_ZIZUZA_START_RENDER:
        return startRender(coreMessageValue(msg, BFM_CORE_PAR1), status);
    case MSG_ZIZUZA_RESTART:
        // A refused render target is only logged; the restart goes ahead regardless.
        if (!Zizuza::ApiRenderEngine::setRenderTargetNode(live->renderTarget))
            info(String("renderTarget FALSE"));
        Zizuza::ApiRenderEngine::restartRendering();
        live->setInteractive(1);
        live->setStatus(RENDERSTATUS_RENDERING, 0);
        SpecialEventAdd(MSG_ZIZUZA_REFRESH_BUTTONS, 0, 0);
        return true;
    case MSG_ZIZUZA_SIZE:
        return liveSize(coreMessageValue(msg, BFM_CORE_PAR1), coreMessageValue(msg, BFM_CORE_PAR2), status);
    case MSG_ZIZUZA_LOCK_RESOLUTION:
        return toggleResolutionLock(status);
    case MSG_ZIZUZA_CLAY_MODE:
        clayMode.store(coreMessageValue(msg, BFM_CORE_PAR1));
        Zizuza::ApiRenderEngine::setClayMode(Zizuza::ClayMode(clayMode.load()));
        // Materials edited while clay hid them (or while the viewer's material checks were off)
        // show as they now are when clay ends.
        if (sceneChecksMayRun(live, live->getActDoc()))
            live->liveUpdateChecks.checkMaterialUpdates();
        SpecialEventAdd(MSG_ZIZUZA_FLUSH_CHANGES, 0, 0);
        return true;
    case MSG_ZIZUZA_ADD_MATERIAL:
        return addMaterial(static_cast<BaseMaterial*>(msg.GetVoid(BFM_CORE_PAR1)), status);
    case MSG_ZIZUZA_SCENE_INFO:
        live->sceneInfoReport.show(coreMessageValue(msg, BFM_CORE_PAR1));
        return true;
    case MSG_ZIZUZA_DISPLAY_MODE:
        return displayMode(coreMessageValue(msg, BFM_CORE_PAR1), status);
    default:
        return true;
    }
}

// While the window is still open this does nothing. Once it is closed the dialog is freed, and
// during a final render that is all, because the engine, its devices and the project are in use by
// that render. Otherwise the engine is shut down and the project emptied, even if the main dialog
// is still open.
bool TimerMessage::closeViewer()
{
    zizuzaLive* live = RVLLIVE;
    // Freed only once the host has closed the window.
    if (renderDlg != nullptr && renderDlg->IsOpen())
        return true;
    if (!live->finalRenderActive.load() && !live->apiWrapper.isRenderingPaused())
        live->apiWrapper.pauseRendering();
    closeRenderDialog();
    if (live->finalRenderActive.load())
        return true;
    if (sendThread != nullptr)
        sendThread->objectPass.resetObjectLinks();
    live->deviceManager.disableAllDevices();
    live->liveExport.ResetAndInit(false);
    Zizuza::ApiRenderEngine::stopRendering();
    Zizuza::ApiProjectManager::resetProject();
    live->setStatus(RENDERSTATUS_IDLE, 0);
    return true;
}

// Unlike closing the viewer, this leaves the engine alone as long as a viewer exists; only without
// one does it stop the render and reset the project.
bool TimerMessage::closeMainDialog()
{
    zizuzaLive* live = RVLLIVE;
    if (zizuzaDlg != nullptr && zizuzaDlg->IsOpen())
        return true;
    closeZizuzaDialog();
    if (live->finalRenderActive.load() || renderDlg != nullptr)
        return true;
    if (!live->apiWrapper.isRenderingPaused())
        live->apiWrapper.pauseRendering();
    live->liveExport.ResetAndInit(false);
    Zizuza::ApiRenderEngine::stopRendering();
    Zizuza::ApiProjectManager::resetProject();
    live->setStatus(RENDERSTATUS_IDLE, 0);
    return true;
}

// viewportOnly is 0 for a render in the live viewer and 1 for one in the host's viewport. A start
// that cannot run now (an export in progress, a busy send thread, an interface not ready) returns
// true and is dropped; false means that the document could not be copied.
bool TimerMessage::startRender(Int32 viewportOnly, Int32 status)
{
    zizuzaLive* live = RVLLIVE;
    if (status == RENDERSTATUS_EXPORTING)
        return true;
    GeSleep(50);
    if (logsEverything())
        info(String("sendThread:") + String::PtrToString(sendThread) + String(" animRendering:") + String::IntToString(live->finalRenderActive.load()) +
             String(" initOk:") + String::IntToString(live->interfaceReady.load()));
    if (sendThread == nullptr || !sendThread->isFree() || !live->interfaceReady.load())
        return true;
    live->regionLeft = live->regionRight = live->regionTop = live->regionBottom = 0;
    actBd = nullptr;
    // The live viewer: a closed one is made again; without one, only a start for the viewer
    // (not for the host's viewport) opens it.
    if (renderDlg != nullptr && !renderDlg->IsOpen())
    {
        closeRenderDialog();
        openRenderDialog();
    }
    else if (renderDlg == nullptr && viewportOnly == 0)
        openRenderDialog();
    // The size has three possible sources. An unlocked viewer gives its window size here; further
    // down, a viewport render replaces it with the safe frame, and a locked viewer render takes it
    // from the render settings of the copy.
    const bool locked = mySettings != nullptr && mySettings->lockResolution();
    if (renderDlg != nullptr && !locked)
    {
        Int32 w = 0, h = 0;
        renderDlg->getSize(w, h);
        live->setSize(w, h);
    }
    // Set before the copying begins, so that a later start request is turned away by the test at
    // the top. Each failure exit below has to set another status, or no further start would be
    // accepted.
    live->setStatus(RENDERSTATUS_EXPORTING, 0);
    const Int32 refresh = rvlPrefs != nullptr ? rvlPrefs->lvRefreshTime : 50;
    if (zizuzaDlg != nullptr)
        zizuzaDlg->SetTimer(refresh);
    if (renderDlg != nullptr)
        renderDlg->SetTimer(refresh);
    // Off while the copy is exchanged: displayMode ignores requests and CoreMessage does not look
    // for restarted sampling until it is on again.
    live->setInteractive(0);
    // The old copy goes before the new one is made, and cDoc is cleared with it, so a failed start
    // leaves no pointer to a removed document.
    if (live->copyDocumentHeld)
    {
        live->removeCopyedDoc();
        cDoc = nullptr;
    }
    // Remembers the kind of start, so that documentEvent can repeat the same kind when the render
    // follows another document.
    live->overlayActive = viewportOnly;
    userMsg(String("Copying active document..."));
    BaseDocument* active = GetActiveDocument();
    // Init has to come before GetClone and Translate after it: the translator records the cloned
    // objects and then redirects the links inside the copy to them. Without it, links in the copy
    // would not lead to the copied objects.
    AutoAlloc<AliasTrans> translator;
    if (!translator || active == nullptr || !translator->Init(active))
    {
        userMsg(String("Could not initialise alias translator."));
        live->setStatus(RENDERSTATUS_FINISHED, 0);
        return false;
    }
    auto* clone = static_cast<BaseDocument*>(active->GetClone(COPYFLAGS_0, translator));
    if (clone == nullptr)
    {
        userMsg(String("Could not copyed current document."));
        live->setStatus(RENDERSTATUS_FINISHED, 0);
        return false;
    }
    cDoc = clone;
    translator->Translate(true);
    live->copyDocLink->SetLink(clone);
    live->copyDocumentHeld = 1;
    // Set before the passes run, so the copy is evaluated at the frame the user is looking at.
    clone->SetTime(active->GetTime());
    // Spheres render as polygons: the copy, never the user's document, loses render-perfect.
    changeRenderPerfects(clone);
    // Has to follow changeRenderPerfects, so that the geometry built here already contains the
    // spheres as polygons.
    clone->ExecutePasses(nullptr, true, true, true, BUILDFLAGS(2));
    EventAdd();
    live->setInteractive(1);
    if (logsEverything())
        info(String("Start Render:") + String::PtrToString(active) + String(" ") + String::PtrToString(cDoc));
    if (setDlg != nullptr)
        setDlg->setExporter(live);
    BaseDraw* view = active->GetRenderBaseDraw();
    if (viewportOnly == 1 && view != nullptr)
    {
        Int32 left = 0, top = 0, right = 0, bottom = 0;
        view->GetSafeFrame(&left, &top, &right, &bottom);
        // A safe frame from 100 to 740 across and from 50 to 530 down gives 640 by 480.
        live->setSize(right - left, bottom - top);
    }
    else if (viewportOnly == 0 && mySettings != nullptr && mySettings->lockResolution())
        live->setResolutionFromRenderSettings(cDoc);
    live->setDocument(active, cDoc);
    if (zizuzaDlg != nullptr)
        zizuzaDlg->setDocument(active, cDoc);
    if (renderDlg != nullptr)
        renderDlg->setDocument(active, cDoc);
    if (hairMngr != nullptr)
        hairMngr->reset();
    // Closing the viewer and exporting a package both switch the devices off, so they are brought
    // back before the scene is sent.
    live->deviceManager.restoreDeviceStates(live->getStatus());
    // The copy has to outlive this call. The next start removes it only after isFree() has
    // answered yes.
    sendThread->StartRender(active, cDoc, 1);
    SpecialEventAdd(MSG_ZIZUZA_REFRESH_BUTTONS, 0, 0);
    return true;
}

// With the resolution locked, the requested size is ignored and the render settings decide.
// Unlocked, the size is also remembered as the viewer's, for toggleResolutionLock to go back to.
bool TimerMessage::liveSize(Int32 w, Int32 h, Int32 status)
{
    zizuzaLive* live = RVLLIVE;
    if (mySettings != nullptr && mySettings->lockResolution())
    {
        live->setResolutionFromRenderSettings(GetActiveDocument());
        live->setSize(live->width, live->height);
    }
    else
    {
        live->setSize(w, h);
        live->viewerWidth = w;
        live->viewerHeight = h;
    }
    if (status != RENDERSTATUS_EXPORTING)
        ApiUpdate(true, String("MSG_SIZED"));
    return true;
}

bool TimerMessage::toggleResolutionLock(Int32 status)
{
    zizuzaLive* live = RVLLIVE;
    if (mySettings == nullptr)
        return true;
    // The lock is stored as a number, 1.0 or 0.0, and then read back, so the size follows what the
    // settings actually hold. With a remembered viewer size of 800 by 600 and render settings of
    // 1920 by 1080, locking gives 1920 by 1080 and unlocking 800 by 600.
    mySettings->setParameterL(String(), kLockResolutionKey, mySettings->lockResolution() ? 0.0 : 1.0, 0);
    if (mySettings->lockResolution())
    {
        live->setResolutionFromRenderSettings(GetActiveDocument());
        live->setSize(live->width, live->height);
    }
    else
        live->setSize(live->viewerWidth, live->viewerHeight);
    if (status != RENDERSTATUS_EXPORTING)
        ApiUpdate(true, String("LOCK_RES"));
    return true;
}

// True means that the material is linked or that the request was dropped because a conversion or
// the manager is busy; false means that it cannot be added.
bool TimerMessage::addMaterial(BaseMaterial* material, Int32 status)
{
    zizuzaLive* live = RVLLIVE;
    if (converting.load())
        return true;
    if (status == RENDERSTATUS_NOT_INITIALISED)
        return false;
    if (matManager != nullptr && matManager->busy)
        return true;
    if (!live->interfaceReady.load() || material == nullptr || matManager == nullptr)
        return false;
    BaseDocument* active = GetActiveDocument();
    bool inDocument = false;
    // The pointer arrives in a message, and its material may have been deleted since. It is
    // therefore only compared with the active document's materials and not dereferenced until it
    // is found among them.
    for (BaseMaterial* m = active != nullptr ? active->GetFirstMaterial() : nullptr; m != nullptr && !inDocument; m = m->GetNext())
        inDocument = m == material;
    if (!inDocument)
    {
        if (logsEverything())
            info(String("c4d mat is not valid ") + String::PtrToString(material));
        return false;
    }
    // A material that already has a link is left as it is, so a repeated request does nothing.
    if (matManager->getLink(material) == nullptr)
    {
        // Without a render copy, the active document takes its place.
        if (live->copyDoc() == nullptr)
            live->setCopyDoc(active);
        matManager->addNewMaterial(material, active);
        matManager->setDocs(active, live->copyDoc());
        EventAdd();
    }
    return true;
}

bool TimerMessage::displayMode(Int32 mode, Int32 status)
{
    zizuzaLive* live = RVLLIVE;
    if (status == RENDERSTATUS_NOT_INITIALISED || !live->interactive.load())
        return true;
    // Recorded before the switch, and not while the info kernel is showing. From kernel 2, mode 5
    // stores 2 and posts kernel 0; a following mode 6 leaves the 2 in place, and mode 3 then posts
    // kernel 2 again.
    if (mySettings != nullptr && mySettings->getKernelType() != 0)
        lastKernel = mySettings->getKernelType();
    // A mode outside the table changes neither alpha nor kernel, but the flush below is still
    // posted.
    if (mode >= 0 && mode < Int32(sizeof(kDisplayModes) / sizeof(kDisplayModes[0])))
    {
        const DisplayMode& d = kDisplayModes[mode];
        showAlpha = d.showAlpha;
        SpecialEventAdd(MSG_SETTINGS_KERNEL, UInt(d.kernel == kLastKernel ? lastKernel : d.kernel), UInt(Int64(d.infoChannel)));
    }
    SpecialEventAdd(MSG_ZIZUZA_FLUSH_CHANGES, 0, 0);
    return true;
}

// Unlike startRender, this transfers the scene directly instead of through the send thread, so its
// copy can be freed before it returns.
void TimerMessage::exportPackage()
{
    zizuzaLive* live = RVLLIVE;
    GeConsoleOut(String("Start Drux Export...."));
    // Cleared before the work, so a further document event does not export again.
    live->exportRequested = 0;
    Filename path(live->exportPath);
    // A relative name lies in the host's user folder, as the host's own relative paths do.
    if (!path.GetString().GetStdString().empty() && path.GetString().GetStdString()[0] != '/')
        path = GeGetC4DPath(C4D_PATH_STARTUPWRITE) + path;
    BaseDocument* active = GetActiveDocument();
    AutoAlloc<AliasTrans> translator;
    BaseDocument* copy = nullptr;
    if (active != nullptr && translator && translator->Init(active))
        copy = static_cast<BaseDocument*>(active->GetClone(COPYFLAGS_0, translator));
    bool saved = false;
    if (copy != nullptr)
    {
        translator->Translate(true);
        changeRenderPerfects(copy);
        copy->ExecutePasses(nullptr, true, true, true, BUILDFLAGS(2));
        live->deviceManager.restoreDeviceStates(live->getStatus());
        if (live->liveExport.transferScene(active, copy, 0, nullptr))
            saved = Zizuza::ApiProjectManager::saveProject(path.GetString().GetStdString().c_str());
        // The package is what was asked for: nothing goes on rendering the copy.
        Zizuza::ApiRenderEngine::stopRendering();
        live->deviceManager.disableAllDevices();
        live->exportBusy.store(0);
        live->setStatus(RENDERSTATUS_IDLE, 0);
        // The controller lets go of the copy before it is freed.
        live->setDocument(active, nullptr);
        BaseDocument::Free(copy);
    }
    // Reached in every case: without a document, or when cloning, transfer or saving fails, the
    // failure line is printed and the command still runs.
    GeConsoleOut(saved ? String("Drux exported: ") + path.GetString() : String("Drux export failed: ") + path.GetString());
    CallCommand(kAfterExportCommand, 0);
}

// A requested package export comes first, even before the interface is ready. The rest acts only
// when the active document differs from the last one seen, and it moves the managers, the settings
// and the viewer over to it.
bool TimerMessage::documentEvent()
{
    zizuzaLive* live = RVLLIVE;
    if (live->exportRequested)
        exportPackage();
    if (!live->interfaceReady.load())
        return false;
    if (refreshSetting == 1)
    {
        // Moving from 1 to 2 makes the settings dialog reopen once, not at every document event.
        refreshSetting = 2;
        openSettingsDialog();
    }
    BaseDocument* doc = GetActiveDocument();
    if (doc == nullptr || doc == lastDoc)
        return true;
    // lastDoc is not updated yet, so the next document event tries this document again.
    if (matManager != nullptr && doc->GetDataInstance() == nullptr)
        return false;
    if (matManager != nullptr)
        matManager->setDocs(doc, doc);
    // A link that has become empty while lastDoc is set means that the previous document was
    // closed. Only then are the managers reset; switching between open documents keeps them.
    // lastDoc may point to a freed document here and is only compared. Both waits run on the main
    // thread, each with its own bound, so together they can hold the host for about twice
    // managerWaitMilliseconds.
    if (lastDocLink != nullptr && lastDocLink->getDoc() == nullptr && lastDoc != nullptr)
    {
        waitUntilIdle(prevMatMgr, managerWaitMilliseconds);
        waitUntilIdle(matManager, managerWaitMilliseconds);
        if (prevMatMgr != nullptr)
            prevMatMgr->reset();
        if (matManager != nullptr)
            matManager->reset();
        if (envLinker != nullptr)
            envLinker->reset();
    }
    if (lastDocLink != nullptr)
        lastDocLink->setDoc(doc);
    lastDoc = doc;
    if (mySettings != nullptr)
    {
        // The reset comes first, so that values of the previous document do not remain where the
        // new scene stores none.
        mySettings->reset();
        mySettings->setDocs(lastDoc, live->interfaceReady.load() != 0);
        mySettings->readParametersFromScene(0);
        mySettings->requestVersionCheck();
        mySettings->checkVersion(mySettings->getSceneStorage());
    }
    // The viewer follows the document the user made active, materials and all: a live render of
    // another document starts afresh on this one, and until then no edit of this one reaches
    // the engine (the scene checks look at the rendered document only). The rendered document
    // may be gone, closed by the user: the controller forgets it, and the viewer follows too.
    BaseDocument* rendered = live->getActDoc();
    if (rendered == nullptr && live->activeDoc() != nullptr)
        live->setDocument(nullptr, live->copyDoc());
    const Int32 status = live->getStatus();
    // Assigned on each change of document, so it can also withdraw a pending follow. If the user
    // goes from the rendered document A to B and back to A before the start, rendered equals doc
    // again and nothing restarts. The comparison with RENDERSTATUS_EXPORTING relies on the order
    // of the status values.
    followActive_ = renderDlg != nullptr && live->interactive.load() && status >= RENDERSTATUS_EXPORTING && rendered != doc;
    // Has to be read before overlayActive is cleared below.
    if (followActive_)
        followViewportOnly_ = live->overlayActive;
    live->overlayActive = 0;
    if (envLinker != nullptr)
        envLinker->setDocs(doc);
    // Done after the parameters have been read from the new scene, so the dialog shows that
    // document's values.
    if (setDlg != nullptr && mySettings != nullptr)
        mySettings->assignParametersToGUI(setDlg);
    if (logsEverything())
        GePrint(String("INTERNAL MESSAGE: [DOCUMENT CHANGED]"));
    return true;
}
