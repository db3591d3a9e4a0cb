#include "LiveUpdates.h"

#include "RenderDialog.h"
#include "TimerMessage.h"
#include "core/ChangeFlush.h"
#include "core/CoreMessages.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "export/updatemanager.h"
#include "live/zizuzaLive.h"
#include "materials/MatManager.h"
#include "settings/Settings.h"

bool checkCamera = true, checkMaterial = true, checkLight = true;
bool checkInProgress = false;
Int32 checkBusy = 0;
Float checkTime = 0.0;
Int32 msgChange = 0, msgTimeChange = 0, msgAsyncEditor = 0;
Int32 waitIndragTime = 1000;
Int32 cx = 0, cy = 0;
Int32 lastScanFlags = 0;
Int32 lastUpdateMilliseconds = 0;

namespace {

constexpr Int32 kHostInteraction = 200000073;
constexpr Int32 kDocumentChanged = 604;
constexpr Int32 kEditorMove = 1701080438;  // 'edmv'
constexpr Int32 kTimeChanged = 1952671847; // 'tchg'
// While a scan is too slow, an update step scans only materials and the camera.
constexpr Int32 kQuickScan = UPDATEFLAG_MATERIALS | UPDATEFLAG_CAMERA;
// Every kind a scan looks at: materials, geometry, other items and the camera.
constexpr Int32 kFullScan = UPDATEFLAG_MATERIALS | UPDATEFLAG_GEOMETRY | UPDATEFLAG_OTHERS | UPDATEFLAG_CAMERA;
// The scan of a document change while geometry updates are synchronous.
constexpr Int32 kSyncScan = UPDATEFLAG_OTHERS | UPDATEFLAG_CAMERA;
constexpr Int32 kSlowScanFactor = 10;
constexpr Int32 kSlowScanSubSampling = 2;

// The scene checks of the scan: the controller's walk of the other scene items and its dirty
// scan. The send thread's object pass is called from objectChanges only.
Int32 otherItemChanges(zizuzaLive* live, BaseDocument* doc)
{
    return live->liveUpdateChecks.checkOtherUpdates(doc);
}

Int32 dirtyKinds(zizuzaLive* live, BaseDocument* doc)
{
    return live->dirtyChecker.checkScene(doc);
}

// The kinds a scan could not look at now; the next update step checks them (runPendingUpdate
// asks for one as soon as the engine can take it). A check that is skipped instead would lose
// the edit for good: the dirty scan that asked for it has already taken its counts.
void deferUpdate(zizuzaLive* live, Int32 flags)
{
    live->updatePending = 1;
    live->pendingUpdateFlags |= flags;
}

// The send thread's object check and regeneration; true when objects were regenerated, with
// the kinds found.
bool objectChanges(zizuzaLive* live, BaseDocument* doc, Int32& found)
{
    found = 0;
    if (sendThread == nullptr || rvlPrefs == nullptr || !rvlPrefs->checkGeometry)
        return false;
    // A flush or pass of the send thread still runs.
    if (!sendThread->isFree())
    {
        deferUpdate(live, UPDATEFLAG_GEOMETRY);
        return false;
    }
    const Int32 motion = rvlPrefs->objectMotionBlur ? live->objectMotionBlur : 0;
    found = sendThread->objectPass.checkObjectsNEW(doc, 0, motion);
    if (found == 0 && !(msgTimeChange != 0 && motion != 0))
        return false;
    // The samples of the other frames come from the document as it stands: those of the
    // export's copy would blur an object the user moved since between its two places.
    if (motion)
        live->liveMotionBlur.sampleMotion(doc);
    return sendThread->objectPass.GenerateObjectsNEW(doc, 1, motion, 1) != 0;
}

bool materialsChanged(zizuzaLive* live)
{
    return matManager != nullptr && matManager->checkAndUpdate(&live->checker, 0);
}

Int32 checkInterval()
{
    return rvlPrefs != nullptr ? rvlPrefs->lvRefreshTime : 50;
}

bool syncOnGeometry()
{
    return rvlPrefs != nullptr && rvlPrefs->syncOnGeometryUpdates;
}

Int32& msgChange0()
{
    static Int32 none = 0;
    return timerMessage != nullptr ? timerMessage->msgChange0 : none;
}

void setNeedCheck(Int32 value)
{
    if (timerMessage != nullptr)
        timerMessage->needCheck = value;
}

// A paused live render takes no change: what a scan would send waits for the resume, as the
// dirty scan that asked for it has already taken its counts.
bool renderPaused(zizuzaLive* live)
{
    return live->interactive.load() && live->apiWrapper.isRenderingPaused();
}

bool renderingStatus(Int32 status)
{
    return status > RENDERSTATUS_IDLE && status != RENDERSTATUS_EXPORTING;
}

// A render start's export still runs. The status alone does not say so: the engine's answer to
// an update flushed before the start may mark the render as running meanwhile.
bool startStillExports(zizuzaLive* live)
{
    return live->exportBusy.load() || live->getStatus() == RENDERSTATUS_EXPORTING;
}

// Full scans go off while a scan takes longer than the limit, for ten times as long, with the
// engine sub-sampling; they come back with the first quick enough scan after that.
void throttleScans(Int32 elapsed)
{
    static Zizuza::SubSampleMode sampMod = Zizuza::SS_1X1;
    const Int32 limit = rvlPrefs != nullptr ? rvlPrefs->performanceTimer : 50;
    const Int32 now = GeGetTimer();
    if (elapsed > limit && inDragCheck.load())
    {
        userMsg(String("1- disable indrag for time:") + String::IntToString(elapsed) + String(" ms."));
        inDragCheck.store(0);
        waitIndragTime = now + kSlowScanFactor * elapsed;
        sampMod = Zizuza::ApiRenderEngine::getSubSampleMode();
        Zizuza::ApiRenderEngine::setSubSampleMode(Zizuza::SubSampleMode(kSlowScanSubSampling));
    }
    else if (elapsed <= limit && !inDragCheck.load() && now > waitIndragTime)
    {
        userMsg(String("   2- Enable indrag"));
        inDragCheck.store(1);
        Zizuza::ApiRenderEngine::setSubSampleMode(sampMod);
    }
}

} // namespace

void SetTimers(Int32 ms)
{
    if (zizuzaDlg != nullptr)
        zizuzaDlg->SetTimer(ms);
    if (renderDlg != nullptr)
        renderDlg->SetTimer(ms);
}

void OnTimer(const BaseContainer&)
{
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr || renderDlg == nullptr || live->exportBusy.load() || live->finalRenderActive.load() ||
        live->getStatus() < RENDERSTATUS_IDLE)
        return;
    if (renderDlg->needRefresh.load())
        renderDlg->refreshRenderView(0);
    runPendingUpdate();
}

Int32 CheckZizuzaCoreMessage(GeDialog* dialog, Int32 id, const BaseContainer& msg)
{
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr || live->finalRenderActive.load())
        return 0;
    live->hostInteraction = id == kHostInteraction ? 1 : 0;
    switch (id)
    {
    case MSG_ZIZUZA_FLUSH_CHANGES:
        if (live->getStatus() != RENDERSTATUS_NOT_INITIALISED && live->getStatus() != RENDERSTATUS_EXPORTING)
            ApiUpdate(true, String("Core1"));
        return 1;
    case kDocumentChanged:
        // The hub hands each message over once; a window sees it once per window.
        if (msgTimeChange == 0 && (dialog == nullptr || dialog->CheckCoreMessage(msg)))
        {
            ++msgChange;
            setNeedCheck(1);
            // An edit made while a render start exports may have come after the export's copy
            // of the document, and no draw looks at it until the export ends: a full scan is
            // owed to the first step after it.
            if (rendersForTheUser(live) && startStillExports(live))
                deferUpdate(live, kFullScan);
            else if (syncOnGeometry() && !live->updateInProgress.load())
                ProcessUpdate(kSyncScan, 0);
        }
        break;
    case MSG_ZIZUZA_REFRESH_VIEW:
        if (renderDlg != nullptr)
            renderDlg->refreshRenderView(coreMessageValue(msg, BFM_CORE_PAR1));
        // The engine took a change (its callback or the send thread's flush posts this): an
        // update step refused meanwhile may run now.
        runPendingUpdate();
        return 1;
    case MSG_ZIZUZA_REFRESH_BUTTONS:
        // The toolbar buttons of both windows come with the viewer's commands.
        break;
    case kEditorMove:
        if (GetActiveDocument() == nullptr)
            return 0;
        if (inDragCheck.load())
            setNeedCheck(1);
        ++msgAsyncEditor;
        break;
    case kTimeChanged:
        setNeedCheck(1);
        ++msgChange;
        ++msgTimeChange;
        break;
    default:
        break;
    }
    if ((msgAsyncEditor != 0 || msgChange != 0 || msgTimeChange != 0) && !syncOnGeometry())
        checkASyncUpdates();
    return 1;
}

Int32 checkASyncUpdates()
{
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr || !live->interfaceReady.load() || !updateCompleted() ||
        Zizuza::ApiRenderEngine::getCurrentChangeLevel() != Zizuza::ApiRenderEngine::getRenderImageChangeLevel())
        return 0;
    live->updateInProgress.store(0);
    if (checkBusy)
        return 0;
    checkBusy = 1;
    Int32 result = 0;
    if (rendersForTheUser(live) && GeGetTimer() - checkTime >= checkInterval())
    {
        Int32 changed = 0;
        const Int32 status = live->getStatus();
        if (renderingStatus(status))
        {
            if (syncOnGeometry())
            {
                Int32 kinds = 0;
                changed = checkAllUpdates(UPDATEFLAG_MATERIALS | UPDATEFLAG_OTHERS, kinds);
            }
            else
            {
                const Int32 dirty = dirtyKinds(live, live->getActDoc());
                Int32 flags = UPDATEFLAG_CAMERA | dirty;
                if (msgChange != 0 || msgTimeChange != 0 || (dirty & UPDATEFLAG_GEOMETRY))
                    flags |= UPDATEFLAG_MATERIALS;
                if (msgTimeChange != 0)
                    flags |= UPDATEFLAG_GEOMETRY;
                changed = ProcessUpdate(flags, 1);
            }
        }
        if (changed)
        {
            if (sendThread != nullptr)
                sendThread->requestFlush();
            if (renderDlg != nullptr)
                renderDlg->needRefresh.store(true);
            live->ticketForOverlay();
        }
        else
            live->materialCheck = 0;
        msgTimeChange = msgChange = msgAsyncEditor = 0;
        checkTime = GeGetTimer();
        result = 1;
    }
    checkBusy = 0;
    return result;
}

Int32 ProcessUpdate(Int32 flags, Int32 async)
{
    zizuzaLive* live = RVLLIVE;
    setNeedCheck(0);
    // Without the engine there is nothing to update, and nothing to ask it.
    if (live == nullptr || !live->interfaceReady.load())
        return 0;
    // While scans are too slow a step checks only materials and the camera; the kinds it leaves
    // out wait for the next step rather than go: the dirty scan that found them has taken its
    // counts, and no later scan would find them again.
    Int32 postponed = 0;
    if (msgTimeChange == 0 && inDragCheck.load() == 0 && msgChange0() == 0)
    {
        postponed = flags & ~kQuickScan;
        flags = kQuickScan;
    }
    // What an earlier step owes is checked whatever this one was asked for.
    const Int32 owed = live->pendingUpdateFlags;
    flags |= owed;
    postponed &= ~flags;
    if (!updateCompleted())
    {
        deferUpdate(live, flags | postponed);
        return 0;
    }
    live->updatePending = 0;
    live->pendingUpdateFlags = 0;
    if (postponed != 0)
        deferUpdate(live, postponed);
    if (renderPaused(live))
    {
        deferUpdate(live, flags);
        return 0;
    }
    // No scan looks at the scene while a start exports; what is owed waits for the first step
    // after the export (the viewer's timer takes it), or the edit it stands for is lost.
    if (rendersForTheUser(live) && startStillExports(live))
    {
        deferUpdate(live, owed);
        return 0;
    }
    if (!rendersForTheUser(live) || live->finalRenderActive.load() || !renderingStatus(live->getStatus()))
        return 0;
    const Int32 started = GeGetTimer();
    Int32 kinds = 0;
    const Int32 changed = checkAllUpdates(flags, kinds);
    const Int32 elapsed = GeGetTimer() - started;
    lastUpdateMilliseconds = elapsed;
    if (changed)
    {
        msgChange0() = 0;
        msgTimeChange = msgAsyncEditor = 0;
        live->liveStatus.setExportStatus(EXPORTSTATUS_UPDATING, kinds, true);
        if (renderError.load())
        {
            renderFailure.store(0);
            renderError.store(0);
        }
        // A synchronous flush is skipped while the engine switches back from asynchronous
        // updates (the next one flushes) or has not taken the last flush over: then the send
        // thread flushes as soon as it can, or the change would wait for the next edit.
        if (async || (!ApiUpdate(false, String("ProcessUpdate")) && !ApiUpdate(false, String("ProcessUpdate"))))
        {
            if (sendThread != nullptr)
                sendThread->requestFlush();
            if (renderDlg != nullptr)
                renderDlg->needRefresh.store(true);
        }
    }
    throttleScans(elapsed);
    return changed;
}

Int32 runPendingUpdate()
{
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr || !live->updatePending || !updateCompleted())
        return 0;
    // The object check waits for the send thread: a scan now would only be owed again.
    if ((live->pendingUpdateFlags & UPDATEFLAG_GEOMETRY) && sendThread != nullptr && !sendThread->isFree())
        return 0;
    return ProcessUpdate(live->pendingUpdateFlags, 1);
}

bool rendersForTheUser(const zizuzaLive* live)
{
    return renderDlg != nullptr || (live != nullptr && live->overlayActive && live->interactive.load());
}

bool sceneChecksMayRun(zizuzaLive* live, BaseDocument* doc)
{
    const Int32 status = live->getStatus();
    return live->interfaceReady.load() && !live->exportBusy.load() && status != RENDERSTATUS_EXPORTING &&
           status != RENDERSTATUS_NOT_INITIALISED && !live->finalRenderActive.load() && doc != nullptr && doc == GetActiveDocument();
}

Int32 checkAllUpdates(Int32 flags, Int32& changed)
{
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr)
        return 0;
    changed = 0;
    // A nested call leaves the running scan's flag to the call that set it; what it was asked
    // for waits for the next step.
    if (checkInProgress)
    {
        deferUpdate(live, flags);
        return 0;
    }
    lastScanFlags = flags;
    BaseDocument* doc = live->getActDoc();
    if (!sceneChecksMayRun(live, doc))
        return 0;
    checkInProgress = true;
    Int32 result = 0;
    if (renderPaused(live))
        deferUpdate(live, flags);
    else
    {
        live->checker.collectApiNodes(String("check all updates"));
        ++live->updateCount;
        if ((flags & UPDATEFLAG_OTHERS) && checkLight)
        {
            const Int32 kinds = otherItemChanges(live, doc);
            changed |= kinds;
            result |= kinds != 0;
        }
        if ((flags & UPDATEFLAG_CAMERA) && checkCamera && live->liveCamera.isCameraChanged(1))
        {
            live->liveCamera.updateCamera(mySettings, 0);
            changed |= UPDATEFLAG_CAMERA;
            result = 1;
        }
        if ((flags & UPDATEFLAG_MATERIALS) && checkMaterial && matManager != nullptr && matManager->busy)
            deferUpdate(live, UPDATEFLAG_MATERIALS);
        else if ((flags & UPDATEFLAG_MATERIALS) && checkMaterial)
        {
            live->materialCheck = 1;
            if (materialsChanged(live))
            {
                changed |= UPDATEFLAG_MATERIALS;
                result = 1;
            }
        }
        if (flags & UPDATEFLAG_GEOMETRY)
        {
            if (sendThread != nullptr && sendThread->meshesUpdated())
                result = 1;
            Int32 found = 0;
            if (objectChanges(live, doc, found))
            {
                changed |= found;
                result = 1;
            }
        }
    }
    checkInProgress = false;
    return result;
}
