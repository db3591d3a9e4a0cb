// The final render driver: the video post hands each stage of the host's render to the
// controller, which exports the document for the first frame and keeps the engine scene in step
// for the following ones. Runs on the host's render thread.
#include "zizuzaLive.h"

#include "core/ChangeFlush.h"
#include "core/CoreMessages.h"
#include "core/Logging.h"
#include "core/MaterialHousekeeping.h"
#include "core/MyPrefs.h"
#include "core/StatisticsTexts.h"
#include "RenderDialog.h"
#include "export/EnvironmentLinker.h"
#include "export/InstanceCollector.h"
#include "export/LightCollector.h"
#include "export/updatemanager.h"
#include "materials/MatManager.h"
#include "settings/Settings.h"
#include "src/ImageManager.h"

BaseDocument* vpDoc = nullptr;

namespace {

enum : Int32 {
    VPDATA_MATERIAL_RECHECK = 1001,
    VPDATA_ALL_DEVICES = 1007,
    VPDATA_REGENERATION_MODE = 1010,
    VPDATA_UPDATE_MODE = 1011,
    VPDATA_CLAY_MODE = 1016,
    VPDATA_USED_MATERIALS = 1024,
};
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
    if (call != nullptr && call->thread != nullptr && call->thread->TestBreak())
        renderBreak.store(1);
    return renderBreak.load() != 0;
}

} // namespace

Int32 zizuzaLive::initVpRender(BaseDocument* doc, BaseContainer* data, Int32 w, Int32 h, Int32 movableMode)
{
    vpDoc = doc;
    overlayActive = 0;
    finalRenderActive.store(1);
    vpFirstFrame = 1;
    analyzerInUse = 0;
    vpFullFrames.store(0);
    vpIncrementalFrames.store(0);
    if (data != nullptr && data->GetInt32(VPDATA_UPDATE_MODE, 1) == 1)
    {
        if (movableMode == 1 || movableMode == 2)
            analyzerInUse = 1;
        else
            sceneAnalyzer.setAllMovable(0);
    }
    const Int32 wasInteractive = interactive.load();
    setInteractive(0);
    savedWidth = width;
    savedHeight = height;
    if (w != 0 && h != 0)
        setResolution(w, h);
    initZizuzaLive();
    if (!interfaceReady.load())
    {
        // Nothing renders: the live render gets its state back.
        finalRenderActive.store(0);
        analyzerInUse = 0;
        vpDoc = nullptr;
        setResolution(savedWidth, savedHeight);
        setInteractive(wasInteractive);
        return 0;
    }
    return interfaceReady.load();
}

Int32 zizuzaLive::startVpRender(BaseDocument* doc, Float frame, BaseContainer* data, VideoPostStruct* call, Settings* settings, Float factor,
                                Int32 movableMode)
{
    if (copyDoc() != activeDocument)
        removeCopyedDoc();
    vpDoc = doc;
    if (sendThread == nullptr || !sendThread->isFree() || data == nullptr)
        return 0;
    vpStruct = call;
    setStatus(RENDERSTATUS_IDLE, 0);
    Int32 fullExport = data->GetInt32(VPDATA_UPDATE_MODE, 1) != 1 ? 1 : 0;
    const bool materialRecheck = data->GetBool(VPDATA_MATERIAL_RECHECK, true);
    const bool allDevices = data->GetBool(VPDATA_ALL_DEVICES);
    usedMaterialsOnly = data->GetBool(VPDATA_USED_MATERIALS) ? 1 : 0;
    leaveUnusedMaterialsOut = usedMaterialsOnly;
    const Int32 regenerationMode = data->GetInt32(VPDATA_REGENERATION_MODE);
    clayModeOld = Int32(Zizuza::ApiRenderEngine::clayMode());
    clayMode.store(data->GetInt32(VPDATA_CLAY_MODE));
    motionSampleFactor = Float32(factor);
    sceneAnalyzer.setRecord(call);
    const bool renderCopies = call != nullptr && call->renderCopies > 1;
    setInteractive(0);
    if (renderCopies && Int32(checker.getNodeCount()) > kManyItems && call->renderCopyIndex == 0)
        fullExport = 1;
    const Int32 movable = sendThread->linkers[0].GetCount();
    const Float fps = doc != nullptr ? Float(doc->GetFps()) : 0.0;
    const String blurFlags = String(" camMb:") + vpFlagText(cameraMotionBlur) + String(" objMb:") + vpFlagText(objectMotionBlur);
    info(String(" "));
    info(String("\nFRAME ") + String::FloatToString(frame) + String(" fps:") + String::FloatToString(fps) + blurFlags);
    if (vpFirstFrame)
    {
        if (allDevices)
            deviceManager.enableAllRenderDevices();
        else
            deviceManager.restoreDeviceStates(RENDERSTATUS_IDLE);
    }
    if (vpFirstFrame || fullExport)
    {
        if (analyzerInUse)
        {
            if (movableMode == 1)
                sceneAnalyzer.setAllMovable(1);
            else if (movableMode == 2)
            {
                sceneAnalyzer.initScene(vpDoc, call);
                sceneAnalyzer.advance(kAnalysisBudgetMs, call);
                if (sceneAnalyzer.progress() < 100.0)
                {
                    sceneAnalyzer.setAllMovable(1);
                    sceneAnalyzer.free();
                }
            }
        }
        sendThread->resetValues();
        setRenderRegionFromRenderSettings(data);
        SendAndStartRender(vpDoc, vpDoc, fullExport, settings);
        info(String(" movable:") + String::IntToString(movable) + String("  Nodes:") + String::IntToString(Int64(checker.getNodeCount())) + blurFlags);
        ++vpFullFrames;
        vpFirstFrame = 0;
        return 1;
    }

    setStatus(RENDERSTATUS_EXPORTING, 0);
    renderBreak.store(0);
    // A frame broken off during its update leaves status 6, so the close does not wait for it.
    const auto brokenOff = [this] {
        setStatus(RENDERSTATUS_FINISHED, 0);
        if (matManager != nullptr)
            matManager->busy = 0;
        return 0;
    };
    if (matManager != nullptr)
        matManager->busy = 1;
    setDocument(vpDoc, vpDoc);
    if (matManager != nullptr)
        matManager->setDocs(vpDoc, vpDoc);
    if (renderCopies && matManager != nullptr)
    {
        const Float started = GeGetMilliSeconds();
        while (matManager->previewMode != 0 && !vpFrameBroken(call) && GeGetMilliSeconds() - started < previewWaitLimitMs)
            GeSleep(kPreviewPollMs);
        rebindMaterialLinks(vpDoc);
    }
    checker.collectApiNodes(String("start vprender"));
    if (cameraMotionBlur || objectMotionBlur)
        motionProcessor.calculate(frame, fps * shutterTime, shutterOffset, shutterAlignment, sceneScale);
    if (matManager != nullptr)
        matManager->busy = 0;
    if (usedMaterialsOnly && matManager != nullptr)
    {
        GeDynamicArray<BaseMaterial*> second;
        matManager->unusedMaterials.FreeArray();
        findUsedMaterials(activeDocument, matManager->unusedMaterials, second, 1, 0);
    }
    if (materialRecheck && matManager != nullptr)
        matManager->checkAndUpdate(&checker, renderCopies ? 1 : 0);
    if (vpFrameBroken(call))
        return brokenOff();
    updateCamera(settings, 1);
    checkOtherUpdates(vpDoc);
    updateFrameObjects(vpDoc, regenerationMode);
    if (settings != nullptr)
    {
        settings->setKernelParameters();
        settings->applyRenderPassParams(0);
    }
    if (vpFrameBroken(call))
        return brokenOff();
    const Int32 regionChanged = setRenderRegionFromRenderSettings(data);
    normalizeRegionSamples();
    if (regionChanged && renderTarget != nullptr)
    {
        // The engine renders the new region only once its target was taken away and given back.
        Zizuza::ApiRenderEngine::setRenderTargetNode(nullptr);
        Zizuza::ApiRenderEngine::setRenderTargetNode(renderTarget);
    }
    ApiUpdate(true, String("startVpRender"));
    const uint64_t target = Zizuza::ApiRenderEngine::getCurrentChangeLevel();
    const Float started = GeGetMilliSeconds();
    while (Zizuza::ApiRenderEngine::getRenderImageChangeLevel() < target)
    {
        if (vpFrameBroken(call) || renderError.load() || GeGetMilliSeconds() - started >= imageWaitLimitMs)
            return brokenOff();
        setExportStatus(EXPORTSTATUS_UPDATING, 0, true);
        GeSleep(kImagePollMs);
    }
    checker.collectApiNodes(String("Incremental update"));
    RenderInfo record;
    String progress, speed, time, samples, textures;
    apiWrapper.getZizuzaStatisticsString(Zizuza::RenderPassId(0), rvlPrefs != nullptr ? rvlPrefs->infoMode : 0, progress, speed, time, samples,
                                         record, textures);
    uint64_t used = 0, free = 0, total = 0;
    uint32_t displaced = 0, triangles = 0, hair = 0, meshes = 0;
    Zizuza::ApiRenderEngine::getMemoryUsage(used, free, total, displaced, triangles, hair, meshes);
    info(String("Movable:") + String::IntToString(movable) + String(" Nodes:") + String::IntToString(Int64(checker.getNodeCount())) +
         String(" Tri:") + LSS(Int32(triangles)) + String("/") + LSS(Int32(displaced)) + String(" Mesh:") + LSS(Int32(meshes)) +
         String(" Hair:") + LSS(Int32(hair)) + String(" Used/free/total vram:") + MSS(used) + String("/") + MSS(free) + String("/") + MSS(total));
    setStatus(RENDERSTATUS_RENDERING, 0);
    ++vpIncrementalFrames;
    vpFirstFrame = 0;
    return 1;
}

void zizuzaLive::rebindMaterialLinks(BaseDocument* doc)
{
    if (matManager == nullptr || doc == nullptr)
        return;
    // A render copy's materials stand where the originals stood: the links follow them there.
    BaseMaterial* material = doc->GetFirstMaterial();
    for (Int32 i = 0; i < matManager->getLinkCount() && material != nullptr; ++i, material = material->GetNext())
        if (MatLink* link = matManager->getMatLink(i))
        {
            link->material = material;
            if (BaseLink* hostLink = link->materialLink())
                hostLink->SetLink(material);
        }
}

void zizuzaLive::updateFrameObjects(BaseDocument* doc, Int32 regenerationMode)
{
    if (sendThread == nullptr)
        return;
    userMsg(String("Check Object Updates...."));
    if (!sendThread->checkObjectsNEW(doc, 0, objectMotionBlur))
        return;
    if (regenerationMode == 0)
        sendThread->GenerateObjectsNEW(doc, 1, objectMotionBlur ? 1 : 0, 0);
    else if (regenerationMode == 1)
        sendThread->GenerateObjectsNEW(doc, 0, 0, 0);
}

void zizuzaLive::VpRenderFinished()
{
    vpStruct = nullptr;
    userMsg(String("Render finished..."));
    renderBreak.store(1);
    analyzerInUse = 0;
    leaveUnusedMaterialsOut = 0;
    const Float started = GeGetMilliSeconds();
    while (getStatus() == RENDERSTATUS_EXPORTING && GeGetMilliSeconds() - started < exportWaitLimitMs)
    {
        info(String("wait stop exporting..."));
        GeSleep(kExportPollMs);
    }
    motionProcessor.free();
    Zizuza::ApiRenderEngine::setClayMode(Zizuza::ClayMode(clayModeOld));
    clayMode.store(clayModeOld);
    BaseDocument* active = GetActiveDocument();
    if (matManager != nullptr)
    {
        matManager->reset();
        matManager->setDocs(active, nullptr);
    }
    setDocument(active, active);
    ResetCaches();
    if (mySettings != nullptr)
    {
        mySettings->reset();
        mySettings->setDocs(active, interfaceReady.load() != 0);
        mySettings->readParametersFromScene(1);
    }
    renderTarget = nullptr;
    if (envLinker != nullptr)
        envLinker->reset();
    if (instanceCollector != nullptr)
        instanceCollector->reset();
    if (lightCollector != nullptr)
        lightCollector->clear();
    motionSampleFactor = 1.0f;
    if (zizuzaDlg != nullptr)
        zizuzaDlg->setDocument(active, nullptr);
    checker.collectApiNodes(String("vprender finish"));
    SpecialEventAdd(MSG_ZIZUZA_SIZE, UInt(savedWidth), UInt(savedHeight));
    setResolution(savedWidth, savedHeight);
    background.reset();
    foreground.reset();
    RenderInfo record;
    String progress, speed, time, samples, textures;
    const String statistics =
        apiWrapper.getZizuzaStatisticsString(Zizuza::RenderPassId(0), 1, progress, speed, time, samples, record, textures);
    displayRenderStatus(0);
    ResetAndInit(false);
    Zizuza::ApiRenderEngine::stopRendering();
    // The live viewer keeps the engine's asynchronous tonemapping at LDR.
    Zizuza::ApiRenderEngine::setAsyncTonemapType(Zizuza::LDR_TONEMAP);
    StatusSetText(String("Render finished:") + statistics);
    showInViewerStatus(statistics);
    deviceManager.disableAllDevices();
    setStatus(RENDERSTATUS_FINISHED, 0);
    finalRenderActive.store(0);
    updateInProgress.store(0);
    vpDoc = nullptr;
    setInteractive(1);
}

BaseVideoPost* getZizuzaVpData()
{
    BaseDocument* doc = GetActiveDocument();
    RenderData* rd = doc != nullptr ? doc->GetActiveRenderData() : nullptr;
    if (rd == nullptr)
        return nullptr;
    for (BaseVideoPost* vp = rd->GetFirstVideoPost(); vp != nullptr; vp = vp->GetNext())
        if (vp->IsInstanceOf(1029525))
            return vp;
    return nullptr;
}
