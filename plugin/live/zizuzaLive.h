// The live controller: one instance while the plug-in is loaded, reached through RVLLIVE. It is
// the host command 1029499, owns the engine library's start and stop and the plug-in's
// singletons, and holds the live render state that threads read.
#pragma once

#include <atomic>
#include <vector>

#include "c4d.h"
#include "core/ApiChecker.h"
#include "core/myApiWrapper.h"
#include "core/myTimer.h"
#include "core/HierarchyData.h"
#include "core/LiveState.h"
#include "core/PluginState.h"
#include "export/ExportState.h"
#include "live/DirtyChecker.h"
#include "live/ImageObject.h"
#include "settings/DeviceManager.h"
#include "live/cRegion.h"
#include "live/LiveCamera.h"
#include "live/LiveExport.h"
#include "live/LiveFinalRender.h"
#include "live/LiveMotionBlur.h"
#include "live/LiveRegions.h"
#include "live/LiveStatus.h"
#include "live/LiveUpdateChecks.h"
#include "live/SceneInfoReport.h"


class zizuzaLive : public CommandData, public ExportState
{
public:
    zizuzaLive();
    ~zizuzaLive() override;

    // CommandData: the command that opens the live viewer.
    Bool Execute(BaseDocument* doc) override;
    Int32 GetState(BaseDocument* doc) override { return 0x40000000; }
    // The host's saved layout: data's first int is the dialog's layout sub-id; 11996 and
    // unknown ids restore nothing.
    Bool RestoreLayout(void* data) override;
    // Engine start and scene defaults for a dialog the layout brings back.
    Bool InitFromRestoreLayout();

    void resetParams();
    // Redraws the host's views while the engine image is their overlay.
    void ticketForOverlay();
    // Starts the engine when needed and prepares the live state; retried after a failure.
    void initZizuzaLive();
    void initZizuzaAPI();
    // The engine scene's defaults: the render target (its camera at (4, 1, 0) looking at the
    // origin, the render size) and the scene manager's default material, a 0.8 grey diffuse.
    void createZizuzaDefaults();
    // Frees the plug-in's state; returns at once while it runs.
    void closeAll();

    void setDocument(BaseDocument* active, BaseDocument* render);
    void setResolution(Int32 w, Int32 h)
    {
        width = w;
        height = h;
    }
    // Also the render target's resolution, once it exists.
    void setSize(Int32 w, Int32 h);
    void setResolutionFromRenderSettings(BaseDocument* doc);
    // LiveState: the render controls, each doing nothing while an export runs, the status texts
    // and update stopwatch of the status part, and the device check.
    void StopAndResetRender() override;
    void StopRender() override;
    void PauseRender(Int32 pause) override;
    void setExportStatus(Int32 stage, Int32 flags, Bool fromOtherThread) override;
    void startUpdateTimer() override;
    void endUpdateTimer() override;
    bool activateDevices() override;
    // ExportState: the live render's interactive mode and the export and render start.
    void setInteractive(Int32 on) override;

    BaseDocument* activeDoc() { return activeDocument; }
    BaseDocument* copyDoc() { return renderDoc; }
    void setCopyDoc(BaseDocument* doc) { renderDoc = doc; }
    // Frees the copied document, never the host's active one.
    void removeCopyedDoc();

    // The export stage setExportStatus stored last.
    Int32 exportStatus() const { return exportStage.load(); }

    // The pin of the shown render pass on the render passes node.
    Zizuza::PinId getDisplayPassPinID() const;

    // The calls of the scene export and the final render that code outside the controller's
    // parts makes; the parts below (liveExport, liveFinalRender, ...) serve everything else.
    void SendAndStartRender(BaseDocument* doc, BaseDocument* render, Int32 singleMesh, Settings* settings) override;
    // The final render on the host's render thread: the sequence's open (0 when the engine is
    // not ready), each frame's start (1 when the frame's scene was sent or updated) and the
    // sequence's close, which gives the live render its state back.
    Int32 initVpRender(BaseDocument* doc, BaseContainer* data, Int32 w, Int32 h, Int32 movableMode);
    Int32 startVpRender(BaseDocument* doc, Float frame, BaseContainer* data, VideoPostStruct* call, Settings* settings, Float factor,
                        Int32 movableMode);
    void VpRenderFinished();

    // The live render checks materials: material previews may show the live scene's materials.
    Int32 materialCheck = 0;
    Int32 overlayActive = 0;
    Int32 cursorInViewport = 0;
    Int32 dropMaterialIndex = -1;
    // The live size: set by the windows' size message on the main thread, read by a final
    // render's start on the host's render thread.
    std::atomic<Int32> width {400}, height {300};
    Int32 savedWidth = 400, savedHeight = 300;
    std::atomic<Int32> exportStage {0};
    std::atomic<Int32> lastUpdateFlags {0};
    BaseDocument* activeDocument = nullptr;
    BaseDocument* renderDoc = nullptr;
    AutoAlloc<BaseLink> copyDocLink;
    String lastHelpPage;
    // The stopwatches of the last checks, collection and export, shown by the live viewer.
    myTimer othersTimer, collectTimer, exportTimer;
    DeviceManager deviceManager;

    // Motion blur: the switches and the camera tag's preroll (frames); the final render's mode
    // (2: objects follow the camera's switch). The shutter and the samples are ExportState's.
    Int32 cameraMotionBlur = 0;
    Int32 objectMotionBlur = 0;
    Int32 finalBlurMode = 0;
    Int32 prerollFrames = 25;

    // The area lights of the last export or change check.
    GeDynamicArray<HierarchyData> areaLights;
    // The live viewer's background and foreground images (their pictures below).
    ImageObject background, foreground;
    // The object scan of the live update.
    DirtyChecker dirtyChecker;
    Int32 dialogsLocked = 1;
    Int32 usedMaterialsOnly = 0;
    // The live viewer's own image size while the resolution is not locked.
    Int32 viewerWidth = 0, viewerHeight = 0;
    Int32 copyDocumentHeld = 0;
    // The render region of the live viewer (0 everywhere: none).
    Int32 regionLeft = 0, regionRight = 0, regionTop = 0, regionBottom = 0;
    // The longest wait for the engine's first image of an export.
    Int32 firstImageWaitMilliseconds = 120000;
    // The live viewer's render regions.
    GeDynamicArray<cRegion> regions;
    Int32 regionsEnabled = 0;
    // Both letterbox bands of the viewer together, in pixels.
    Int32 safeAreaBorder = 0;
    Int32 imageWidth = 0, imageHeight = 0;
    // Pictures behind and in front of the render, not owned; used while their flag is set.
    BaseBitmap* backgroundPicture = nullptr;
    BaseBitmap* foregroundPicture = nullptr;
    Int32 backgroundLoaded = 0, foregroundLoaded = 0;
    // The live viewer without menu and toolbar, opened as a pop-up beside the small window.
    Int32 fullScreen = 0;
    // An update step was refused because the engine had not taken the last change, or a scan
    // left kinds out because the send thread or the material managers were busy: the kinds it
    // owes (update flags), which the next step checks whatever it was asked for.
    Int32 updatePending = 0;
    Int32 pendingUpdateFlags = 0;
    // The last core message was the host's interaction message 200000073.
    Int32 hostInteraction = 0;
    // The sample times of the last camera blur export (seconds).
    static constexpr Int32 kMaxCameraSamples = 500;
    Float32 sampleTimes[kMaxCameraSamples] = {};

    // The controller's parts, each with the state only it keeps; they reach the shared state
    // above through the controller.
    LiveCamera liveCamera {*this};
    LiveMotionBlur liveMotionBlur {*this};
    LiveExport liveExport {*this};
    LiveUpdateChecks liveUpdateChecks {*this};
    LiveFinalRender liveFinalRender {*this};
    LiveRegions liveRegions {*this};
    LiveStatus liveStatus {*this};
    SceneInfoReport sceneInfoReport {*this};
};

class MaterialConvertCmd : public CommandData
{
public:
    Bool Execute(BaseDocument* doc) override;
};

class OpenZizuzaDialogCmd : public CommandData
{
public:
    // Opens the small render window.
    Bool Execute(BaseDocument* doc) override;
};

// Opens the settings dialog when the controller exists.
class OpenSettingsCmd : public CommandData
{
public:
    Bool Execute(BaseDocument* doc) override;
};

// Always true; failures are console lines.
Bool RegisterZizuzaLive();
// The plug-in's version record in the world data 1031195, rewritten only when its version
// differs from this plug-in's.
void writeVersionRecord();
// The shutdown at the end of activity; sets pluginFinished on every path.
Bool closeZizuzaLive();
// Core message 18042 (p1: a material of the active document): the scene manager takes the
// material up when it has no link for it. A material no longer in the document is ignored.
void takeUpMaterial(UInt p1);
// Engine callbacks.
void newImageCallBack(void* userData);
void renderFailureCallBack(void* userData);

// The controller while the plug-in is loaded; null before its registration and after its end.
extern zizuzaLive* RVLLIVE;


