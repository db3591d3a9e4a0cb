// What the scene export reads of the live controller and asks of it: the camera tag's shutter,
// the motion samples of the objects and the camera, the final render's scene analysis and the
// export's busy word, beside what every lower folder reads (LiveState). The controller
// (live/zizuzaLive.h) is an ExportState and fills it; code of export/ reaches it through
// exportState() and never includes the controller.
#pragma once

#include <atomic>

#include "c4d.h"
#include "core/LiveState.h"
#include "export/SceneAnalyzer.h"
#include "export/motionprocessor.h"

class ExportState : public LiveState
{
public:
    // The whole export and render start (on the send thread for an interactive render).
    // singleMesh 0 merges only mesh group 0; the others are the object pass's.
    virtual void SendAndStartRender(BaseDocument* doc, BaseDocument* render, Int32 singleMesh, Settings* settings) = 0;
    // The live render's interactive mode, on after an export started it.
    virtual void setInteractive(Int32 on) = 0;

    std::atomic<Int32> exportBusy {0};
    // The camera tag's shutter (seconds), offset (frames) and alignment (1 before, 2 symmetric,
    // 3 after); the motion samples of the objects and of the camera.
    Float shutterTime = 0.0;
    Float shutterOffset = 0.0;
    Int32 shutterAlignment = 1;
    MotionProcessor motionProcessor;
    MotionHolder cameraMotion;
    // The final render's export asks the scene analysis for each object's mesh group.
    Int32 analyzerInUse = 0;
    SceneAnalyzer sceneAnalyzer;
    // The number the change checks' log lines show.
    Int32 updateCount = 0;
};

// The live controller while the plug-in is loaded, null before its registration and after its
// end (defined beside the controller).
ExportState* exportState();
