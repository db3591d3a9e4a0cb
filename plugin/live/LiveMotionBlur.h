// The controller's motion blur: the switches and shutter of the plug-in's camera tag, and the
// camera's own blur, its pins animated over the shutter interval from samples taken in a proxy
// document (live) or from the motion sampler's camera vectors (final render).
#pragma once

#include "api/zizuza.h"
#include "c4d.h"

class zizuzaLive;

class LiveMotionBlur
{
public:
    explicit LiveMotionBlur(zizuzaLive& live) : live(live) {}

    // The motion-blur switches and shutter settings of the camera tag on camera (null: the
    // render camera of the controller's document).
    void checkMotionBlur(BaseObject* camera);
    // The motion samples of the shutter interval at doc's current frame, taken afresh from a
    // copy of doc (the motion processor's); nothing while neither blur is on. The camera
    // tag's preroll applies from here on.
    void sampleMotion(BaseDocument* doc);
    Int32 generateCameraMoBlur(BaseObject* camera, BaseTag* cameraTag, Zizuza::ApiNode* cameraNode, Float focalDepth, Float32 shutter,
                               Int32 alignment);
    Int32 makeProxyScene(BaseDocument* doc, BaseObject* camera, Float start, Float end, GeDynamicArray<Float>& frames,
                         Zizuza::Vec3<float>* positions, Zizuza::Vec3<float>* targets, Zizuza::Vec3<float>* ups);
    // The top-level objects the camera's hierarchy depends on, for the proxy document.
    void addToCloneList(GeDynamicArray<BaseObject*>& list, BaseObject* object, AliasTrans& aliasTrans);

private:
    zizuzaLive& live;
};
