// The final render driver: the video post hands each stage of the host's render to the
// controller, which exports the document for the first frame and keeps the engine scene in step
// for the following ones. Runs on the host's render thread.
#pragma once

#include <atomic>

#include "c4d.h"

class Settings;
class zizuzaLive;

// The first video post of the plug-in in the active render data; null without one.
BaseVideoPost* getZizuzaVpData();

class LiveFinalRender
{
public:
    explicit LiveFinalRender(zizuzaLive& live) : live(live) {}

    // The sequence's open (0 when the engine is not ready), each frame's start (1 when the
    // frame's scene was sent or updated) and the sequence's close, which gives the live render
    // its state back.
    Int32 initVpRender(BaseDocument* doc, BaseContainer* data, Int32 w, Int32 h, Int32 movableMode);
    Int32 startVpRender(BaseDocument* doc, Float frame, BaseContainer* data, VideoPostStruct* call, Settings* settings, Float factor,
                        Int32 movableMode);
    void VpRenderFinished();
    // The objects of an incremental frame: the send thread's object pass in the regeneration
    // mode of the video post (0 or 1; others regenerate nothing).
    void updateFrameObjects(BaseDocument* doc, Int32 regenerationMode);
    // The material links of a render copy's frame point at its materials, position by position.
    void rebindMaterialLinks(BaseDocument* doc);

    // The frames exported in full and updated since the sequence opened.
    std::atomic<Int32> vpFullFrames {0}, vpIncrementalFrames {0};
    // The longest waits of a final frame (host milliseconds): the engine's image of an update,
    // the material previews, an export still running at the close.
    Float imageWaitLimitMs = 120000.0;
    Float previewWaitLimitMs = 60000.0;
    Float exportWaitLimitMs = 100000.0;

private:
    struct FrameStart;

    bool waitForSendThread(VideoPostStruct* call);
    Int32 startFullFrame(const FrameStart& start, BaseContainer* data, VideoPostStruct* call, Settings* settings, Int32 movableMode);
    Int32 startIncrementalFrame(const FrameStart& start, BaseContainer* data, VideoPostStruct* call, Settings* settings, bool materialRecheck);
    void updateFrameMaterials(const FrameStart& start, VideoPostStruct* call, bool materialRecheck);
    Int32 frameBrokenOff();
    void logFrameStatistics(Int32 movable);

    zizuzaLive& live;
    // The frame's record (null outside a frame), the first frame still to come, the motion
    // sample factor and the engine's clay mode before the render.
    VideoPostStruct* vpStruct = nullptr;
    Int32 vpFirstFrame = 0;
    Float32 motionSampleFactor = 1.0f;
    Int32 clayModeOld = 0;
};
