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
#include "export/motionprocessor.h"
#include "live/DirtyChecker.h"
#include "live/ImageObject.h"
#include "live/SceneAnalyzer.h"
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

class MyPrefs;
class DocLinker;
class RenderDialog;
class EnvironmentLinker;
class Settings;

// The render status word of the controller.
enum RenderStatus : Int32 {
    RENDERSTATUS_NOT_INITIALISED = 1,
    RENDERSTATUS_READY = 2,
    RENDERSTATUS_IDLE = 3,
    RENDERSTATUS_EXPORTING = 4,
    RENDERSTATUS_RENDERING = 5,
    RENDERSTATUS_FINISHED = 6,
};

// Stages of an export; 0 keeps the stored stage.
enum ExportStatus : Int32 {
    EXPORTSTATUS_KEEP = 0,
    EXPORTSTATUS_CHECKING = 1,
    EXPORTSTATUS_CHECKED = 2,
    EXPORTSTATUS_COLLECT = 3,
    EXPORTSTATUS_MATERIALS = 4,
    EXPORTSTATUS_LIGHTS = 5,
    EXPORTSTATUS_GEOMETRY = 6,
    EXPORTSTATUS_UPDATING = 7,
    EXPORTSTATUS_UPDATE_DONE = 8,
};

// What an update touched.
enum UpdateFlag : Int32 {
    UPDATEFLAG_MATERIALS = 0x1,
    UPDATEFLAG_LIGHTS = 0x2,
    UPDATEFLAG_GEOMETRY = 0x4,
    UPDATEFLAG_OTHERS = 0x8,
    UPDATEFLAG_CAMERA = 0x10,
    UPDATEFLAG_INSTANCES = 0x20,
    UPDATEFLAG_INSTANCES_AGAIN = 0x40,
    UPDATEFLAG_BITMAPS = 0x80,
    UPDATEFLAG_ENVIRONMENT = 0x100,
    UPDATEFLAG_PARTICLES = 0x200,
};

class zizuzaLive : public CommandData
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
    // Render controls; each does nothing while an export runs.
    void StopAndResetRender();
    void StopRender();
    void PauseRender(Int32 pause);
    void setInteractive(Int32 on);

    BaseDocument* getActDoc();
    BaseDocument* activeDoc() { return activeDocument; }
    BaseDocument* copyDoc() { return renderDoc; }
    void setCopyDoc(BaseDocument* doc) { renderDoc = doc; }
    // Frees the copied document, never the host's active one.
    void removeCopyedDoc();

    Int32 getStatus() const { return status.load(); }
    void setStatus(Int32 value, Int32 unused);

    // The export stage setExportStatus stored last.
    Int32 exportStatus() const { return exportStage.load(); }

    // The render pass the live viewer shows (0: the beauty image) and its pin on the render
    // passes node.
    Zizuza::RenderPassId getDisplayPass() const { return Zizuza::RenderPassId(displayPass.load()); }
    Zizuza::PinId getDisplayPassPinID() const;

    // The controller's export, change checks, camera, motion blur, final render, regions, status
    // texts and scene report. The parts below implement them; these members hand each call to its
    // part, so the rest of the plug-in needs only the controller.
    //
    // The scene export: the whole export and render start (on the send thread for an
    // interactive render), its scene transfer, the walk into the export's lists and the geometry
    // under the "Main Group". singleMesh 0 merges only mesh group 0; the others are the object
    // pass's.
    void SendAndStartRender(BaseDocument* doc, BaseDocument* render, Int32 singleMesh, Settings* settings);
    void sendSceneToVazivuDodaro(Int32 singleMesh, Settings* settings);
    // Empties the engine project and every list, link and collector of the export.
    void ResetAndInit(bool createDefaults);
    void createMaterials();
    void collectRecursive(BaseObject* from, BaseObject* op, HierarchyData rec, Int32 index);
    void exportObjectToSingleMesh(Int32 singleMesh);
    void recreateLightGeometry();
    Int32 getTriangleCount();
    void ResetCaches();
    // The change checks of the live update: materials through the material manager (1 when one
    // changed), and the area lights, sun, sky, environment and images of the active document.
    Int32 checkMaterialUpdates();
    Int32 checkOtherUpdates(BaseDocument* doc);
    void collectOthers(BaseDocument* doc, BaseObject* op, HierarchyData rec);
    void loadBackandForeBitmaps(Int32 smooth, BaseDocument* doc);
    // The final render on the host's render thread: the sequence's open (0 when the engine is
    // not ready), each frame's start (1 when the frame's scene was sent or updated) and the
    // sequence's close, which gives the live render its state back.
    Int32 initVpRender(BaseDocument* doc, BaseContainer* data, Int32 w, Int32 h, Int32 movableMode);
    Int32 startVpRender(BaseDocument* doc, Float frame, BaseContainer* data, VideoPostStruct* call, Settings* settings, Float factor,
                        Int32 movableMode);
    void VpRenderFinished();
    // The motion-blur switches and shutter settings of the camera tag on camera (null: the
    // render camera of the controller's document), and camera motion blur.
    void checkMotionBlur(BaseObject* camera);
    Int32 generateCameraMoBlur(BaseObject* camera, BaseTag* cameraTag, Zizuza::ApiNode* cameraNode, Float focalDepth, Float32 shutter,
                               Int32 alignment);
    Int32 makeProxyScene(BaseDocument* doc, BaseObject* camera, Float start, Float end, GeDynamicArray<Float>& frames,
                         Zizuza::Vec3<float>* positions, Zizuza::Vec3<float>* targets, Zizuza::Vec3<float>* ups);
    void addToCloneList(GeDynamicArray<BaseObject*>& list, BaseObject* object, AliasTrans& aliasTrans);
    // The camera of the render target from the document's render camera and its tag.
    void updateCamera(Settings* settings, Int32 force);
    void calculateCamera(BaseObject* camera, Settings* settings, Int32 force);
    // True when a conversion is due; with update it acknowledges what it found.
    bool isCameraChanged(Int32 update);
    // The display pass and its pin, the render settings' region into the engine (1 when the
    // engine's region changed), the viewer's rectangles, the region's share of the samples and
    // the engine's display image into the bitmap.
    void setDisplayPass(Zizuza::RenderPassId pass, Zizuza::PinId pin);
    void enableDisplayPass(Zizuza::RenderPassId pass);
    Int32 setRenderRegionFromRenderSettings(BaseContainer* renderData);
    void processRegions();
    void normalizeRegionSamples();
    bool drawRenderImage(BaseBitmap* bitmap);
    // Export and render status texts.
    void setExportStatus(Int32 stage, Int32 flags, Bool fromOtherThread);
    void displayRenderStatus(Int32 unused);
    // The diagnostic scene report into the open settings dialog's text 10083.
    void showSceneInfo(Int32 mode);
    // Rewrites what changed its meaning since the plug-in version that saved the document.
    static void doVersionConvertion(BaseDocument* doc, Int32 version);

    std::atomic<Int32> status {RENDERSTATUS_NOT_INITIALISED};
    std::atomic<Int32> exportBusy {0};
    std::atomic<Int32> updateInProgress {0};
    std::atomic<Int32> interfaceReady {0};
    std::atomic<Int32> finalRenderActive {0};
    // The final render's video-post option 1024: materials no object uses stay out.
    Int32 leaveUnusedMaterialsOut = 0;
    // The live render checks materials: material previews may show the live scene's materials.
    Int32 materialCheck = 0;
    Int32 engineStarted = 0;
    Int32 exportRequested = 0;
    String exportPath;
    Int32 overlayActive = 0;
    Int32 cursorInViewport = 0;
    Int32 dropMaterialIndex = -1;
    // A host material dragged out of the node editor with Control and Alt held, not owned: the
    // Live Viewer drops it where the pointer enters its image and forgets it.
    BaseMaterial* draggedMaterial = nullptr;
    // The live size: set by the windows' size message on the main thread, read by a final
    // render's start on the host's render thread.
    std::atomic<Int32> width {400}, height {300};
    Int32 savedWidth = 400, savedHeight = 300;
    std::atomic<Int32> exportStage {0};
    std::atomic<Int32> lastUpdateFlags {0};
    BaseDocument* activeDocument = nullptr;
    BaseDocument* renderDoc = nullptr;
    AutoAlloc<BaseLink> activeDocLink;
    AutoAlloc<BaseLink> copyDocLink;
    String lastHelpPage;
    // The stopwatches of the last checks, collection and export, shown by the live viewer.
    myTimer othersTimer, collectTimer, exportTimer;
    // User messages not yet shown; guarded by lockMessages.
    std::vector<String> statusLines;
    myApiWrapper apiWrapper;
    // The engine items of the last export, asked before stored handles are used.
    ApiChecker checker;
    DeviceManager deviceManager;
    std::atomic<Int32> displayPass {0};
    // The engine's render target node; null until the defaults exist.
    Zizuza::ApiNode* renderTarget = nullptr;

    // Motion blur: the switches and the camera tag's shutter (seconds), offset (frames),
    // alignment (1 before, 2 symmetric, 3 after) and preroll (frames); the final render's mode
    // (2: objects follow the camera's switch); the sampler and the camera's samples.
    Int32 cameraMotionBlur = 0;
    Int32 objectMotionBlur = 0;
    Int32 finalBlurMode = 0;
    Float shutterTime = 0.0;
    Float shutterOffset = 0.0;
    Int32 shutterAlignment = 1;
    Int32 prerollFrames = 25;
    MotionProcessor motionProcessor;
    MotionHolder cameraMotion;

    // The area lights of the last export or change check.
    GeDynamicArray<HierarchyData> areaLights;
    // The live viewer's background and foreground images (their pictures below).
    ImageObject background, foreground;
    // The object scan of the live update.
    DirtyChecker dirtyChecker;
    std::atomic<Int32> interactive {0};
    Int32 dialogsLocked = 1;
    Int32 usedMaterialsOnly = 0;
    Int32 analyzerInUse = 0;
    Int32 updateCount = 0;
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
    // The scene analysis of the final render's export.
    SceneAnalyzer sceneAnalyzer;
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
// Devices for the engine's previews: a saved device selection is restored when none is active;
// true when the engine has a device and one is active.
bool checkActivateGPUS();
// Core message 18042 (p1: a material of the active document): the scene manager takes the
// material up when it has no link for it. A material no longer in the document is ignored.
void takeUpMaterial(UInt p1);
// Engine callbacks.
void newImageCallBack(void* userData);
void renderFailureCallBack(void* userData);

// Plug-in state beside the controller. Pointers are created at registration and freed by
// closeAll; flags read across threads are atomics.
extern zizuzaLive* RVLLIVE;
extern MyPrefs* rvlPrefs;
extern DocLinker* lastDocLink;
extern RenderDialog* renderDlg;
extern EnvironmentLinker* envLinker;
// The render settings of the active document.
extern Settings* mySettings;
// The document of the final render, from its open to its close.
extern BaseDocument* vpDoc;
// Set while a camera supplies its own imager or post-processing values.
extern std::atomic<Int32> useCameraImager;
extern std::atomic<Int32> useCameraPost;
extern Int32 SLIDERMODE;
extern Int32 COLORGUIMODE;
extern Float sceneScale;
extern Int32 pluginFinished;
extern Bool closing;
extern std::atomic<Int32> converting;
extern std::atomic<Int32> sendBreak;
extern std::atomic<Int32> renderBreak;
extern std::atomic<Int32> newImage;
extern std::atomic<Int32> renderFailure;
extern std::atomic<Int32> renderError;
// The clay mode wanted for the engine (0 off, 1 grey, 2 grey with textures).
extern std::atomic<Int32> clayMode;
extern std::atomic<Int32> inColProf;
extern std::atomic<Int32> inDragCheck;
extern Int32 SLOT_AREALIGHT;
extern Int32 lightMeshNo;
// Raised by the material plug-ins when the host updates a material or asks for its viewport
// texture; the scene hook's viewport drawing consumes them.
extern std::atomic<Int32> matHandled;
extern std::atomic<Int32> oglHandled;
// The live viewer's switches of the material previews and of the viewport textures of the
// plug-in's materials; on at load.
extern std::atomic<Int32> enablePrevs;
extern std::atomic<Int32> enableOpengl;

// The plug-in's host ids and version record.
enum : Int32 {
    ID_ZIZUZA_LIVE = 1029499,
    ID_MATERIAL_CONVERT = 1029770,
    ID_OPEN_ZIZUZA_DIALOG = 1031193,
    ID_OPEN_SETTINGS = 1031195,
    ID_VERSION_RECORD = 1031195,
    VERSION_RECORD_VERSION = 5000,
    VERSION_RECORD_TEXT = 5001,
    VERSION_RECORD_SDK = 5002,
    PLUGIN_VERSION = 2250002,
    PLUGIN_SDK_VERSION = 2250000,
};
constexpr const char* kPluginVersionText = "2.25 R2.1";
