// The plug-in's state that every folder reads: its singletons, the flags threads share, the
// controller's status words and the plug-in's own host ids. The live controller (live/) sets
// them; code below it reads them here, and the controller's own members through LiveState.h
// (the export through export/ExportState.h).
#pragma once

#include <atomic>

#include "c4d.h"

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

// Plug-in state beside the controller. Pointers are created at registration and freed by the
// controller's closeAll; flags read across threads are atomics.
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
