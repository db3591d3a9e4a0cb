// What the folders below the live controller read of it and ask of it: its status words, the
// engine wrappers it owns and the render controls. The controller (live/zizuzaLive.h) is a
// LiveState; code below live/ reaches it through liveState() and never includes the controller.
// The export reads more of it, through export/ExportState.h.
#pragma once

#include <atomic>
#include <vector>

#include "c4d.h"
#include "core/ApiChecker.h"
#include "core/PluginState.h"
#include "core/myApiWrapper.h"

class LiveState
{
public:
    virtual ~LiveState() = default;

    Int32 getStatus() const { return status.load(); }
    void setStatus(Int32 value, Int32) { status.store(value); }

    // The render pass the live viewer shows (0: the beauty image).
    Zizuza::RenderPassId getDisplayPass() const { return Zizuza::RenderPassId(displayPass.load()); }

    // The host's active document the live render shows.
    BaseDocument* getActDoc() { return activeDocLink ? static_cast<BaseDocument*>(activeDocLink->ForceGetLink()) : nullptr; }

    // Render controls; each does nothing while an export runs.
    virtual void StopAndResetRender() = 0;
    virtual void StopRender() = 0;
    virtual void PauseRender(Int32 pause) = 0;
    // The export and render status texts, and the stopwatch of a change flush.
    virtual void setExportStatus(Int32 stage, Int32 flags, Bool fromOtherThread) = 0;
    virtual void startUpdateTimer() = 0;
    virtual void endUpdateTimer() = 0;
    // Devices for the engine's previews: a saved device selection is restored when none is
    // active; true when the engine has a device and one is active.
    virtual bool activateDevices() = 0;

    std::atomic<Int32> status {RENDERSTATUS_NOT_INITIALISED};
    std::atomic<Int32> updateInProgress {0};
    std::atomic<Int32> interfaceReady {0};
    std::atomic<Int32> finalRenderActive {0};
    std::atomic<Int32> displayPass {0};
    // The final render's video-post option 1024: materials no object uses stay out.
    Int32 leaveUnusedMaterialsOut = 0;
    // The command line's export request and its file.
    Int32 exportRequested = 0;
    String exportPath;
    // User messages not yet shown; guarded by lockMessages.
    std::vector<String> statusLines;
    myApiWrapper apiWrapper;
    // The engine items of the last export, asked before stored handles are used.
    ApiChecker checker;
    AutoAlloc<BaseLink> activeDocLink;
    // The engine's render target node; null until the defaults exist.
    Zizuza::ApiNode* renderTarget = nullptr;
    Int32 engineStarted = 0;
    std::atomic<Int32> interactive {0};
    // A host material dragged out of the node editor with Control and Alt held, not owned: the
    // Live Viewer drops it where the pointer enters its image and forgets it.
    BaseMaterial* draggedMaterial = nullptr;
};

// The live controller while the plug-in is loaded, null before its registration and after its
// end (defined beside the controller).
LiveState* liveState();

// The controller's device check for the engine's previews; false without a controller.
inline bool checkActivateGPUS()
{
    LiveState* state = liveState();
    return state != nullptr && state->activateDevices();
}
