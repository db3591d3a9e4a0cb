// The host camera a document renders through, as the camera node of the engine's render
// target, with the camera tag's lens, stereo, imager and post-processing values; and what the
// conversion remembers to tell a moved or edited camera from a steady one.
#pragma once

#include "api/zizuza.h"
#include "c4d.h"

class Settings;
class zizuzaLive;
struct CameraLens;
struct CameraView;

// The camera's field of view in degrees: from film width and focal length, or 29 / zoom for a
// parallel projection (a zoom of 0 counting as 1e-9).
Float cameraFieldOfView(Float filmWidth, Float focalLength, bool orthographic, Float zoom);
// The camera tag's exposure; scenes of plug-in versions before 2.16 had it in f-stops and ISO.
float cameraExposure(Float exposure, Float fStop, Float iso, Int32 sceneVersion);

class LiveCamera
{
public:
    explicit LiveCamera(zizuzaLive& live) : live(live) {}

    // The camera of the render target from the document's render camera and its tag.
    void updateCamera(Settings* settings, Int32 force);
    void calculateCamera(BaseObject* camera, Settings* settings, Int32 force);
    // True when a conversion is due; with update it acknowledges what it found.
    bool isCameraChanged(Int32 update);

private:
    bool readCameraTag(BaseObject* camera, BaseTag* tag, Settings* settings, CameraLens& lens, Zizuza::ApiNode*& post);
    bool switchPostProcessing(Settings* settings, Zizuza::ApiNode* post);
    Zizuza::ApiNode* cameraNodeOfKind(BaseTag* tag, bool& forced);
    void writeCameraPlacement(BaseObject* camera, BaseTag* tag, Zizuza::ApiNode* node, bool forced, const CameraView& view, const BaseTime& now);

    zizuzaLive& live;
    // The camera and dirty sums last seen and acknowledged, and the vectors of the last
    // conversion (export-scaled, z not negated).
    BaseObject* lastCamera = nullptr;
    Int32 cameraDirty = 0, cameraDirtyDone = 0;
    Int32 cameraTagDirty = 0, cameraTagDirtyDone = 0;
    Matrix64 lastCameraMatrix;
    BaseTime lastBlurTime, cameraTime;
    Vector64 cameraPos, cameraTarget, cameraUp;
    Int32 cameraPost = 0;
    Int32 cameraMotionBlurDone = 0;
};
