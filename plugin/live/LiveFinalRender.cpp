// The final render driver: the video post hands each stage of the host's render to the
// controller, which exports the document for the first frame and keeps the engine scene in step
// for the following ones. Runs on the host's render thread.
#include "LiveFinalRender.h"

#include "zizuzaLive.h"

#include "core/ChangeFlush.h"
#include "core/CoreMessages.h"
#include "core/Logging.h"
#include "core/MaterialHousekeeping.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "core/StatisticsTexts.h"
#include "core/VideoPostIds.h"
#include "RenderDialog.h"
#include "export/EnvironmentLinker.h"
#include "export/InstanceCollector.h"
#include "export/LightCollector.h"
#include "export/updatemanager.h"
#include "materials/MatManager.h"
#include "settings/Settings.h"
#include "ImageManager.h"

// Drives a final render in three stages: opening saves the live render's size and marks the final
// render active, each frame start either exports the whole document or updates the engine scene in
// place, and closing brings the live render back. The first frame and the update mode decide
// between the two frame paths, and both need the send thread to be free first. A stop travels
// through renderBreak, which the frame start, its wait loops and the close share. vpDoc holds the
// document of the current frame and is null again once the render has closed or has failed to
// open.
BaseDocument* vpDoc = nullptr;

namespace {

constexpr Int32 kAnalysisBudgetMs = 60000;
constexpr Int32 kManyItems = 15000;
constexpr Int32 kImagePollMs = 40;
constexpr Int32 kPreviewPollMs = 5;
constexpr Int32 kExportPollMs = 100;

String vpFlagText(Int32 v)
{
    return String::IntToString(v);
}

// Whether the frame is to stop: the controller's break, or the host's break of the render
// thread (which then sets the controller's).
bool vpFrameBroken(VideoPostStruct* call)
{
    // The host's break is copied into renderBreak so that code which sees only the controller's
    // flag stops as well. The flag then stays up until something stores 0, as
    // startIncrementalFrame does before its update. Without a record or thread only the flag
    // decides.
    if (call != nullptr && call->thread != nullptr && call->thread->TestBreak())
        renderBreak.store(1);
    return renderBreak.load() != 0;
}

} // namespace

// Returns 0 when the engine interface is still not ready after initZizuzaLive; otherwise the final
// render counts as active until VpRenderFinished runs.
Int32 LiveFinalRender::initVpRender(BaseDocument* doc, BaseContainer* data, Int32 w, Int32 h, Int32 movableMode)
{
    vpDoc = doc;
    live.overlayActive = 0;
    live.finalRenderActive.store(1);
    // Sends the next startVpRender down the full export path, whatever the update mode is.
    vpFirstFrame = 1;
    live.analyzerInUse = 0;
    vpFullFrames.store(0);
    vpIncrementalFrames.store(0);
    // Update mode 1 is the one where later frames only update the scene. There, movable mode 1 or
    // 2 asks for the analyser step that startFullFrame runs, and any other value marks nothing as
    // movable from the start.
    if (data != nullptr && data->GetInt32(VP_UPDATE_MODE, 1) == 1)
    {
        if (movableMode == 1 || movableMode == 2)
            live.analyzerInUse = 1;
        else
            live.sceneAnalyzer.setAllMovable(0);
    }
    // Read before the flag is cleared, so that a failed open can put back the exact value; the
    // normal close sets it to 1 instead.
    const Int32 wasInteractive = live.interactive.load();
    live.setInteractive(0);
    // Saved before setResolution replaces them: the failed open below and VpRenderFinished both go
    // back to this size.
    live.savedWidth = live.width;
    live.savedHeight = live.height;
    // A zero in either dimension keeps the live size for the render.
    if (w != 0 && h != 0)
        live.setResolution(w, h);
    live.initZizuzaLive();
    if (!live.interfaceReady.load())
    {
        // Nothing renders: the live render gets its state back.
        live.finalRenderActive.store(0);
        live.analyzerInUse = 0;
        vpDoc = nullptr;
        live.setResolution(live.savedWidth, live.savedHeight);
        live.setInteractive(wasInteractive);
        return 0;
    }
    return live.interfaceReady.load();
}

// What a frame's start reads of the video post and the document.
struct LiveFinalRender::FrameStart
{
    Float frame = 0.0;
    Float fps = 0.0;
    // Set when the update mode is not 1, and for the first copy of a large scene rendered in
    // several copies. The first frame is exported in full even when this is 0.
    Int32 fullExport = 0;
    // True when the host's record asks for more than one copy; it gates the wait for the previews
    // and the rebinding of the material links.
    bool renderCopies = false;
    Int32 regenerationMode = 0;
    // The send thread's movable objects and the motion blur switches, for the log.
    Int32 movable = 0;
    String blurFlags;
};

// Collects the frame's settings in a FrameStart, then returns the result of startFullFrame or
// startIncrementalFrame. It gives up with 0 when the send thread does not become free in time or
// there is no settings container; status and clay mode are still untouched at that point.
Int32 LiveFinalRender::startVpRender(BaseDocument* doc, Float frame, BaseContainer* data, VideoPostStruct* call, Settings* settings,
                                     Float factor, Int32 movableMode)
{
    if (live.copyDoc() != live.activeDocument)
        live.removeCopyedDoc();
    vpDoc = doc;
    if (!waitForSendThread(call) || data == nullptr)
        return 0;
    vpStruct = call;
    live.setStatus(RENDERSTATUS_IDLE, 0);
    FrameStart start;
    start.frame = frame;
    // Any mode but 1 exports every frame anew. A container without the entry counts as mode 1.
    start.fullExport = data->GetInt32(VP_UPDATE_MODE, 1) != 1 ? 1 : 0;
    const bool materialRecheck = data->GetBool(VP_MATERIAL_RECHECK, true);
    const bool allDevices = data->GetBool(VP_ALL_DEVICES);
    live.usedMaterialsOnly = data->GetBool(VP_USED_MATERIALS) ? 1 : 0;
    live.leaveUnusedMaterialsOut = live.usedMaterialsOnly;
    start.regenerationMode = data->GetInt32(VP_REGENERATION_MODE);
    clayModeOld = Int32(Zizuza::ApiRenderEngine::clayMode());
    clayMode.store(data->GetInt32(VP_CLAY_MODE));
    motionSampleFactor = Float32(factor);
    live.sceneAnalyzer.setRecord(call);
    start.renderCopies = call != nullptr && call->renderCopies > 1;
    live.setInteractive(0);
    // With 4 copies and 15001 nodes in update mode 1, copy 0 is exported in full and copies 1 to 3
    // update in place; at exactly 15000 nodes copy 0 updates too.
    if (start.renderCopies && Int32(live.checker.getNodeCount()) > kManyItems && call->renderCopyIndex == 0)
        start.fullExport = 1;
    // sendThread is used without a test here because waitForSendThread returns true only when the
    // thread exists.
    start.movable = sendThread->objectPass.linkers[0].GetCount();
    start.fps = doc != nullptr ? Float(doc->GetFps()) : 0.0;
    start.blurFlags = String(" camMb:") + vpFlagText(live.cameraMotionBlur) + String(" objMb:") + vpFlagText(live.objectMotionBlur);
    info(String(" "));
    info(String("\nFRAME ") + String::FloatToString(frame) + String(" fps:") + String::FloatToString(start.fps) + start.blurFlags);
    // vpFirstFrame is cleared at the end of the full frame's start, so the devices are chosen once
    // per sequence and later frames keep that choice.
    if (vpFirstFrame)
    {
        if (allDevices)
            live.deviceManager.enableAllRenderDevices();
        else
            live.deviceManager.restoreDeviceStates(RENDERSTATUS_IDLE);
    }
    if (vpFirstFrame || start.fullExport)
        return startFullFrame(start, data, call, settings, movableMode);
    return startIncrementalFrame(start, data, call, settings, materialRecheck);
}

// A flush or pass the user's last edit asked of the send thread may still run: the frame waits
// for it, as the close waits for an export, or it would wait for a render that never starts.
// True when the send thread is there and free.
bool LiveFinalRender::waitForSendThread(VideoPostStruct* call)
{
    const Float askedAt = GeGetMilliSeconds();
    // The wait ends when the thread is gone or free, on the host's break, or after
    // exportWaitLimitMs, by default about 1000 sleeps of 100 ms. renderBreak is not consulted,
    // since it may still be set from an earlier stop and is cleared only later.
    while (sendThread != nullptr && !sendThread->isFree() && !(call != nullptr && call->thread != nullptr && call->thread->TestBreak()) &&
           GeGetMilliSeconds() - askedAt < exportWaitLimitMs)
    {
        userMsg(String("Waiting for the scene update..."));
        GeSleep(kExportPollMs);
    }
    // Tested again because the loop may also have ended by a break or the time limit, and then the
    // frame must not touch the send thread's object pass.
    return sendThread != nullptr && sendThread->isFree();
}

// The first frame, and every frame of a full update mode, exports the document anew; the scene
// analyser first decides what may move.
Int32 LiveFinalRender::startFullFrame(const FrameStart& start, BaseContainer* data, VideoPostStruct* call, Settings* settings, Int32 movableMode)
{
    if (live.analyzerInUse)
    {
        // Mode 1 takes everything as movable without looking; mode 2 lets the analyser decide
        // within kAnalysisBudgetMs.
        if (movableMode == 1)
            live.sceneAnalyzer.setAllMovable(1);
        else if (movableMode == 2)
        {
            live.sceneAnalyzer.initScene(vpDoc, call);
            live.sceneAnalyzer.advance(kAnalysisBudgetMs, call);
            // An analysis that stopped early says nothing certain about the objects it did not
            // reach, so even 99.9 percent falls back to everything movable and the partial result
            // is dropped.
            if (live.sceneAnalyzer.progress() < 100.0)
            {
                live.sceneAnalyzer.setAllMovable(1);
                live.sceneAnalyzer.free();
            }
        }
    }
    // start.movable was read before this reset, so the log line below shows the count from before
    // the export.
    sendThread->objectPass.resetValues();
    live.liveRegions.setRenderRegionFromRenderSettings(data);
    live.liveExport.SendAndStartRender(vpDoc, vpDoc, start.fullExport, settings);
    info(String(" movable:") + String::IntToString(start.movable) + String("  Nodes:") + String::IntToString(Int64(live.checker.getNodeCount())) +
         start.blurFlags);
    ++vpFullFrames;
    vpFirstFrame = 0;
    return 1;
}

// The following frames update the engine scene in place and wait for the engine's image of it.
Int32 LiveFinalRender::startIncrementalFrame(const FrameStart& start, BaseContainer* data, VideoPostStruct* call, Settings* settings,
                                             bool materialRecheck)
{
    // VpRenderFinished waits as long as it sees this status, so each way out of the method has to
    // replace it: RENDERING on success, frameBrokenOff otherwise.
    live.setStatus(RENDERSTATUS_EXPORTING, 0);
    // Clears a break left by an earlier stop; without this the first vpFrameBroken below would end
    // the frame at once.
    renderBreak.store(0);
    updateFrameMaterials(start, call, materialRecheck);
    if (vpFrameBroken(call))
        return frameBrokenOff();
    live.liveCamera.updateCamera(settings, 1);
    live.liveUpdateChecks.checkOtherUpdates(vpDoc);
    updateFrameObjects(vpDoc, start.regenerationMode);
    if (settings != nullptr)
    {
        settings->setKernelParameters();
        settings->applyRenderPassParams(0);
    }
    // updateFrameObjects gets no frame record and tests no break itself, so a host break raised
    // during it is picked up here, before the changes are flushed to the engine.
    if (vpFrameBroken(call))
        return frameBrokenOff();
    const Int32 regionChanged = live.liveRegions.setRenderRegionFromRenderSettings(data);
    live.liveRegions.normalizeRegionSamples();
    if (regionChanged && live.renderTarget != nullptr)
    {
        // The engine renders the new region only once its target was taken away and given back.
        Zizuza::ApiRenderEngine::setRenderTargetNode(nullptr);
        Zizuza::ApiRenderEngine::setRenderTargetNode(live.renderTarget);
    }
    ApiUpdate(true, String("startVpRender"));
    // Read after the flush, so that the target covers the changes just sent. With a target of 42,
    // an image at level 41 keeps the loop waiting and one at 42 or above ends it.
    const uint64_t target = Zizuza::ApiRenderEngine::getCurrentChangeLevel();
    const Float started = GeGetMilliSeconds();
    while (Zizuza::ApiRenderEngine::getRenderImageChangeLevel() < target)
    {
        // The limit, 120 seconds by default, keeps an engine that delivers no image from holding
        // the host's render thread here for good.
        if (vpFrameBroken(call) || renderError.load() || GeGetMilliSeconds() - started >= imageWaitLimitMs)
            return frameBrokenOff();
        live.liveStatus.setExportStatus(EXPORTSTATUS_UPDATING, 0, true);
        GeSleep(kImagePollMs);
    }
    live.checker.collectApiNodes(String("Incremental update"));
    logFrameStatistics(start.movable);
    live.setStatus(RENDERSTATUS_RENDERING, 0);
    ++vpIncrementalFrames;
    vpFirstFrame = 0;
    return 1;
}

// The frame's document, motion and materials; a render copy's material links first follow its
// materials, once the previews are done with them.
void LiveFinalRender::updateFrameMaterials(const FrameStart& start, VideoPostStruct* call, bool materialRecheck)
{
    // Raised while the manager's documents, the material links and the motion samples change, and
    // lowered again before the used materials are searched and rechecked.
    if (matManager != nullptr)
        matManager->busy = 1;
    live.setDocument(vpDoc, vpDoc);
    if (matManager != nullptr)
        matManager->setDocs(vpDoc, vpDoc);
    if (start.renderCopies && matManager != nullptr)
    {
        const Float started = GeGetMilliSeconds();
        // After a break or previewWaitLimitMs the links are rebound all the same; the caller tests
        // for the break as soon as this method returns.
        while (matManager->previewMode != 0 && !vpFrameBroken(call) && GeGetMilliSeconds() - started < previewWaitLimitMs)
            GeSleep(kPreviewPollMs);
        rebindMaterialLinks(vpDoc);
    }
    live.checker.collectApiNodes(String("start vprender"));
    // The shutter time is turned from seconds into frames: 25 fps and 0.02 s make 0.5 frame.
    if (live.cameraMotionBlur || live.objectMotionBlur)
        live.motionProcessor.calculate(start.frame, start.fps * live.shutterTime, live.shutterOffset, live.shutterAlignment, sceneScale);
    if (matManager != nullptr)
        matManager->busy = 0;
    if (live.usedMaterialsOnly && matManager != nullptr)
    {
        GeDynamicArray<BaseMaterial*> second;
        // Emptied first so that nothing from an earlier frame stays in the list; second only
        // serves the call and is thrown away.
        matManager->unusedMaterials.FreeArray();
        findUsedMaterials(live.activeDocument, matManager->unusedMaterials, second, 1, 0);
    }
    if (materialRecheck && matManager != nullptr)
        matManager->checkAndUpdate(&live.checker, start.renderCopies ? 1 : 0);
}

// A frame broken off during its update leaves status 6, so the close does not wait for it.
Int32 LiveFinalRender::frameBrokenOff()
{
    live.setStatus(RENDERSTATUS_FINISHED, 0);
    if (matManager != nullptr)
        matManager->busy = 0;
    return 0;
}

// The movable count comes from startVpRender, which read it before this frame's update.
void LiveFinalRender::logFrameStatistics(Int32 movable)
{
    RenderInfo record;
    String progress, speed, time, samples, textures;
    live.apiWrapper.getZizuzaStatisticsString(Zizuza::RenderPassId(0), rvlPrefs != nullptr ? rvlPrefs->infoMode : 0, progress, speed, time,
                                              samples, record, textures);
    uint64_t used = 0, free = 0, total = 0;
    uint32_t displaced = 0, triangles = 0, hair = 0, meshes = 0;
    Zizuza::ApiRenderEngine::getMemoryUsage(used, free, total, displaced, triangles, hair, meshes);
    info(String("Movable:") + String::IntToString(movable) + String(" Nodes:") + String::IntToString(Int64(live.checker.getNodeCount())) +
         String(" Tri:") + LSS(Int32(triangles)) + String("/") + LSS(Int32(displaced)) + String(" Mesh:") + LSS(Int32(meshes)) +
         String(" Hair:") + LSS(Int32(hair)) + String(" Used/free/total vram:") + MSS(used) + String("/") + MSS(free) + String("/") + MSS(total));
}

void LiveFinalRender::rebindMaterialLinks(BaseDocument* doc)
{
    if (matManager == nullptr || doc == nullptr)
        return;
    // A render copy's materials stand where the originals stood: the links follow them there.
    BaseMaterial* material = doc->GetFirstMaterial();
    // Link 0 gets the first material, link 1 the second, and the shorter side ends the walk: with
    // 5 links and 3 materials, links 3 and 4 keep what they had. An empty link slot still uses up
    // its material, which keeps the later pairs aligned.
    for (Int32 i = 0; i < matManager->getLinkCount() && material != nullptr; ++i, material = material->GetNext())
        if (MatLink* link = matManager->getMatLink(i))
        {
            link->material = material;
            if (BaseLink* hostLink = link->materialLink())
                hostLink->SetLink(material);
        }
}

void LiveFinalRender::updateFrameObjects(BaseDocument* doc, Int32 regenerationMode)
{
    if (sendThread == nullptr)
        return;
    userMsg(String("Check Object Updates...."));
    // The check runs in every regeneration mode and generation follows only when it reports
    // something, so mode 2, for instance, still checks but generates nothing.
    if (!sendThread->objectPass.checkObjectsNEW(doc, 0, live.objectMotionBlur))
        return;
    if (regenerationMode == 0)
        sendThread->objectPass.GenerateObjectsNEW(doc, 1, live.objectMotionBlur ? 1 : 0, 0);
    else if (regenerationMode == 1)
        sendThread->objectPass.GenerateObjectsNEW(doc, 0, 0, 0);
}

// The order matters: the running export is stopped first, then documents, caches and collectors go
// back to the live scene, then the engine stops, and only at the end is the render reported as
// finished.
void LiveFinalRender::VpRenderFinished()
{
    vpStruct = nullptr;
    userMsg(String("Render finished..."));
    // Raised before the wait, so that an export which tests the flag can end early instead of
    // using up the whole limit.
    renderBreak.store(1);
    live.analyzerInUse = 0;
    live.leaveUnusedMaterialsOut = 0;
    const Float started = GeGetMilliSeconds();
    while (live.getStatus() == RENDERSTATUS_EXPORTING && GeGetMilliSeconds() - started < exportWaitLimitMs)
    {
        info(String("wait stop exporting..."));
        GeSleep(kExportPollMs);
    }
    live.motionProcessor.free();
    Zizuza::ApiRenderEngine::setClayMode(Zizuza::ClayMode(clayModeOld));
    clayMode.store(clayModeOld);
    // The live render returns to the host's active document, not to vpDoc, which may be a copy the
    // host made for the render.
    BaseDocument* active = GetActiveDocument();
    if (matManager != nullptr)
    {
        matManager->reset();
        matManager->setDocs(active, nullptr);
    }
    live.setDocument(active, active);
    live.liveExport.ResetCaches();
    if (mySettings != nullptr)
    {
        mySettings->reset();
        mySettings->setDocs(active, live.interfaceReady.load() != 0);
        mySettings->readParametersFromScene(1);
    }
    live.renderTarget = nullptr;
    if (envLinker != nullptr)
        envLinker->reset();
    if (instanceCollector != nullptr)
        instanceCollector->reset();
    if (lightCollector != nullptr)
        lightCollector->clear();
    motionSampleFactor = 1.0f;
    if (zizuzaDlg != nullptr)
        zizuzaDlg->setDocument(active, nullptr);
    live.checker.collectApiNodes(String("vprender finish"));
    // SpecialEventAdd queues a core message for the host's main thread, which is how the render
    // thread can announce the restored size to the user interface.
    SpecialEventAdd(MSG_ZIZUZA_SIZE, UInt(live.savedWidth), UInt(live.savedHeight));
    live.setResolution(live.savedWidth, live.savedHeight);
    live.background.reset();
    live.foreground.reset();
    RenderInfo record;
    String progress, speed, time, samples, textures;
    // Taken before the reset and the engine's stop below, so that the final status text describes
    // the render that has just ended.
    const String statistics =
        live.apiWrapper.getZizuzaStatisticsString(Zizuza::RenderPassId(0), 1, progress, speed, time, samples, record, textures);
    live.liveStatus.displayRenderStatus(0);
    live.liveExport.ResetAndInit(false);
    Zizuza::ApiRenderEngine::stopRendering();
    // The live viewer keeps the engine's asynchronous tonemapping at LDR.
    Zizuza::ApiRenderEngine::setAsyncTonemapType(Zizuza::LDR_TONEMAP);
    StatusSetText(String("Render finished:") + statistics);
    live.liveStatus.showInViewerStatus(statistics);
    live.deviceManager.disableAllDevices();
    live.setStatus(RENDERSTATUS_FINISHED, 0);
    // Cleared only after the cleanup, because code such as checkMotionBlur chooses its final
    // render branch by this flag.
    live.finalRenderActive.store(0);
    live.updateInProgress.store(0);
    vpDoc = nullptr;
    live.setInteractive(1);
}

BaseVideoPost* getZizuzaVpData()
{
    BaseDocument* doc = GetActiveDocument();
    RenderData* rd = doc != nullptr ? doc->GetActiveRenderData() : nullptr;
    if (rd == nullptr)
        return nullptr;
    for (BaseVideoPost* vp = rd->GetFirstVideoPost(); vp != nullptr; vp = vp->GetNext())
        if (vp->IsInstanceOf(ID_ZIZUZA_VIDEO_POST))
            return vp;
    return nullptr;
}
