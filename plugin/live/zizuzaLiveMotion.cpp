// The controller's motion-blur switches, read from the plug-in's camera tag.
#include "zizuzaLive.h"

#include "core/HostParameters.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "core/SpaceConversion.h"

namespace {

// Motion-blur parameters of the camera tag.
enum : Int32 {
    CAMERATAG_MOTION_BLUR = 1448,
    CAMERATAG_SHUTTER_TIME = 1449,
    CAMERATAG_SHUTTER_ALIGNMENT = 1451,
    CAMERATAG_SHUTTER_OFFSET = 1452,
    CAMERATAG_PREROLL = 1453,
};

} // namespace

void zizuzaLive::checkMotionBlur(BaseObject* camera)
{
    if (!interfaceReady.load() || activeDocument == nullptr)
        return;
    if (camera == nullptr)
        camera = activeCamera(activeDocument);
    if (camera == nullptr)
        return;
    const bool finalRender = finalRenderActive.load() != 0;
    cameraMotionBlur = 0;
    if (finalRender && finalBlurMode == 0)
        return;
    if (BaseTag* tag = getTag(camera, ID_ZIZUZA_CAMERA_TAG))
    {
        cameraMotionBlur = getParameterBool(*tag, CAMERATAG_MOTION_BLUR, 0) ? 1 : 0;
        // The tag's reals are kept at single precision, as the camera export sends them.
        shutterTime = Float(Float32(getParameterReal(*tag, CAMERATAG_SHUTTER_TIME, 0.0)));
        shutterOffset = Float(Float32(getParameterReal(*tag, CAMERATAG_SHUTTER_OFFSET, 0.0)));
        shutterAlignment = getParameterLong(*tag, CAMERATAG_SHUTTER_ALIGNMENT, 1);
        prerollFrames = getParameterLong(*tag, CAMERATAG_PREROLL, 25);
    }
    if (finalRender)
        objectMotionBlur = finalBlurMode == 2 ? cameraMotionBlur : 0;
    else
        objectMotionBlur = cameraMotionBlur && (rvlPrefs == nullptr || rvlPrefs->objectMotionBlur) ? 1 : 0;
}
