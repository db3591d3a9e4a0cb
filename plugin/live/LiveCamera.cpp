// The host camera a document renders through, as the camera node of the engine's render
// target, with the camera tag's lens, stereo, imager and post-processing values.
#include "LiveCamera.h"

#include "PluginTagIds.h"
#include "zizuzaLive.h"

#include <cmath>

#include "core/CoreMessages.h"
#include "core/HostParameters.h"
#include "materials/ConversionHelpers.h"
#include "core/SpaceConversion.h"
#include "settings/Settings.h"

namespace {

// The plug-in version from which the tag's exposure is taken as it stands.
constexpr Int32 kPhysicalExposureVersion = 2160000;

// Picks in fromTag both the typed getter that reads the tag and the typed writer that compares and
// sets the pin, so it has to match the pin's own type.
enum class Kind { Real, Bool, Int, Vector };

// One tag parameter written to one pin of the node.
struct TagPin
{
    Int32 tagId;
    Zizuza::PinId pin;
    Kind kind;
    // Holds the preset for Real, Bool and Int alike: a Bool is on for anything but 0.0, and an Int
    // is cut to a whole number, so 3.0 becomes 3.
    double preset;
    // Read for Kind::Vector only. The tables leave it empty, which makes the zero vector the
    // preset of the filters and the white balance.
    Vector64 presetVector;
};

// Holds only the pins that copy a tag value unchanged. Field of view, lens shift, projection, near
// clip and focal depth mix host and tag values, so writeThinLens works them out itself.
constexpr TagPin thinLensPins[] = {
    {1412, P_APERTURE, Kind::Real, 0.01, {}},
    {1459, P_APERTURE_ASPECT_RATIO, Kind::Real, 1.0, {}},
    {1458, P_PIXEL_ASPECT_RATIO, Kind::Real, 1.0, {}},
    {1528, P_PERSPECTIVE_CORRECTION, Kind::Bool, 0.0, {}},
    {1415, P_LEFT_FILTER, Kind::Vector, 0.0, {}},
    {1416, P_RIGHT_FILTER, Kind::Vector, 0.0, {}},
    {1419, P_AUTOFOCUS, Kind::Bool, 1.0, {}},
    {1444, P_APERTURE_EDGE, Kind::Real, 1.0, {}},
    {1443, P_DISTORTION, Kind::Real, 0.0, {}},
    {1529, P_STEREO_MODE, Kind::Int, 0.0, {}},
    {1530, P_STEREO_OUTPUT, Kind::Int, 0.0, {}},
    {1414, P_STEREO_DIST, Kind::Real, 0.065, {}},
};

// Two rows reuse tag ids from the thin lens table (1530 and 1414), so one stereo setting on the
// tag serves both camera kinds.
constexpr TagPin panoramicPins[] = {
    {1440, P_CAMERA_MODE, Kind::Int, 0.0, {}},
    {1441, P_FOVX, Kind::Real, 360.0, {}},
    {1442, P_FOVY, Kind::Real, 180.0, {}},
    {1530, P_STEREO_OUTPUT, Kind::Int, 0.0, {}},
    {1414, P_STEREO_DIST, Kind::Real, 0.065, {}},
    {1455, P_STEREO_DIST_FALLOFF, Kind::Real, 0.3, {}},
    {1456, P_STEREO_CUTOFF_LATITUDE, Kind::Real, 90.0, {}},
};

// The imager's exposure and response have rules of their own.
constexpr TagPin imagerPins[] = {
    {1427, P_GAMMA, Kind::Real, 1.0, {}},
    {1454, P_HIGHLIGHT_COMPRESSION, Kind::Real, 0.0, {}},
    {1429, P_VIGNETTING, Kind::Real, 0.3, {}},
    {1430, P_SATURATION, Kind::Real, 1.0, {}},
    {1431, P_HOTPIXEL_REMOVAL, Kind::Real, 1.0, {}},
    {1432, P_PREMULTIPLIED_ALPHA, Kind::Bool, 0.0, {}},
    {1433, P_MIN_DISPLAY_SAMPLES, Kind::Int, 1.0, {}},
    {1434, P_DITHERING, Kind::Bool, 1.0, {}},
    {1435, P_SATURATE_TO_WHITE, Kind::Real, 0.0, {}},
    {1436, P_WHITE_BALANCE, Kind::Vector, 0.0, {}},
};

// Written by readCameraTag only while the tag's post-processing is on. The node's on/off pin is
// left to switchPostProcessing.
constexpr TagPin postPins[] = {
    {1521, P_BLOOM_POWER, Kind::Real, 1.0, {}},
    {1522, P_GLARE_POWER, Kind::Real, 0.1, {}},
    {1523, P_GLARE_RAY_AMOUNT, Kind::Int, 3.0, {}},
    {1524, P_GLARE_ANGLE, Kind::Real, 15.0, {}},
    {1525, P_GLARE_BLUR, Kind::Real, 0.01, {}},
    {1526, P_SPECTRAL_INTENSITY, Kind::Real, 0.0, {}},
    {1527, P_SPECTRAL_SHIFT, Kind::Real, 2.0, {}},
};

bool sameFloat3(const Zizuza::Vec3<float>& a, const Zizuza::Vec3<float>& b)
{
    // Exact comparison without a tolerance, so even the smallest change of a component is written
    // to the pin.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Pin writes that happen only when the value differs, or always when forced; true on a write.
struct PinWriter
{
    Zizuza::ApiNode* node;
    // Needed for a newly created node and for a caller's full refresh: pins are then written
    // without looking at what they hold.
    bool force;

    bool real(Zizuza::PinId pin, double value) const
    {
        // Narrowed before the comparison because the pin holds a float. A double 0.1 never equals
        // its float form, so comparing unnarrowed values would report a change on every pass.
        const float v = float(value);
        if (!force && node->getPinFloat(pin) == v)
            return false;
        node->setPinValue(pin, v, true);
        return true;
    }
    bool boolean(Zizuza::PinId pin, bool value) const
    {
        if (!force && node->getPinBool(pin) == value)
            return false;
        node->setPinValue(pin, value, true);
        return true;
    }
    bool integer(Zizuza::PinId pin, int value) const
    {
        if (!force && node->getPinInt(pin) == value)
            return false;
        node->setPinValue(pin, value, true);
        return true;
    }
    bool vector(Zizuza::PinId pin, const Zizuza::Vec3<float>& value) const
    {
        if (!force && sameFloat3(node->getPinFloat3(pin), value))
            return false;
        node->setPinValue(pin, value, true);
        return true;
    }
    // The tag's value, or the preset without a tag.
    bool fromTag(BaseTag* tag, const TagPin& p) const
    {
        switch (p.kind)
        {
        case Kind::Real:
            return real(p.pin, tag ? getParameterReal(*tag, p.tagId, p.preset) : p.preset);
        case Kind::Bool:
            return boolean(p.pin, tag ? getParameterBool(*tag, p.tagId, Int32(p.preset)) != 0 : p.preset != 0.0);
        case Kind::Int:
            return integer(p.pin, tag ? getParameterLong(*tag, p.tagId, Int32(p.preset)) : Int32(p.preset));
        case Kind::Vector:
            // engineColour serves here as the conversion from the host's double vector to the
            // engine's float triple; writeCameraPlacement uses it for positions as well.
            return vector(p.pin, engineColour(tag ? getParameterVector(*tag, p.tagId, p.presetVector) : p.presetVector));
        }
        // Reached only if kind holds none of the four listed values; nothing is written then.
        return false;
    }
    template <size_t N>
    bool fromTag(BaseTag* tag, const TagPin (&pins)[N]) const
    {
        bool changed = false;
        // The write has to stand left of the ||. The other way round, the first changed pin would
        // short-circuit the rest of the table and leave those pins stale.
        for (const TagPin& p : pins)
            changed = fromTag(tag, p) || changed;
        return changed;
    }
};

// The focus object's distance along the viewing direction b; a is the vector to it.
Float distanceAlongView(const Vector64& a, const Vector64& b)
{
    const Float lengths = a.GetSquaredLength() * b.GetSquaredLength();
    // A zero vector on either side gives an inverse of 0 instead of a division by zero, and so a
    // distance of practically 0.
    const Float inverse = lengths > 0.0 ? 1.0 / std::sqrt(lengths) : 0.0;
    Float cosine = Dot(a, b) * inverse;
    // Rounding can push the cosine of two parallel vectors just past 1, where acos would return
    // NaN.
    cosine = std::max(-1.0, std::min(1.0, cosine));
    // Length times cosine is the projection on b. For a = (3, 0, 5) and b along z, the length is
    // about 5.83 and the cosine about 0.857, which gives 5. An object behind the camera gives a
    // negative distance.
    return a.GetLength() * std::cos(std::acos(cosine));
}

} // namespace

Float cameraFieldOfView(Float filmWidth, Float focalLength, bool orthographic, Float zoom)
{
    if (orthographic)
        return 29.0 / (zoom == 0.0 ? 1e-9 : zoom);
    // Twice the half angle, in degrees: 360 / pi is 2 * 180 / pi. With 36 mm film and a 36 mm
    // lens, atan(0.5) is about 0.4636 and the result about 53.13.
    return 360.0 * std::atan(0.5 * filmWidth / focalLength) / 3.14159265358979323846;
}

float cameraExposure(Float exposure, Float fStop, Float iso, Int32 sceneVersion)
{
    // The limit itself already counts as new, and so does a negative version. An older scene with
    // exposure 1, f-stop 2.8 and ISO 100 gives 1 / 7.84 * 100 * 0.1 * 118 / 255, about 0.5902.
    if (sceneVersion >= 0 && sceneVersion < kPhysicalExposureVersion)
        return float(exposure) / (float(fStop) * float(fStop)) * float(iso) * 0.1f * 118.0f / 255.0f;
    return float(exposure);
}

void LiveCamera::updateCamera(Settings* settings, Int32 force)
{
    // Cleared ahead of the early returns, so that a pass that finds no camera or no interface
    // leaves both flags off. Only readCameraTag turns them on again.
    useCameraImager.store(0);
    useCameraPost.store(0);
    if (!live.interfaceReady.load() || live.activeDocument == nullptr)
        return;
    // A final render with a document of its own takes the camera from there; in every other case
    // the active document decides.
    BaseDocument* doc = live.finalRenderActive.load() && live.renderDoc != nullptr ? live.renderDoc : live.activeDocument;
    BaseObject* camera = activeCamera(doc);
    if (camera == nullptr || live.renderTarget == nullptr)
        return;
    // A null settings pointer means the object's own mySettings. That may be null too, which is
    // why the callees test settings before using it.
    calculateCamera(camera, settings != nullptr ? settings : mySettings, force);
}

// The lens as the host camera states it, before its tag adds to it.
struct CameraLens
{
    Float focalLength = 36.0;
    Float filmWidth = 36.0;
    Float zoom = 1.0;
    bool orthographic = false;
    Float focusDistance = 1000.0;
    Vector64 lensShift;
    // 0 stands for "not given": calculateCamera then falls back to the host camera's near clip.
    Float nearClip = 0.0;
};

// Where the camera stands and looks, export-scaled with z not negated.
struct CameraView
{
    Vector64 pos, target, up;
    // In scaled units like pos and target, whereas up is a direction and stays unscaled.
    float focalDepth = 0.0f;
};

namespace {

CameraLens hostLens(BaseObject* camera)
{
    CameraLens lens;
    lens.focalLength = getParameterReal(*camera, CAMERAOBJECT_FOCAL_LENGTH, 36.0);
    lens.filmWidth = getParameterReal(*camera, CAMERAOBJECT_APERTURE_WIDTH, 36.0);
    lens.zoom = getParameterReal(*camera, CAMERAOBJECT_ZOOM, 1.0);
    // Every projection other than 0 is treated as parallel.
    lens.orthographic = getParameterLong(*camera, CAMERAOBJECT_PROJECTION, 0) != 0;
    lens.focusDistance = getParameterReal(*camera, CAMERAOBJECT_TARGETDISTANCE, 1000.0);
    // The vertical film offset changes sign on its way to the engine: a host offset of (0.1, 0.2)
    // becomes a shift of (0.1, -0.2). The near clip is not read here, because the tag's value goes
    // first.
    lens.lensShift = Vector64(getParameterReal(*camera, CAMERAOBJECT_FILM_OFFSET_X, 0.0), -getParameterReal(*camera, CAMERAOBJECT_FILM_OFFSET_Y, 0.0), 0.0);
    return lens;
}

// The view from the camera's matrix; a focus object (read only with a tag) sets the focal depth.
CameraView cameraView(BaseObject* camera, BaseTag* tag, Float focusDistance)
{
    CameraView view;
    // The normalized matrix keeps a scaled camera from stretching the target distance along its z
    // axis.
    const Matrix64 m = camera->GetMgn();
    view.pos = m.off;
    // A distance of 0.0001 or less is replaced by 1, since a target on top of the position would
    // leave no viewing direction.
    view.target = view.pos + m.v3 * (focusDistance > 0.0001 ? focusDistance : 1.0);
    calculateCameraUp(m, 0.0, 0.0, false, view.pos, view.target, view.up);
    // Runs after the target is set, so a focus object moves only the focal depth and not the point
    // looked at. It must also run before the scaling below, as the object matrices are in unscaled
    // scene units.
    if (tag != nullptr)
        if (auto* focus = static_cast<BaseObject*>(getParameterLink(*camera, CAMERAOBJECT_FOCUS_OBJECT, Obase)))
            focusDistance = distanceAlongView(focus->GetMg().off - camera->GetMg().off, view.target - view.pos);
    view.pos *= sceneScale;
    view.target *= sceneScale;
    // Scaled once, here: a distance of 500 at a scene scale of 0.01 becomes 5.
    view.focalDepth = float(focusDistance * sceneScale);
    return view;
}

void writeThinLens(const PinWriter& writer, BaseTag* tag, const CameraLens& lens, float focalDepth)
{
    Zizuza::ApiNode* node = writer.node;
    writer.real(P_FOV, cameraFieldOfView(lens.filmWidth, lens.focalLength, lens.orthographic, lens.zoom));
    writer.fromTag(tag, thinLensPins);
    const Zizuza::Vec2<float> shift = Zizuza::Vec2<float>::make(float(lens.lensShift.x), float(lens.lensShift.y));
    // PinWriter has no two-component writer, so the compare-then-write rule is spelled out by
    // hand.
    const Zizuza::Vec2<float> sentShift = node->getPinFloat2(P_LENS_SHIFT);
    if (writer.force || sentShift.x != shift.x || sentShift.y != shift.y)
        node->setPinValue(P_LENS_SHIFT, shift, true);
    // Compared even when forced: a new node already holding the right value needs no write.
    if (node->getPinBool(P_ORTHOGRAPHIC) != lens.orthographic)
        node->setPinValue(P_ORTHOGRAPHIC, lens.orthographic, true);
    writer.real(P_NEAR_CLIP_DEPTH, lens.nearClip);
    writer.real(P_FOCAL_DEPTH, focalDepth);
}

} // namespace

void LiveCamera::calculateCamera(BaseObject* camera, Settings* settings, Int32 force)
{
    BaseDocument* doc = camera->GetDocument();
    CameraLens lens = hostLens(camera);
    // Both are reset before the tag is looked at, since the motion blur check in readCameraTag
    // runs for a tagged camera only.
    live.cameraMotionBlur = 0;
    live.objectMotionBlur = 0;
    const BaseTime now = doc != nullptr ? doc->GetTime() : BaseTime();
    BaseTag* tag = getTag(camera, ID_ZIZUZA_CAMERA_TAG);
    Zizuza::ApiNode* post = live.renderTarget->inputNode(P_POST_PROCESSING);
    // The order from here on matters: the tag pass may change lens and create post, and the near
    // clip, the post-processing switch and the view below all use the result.
    bool changed = tag != nullptr && readCameraTag(camera, tag, settings, lens, post);
    // The host's near clip counts only when the tag gave none, and only while it is enabled. A
    // host value of 10 at scale 0.01 gives 0.1.
    if (lens.nearClip == 0.0 && getParameterBool(*camera, CAMERAOBJECT_NEAR_CLIP_ENABLED, 1))
        lens.nearClip = getParameterReal(*camera, CAMERAOBJECT_NEAR_CLIP, 0.0) * sceneScale;
    // Called left of the ||, because the switch has to happen even when an imager pin has already
    // changed.
    changed = switchPostProcessing(settings, post) || changed;
    // Only imager changes and a post-processing switch ask for the flush. Lens and placement
    // writes do not count towards it.
    if (changed)
        SpecialEventAdd(MSG_ZIZUZA_ENGINE_FLUSH, 0, 0);

    const CameraView view = cameraView(camera, tag, lens.focusDistance);
    bool forced = force != 0;
    // May replace the node and then raises forced, so the writer has to be built after this call.
    Zizuza::ApiNode* node = cameraNodeOfKind(tag, forced);
    if (node == nullptr)
        return;
    const PinWriter writer {node, forced};
    // A node of another type gets no lens pins, only the placement below.
    if (node->type() == NT_CAM_THINLENS)
        writeThinLens(writer, tag, lens, view.focalDepth);
    else if (node->type() == NT_CAM_PANORAMIC)
        writer.fromTag(tag, panoramicPins);
    writeCameraPlacement(camera, tag, node, forced, view, now);
    cameraPos = view.pos;
    cameraTarget = view.target;
    cameraUp = view.up;
    cameraTime = now;
    // Set last, as cameraNodeOfKind reads the earlier value. isCameraChanged compares against it
    // to notice a switch to another camera.
    lastCamera = camera;
}

// What the camera tag adds to the lens, and its imager and post-processing; true when an
// imager pin changed.
bool LiveCamera::readCameraTag(BaseObject* camera, BaseTag* tag, Settings* settings, CameraLens& lens, Zizuza::ApiNode*& post)
{
    // The host's film offset wins as a whole: one non-zero axis is enough to ignore the tag's
    // shift on both. The tag's y is taken without a change of sign.
    if (lens.lensShift.x == 0.0 && lens.lensShift.y == 0.0)
    {
        const Vector64 tagShift = getParameterVector(*tag, CAMTAG_LENS_SHIFT, Vector64());
        lens.lensShift = Vector64(tagShift.x, tagShift.y, 0.0);
    }
    lens.orthographic = lens.orthographic || getParameterBool(*tag, CAMTAG_ORTHOGRAPHIC, 0);
    live.liveMotionBlur.checkMotionBlur(camera);
    // With a shutter time of 0 there is no interval to blur over, so the result of the check above
    // is dropped.
    if (live.shutterTime == 0.0)
        live.cameraMotionBlur = 0;
    const Float tagFocus = getParameterReal(*tag, CAMERATAG_FOCUS_DISTANCE, 0.0);
    // 0 means the tag sets no distance, and the host camera's target distance stays.
    if (tagFocus != 0.0)
        lens.focusDistance = tagFocus;
    lens.nearClip = getParameterReal(*tag, CAMTAG_NEAR_CLIP, 0.0) * sceneScale;
    useCameraImager.store(getParameterBool(*tag, CAMTAG_IMAGER_ON, 0) ? 1 : 0);
    Zizuza::ApiNode* imager = live.renderTarget->inputNode(P_IMAGER);
    // cameraPost repeats the flag for switchPostProcessing, which runs next and decides by it.
    cameraPost = getParameterBool(*tag, CAMTAG_POST_ON, 0) ? 1 : 0;
    useCameraPost.store(cameraPost);
    if (cameraPost)
    {
        Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
        // post is a reference to the caller's pointer, so a node created here also reaches
        // switchPostProcessing, which turns it on.
        if (post == nullptr && root != nullptr)
            post = Zizuza::ApiNode::create(NT_POSTPROCESSING, *root, true);
        if (post != nullptr && live.renderTarget->connectedNode(P_POST_PROCESSING) != post)
            live.renderTarget->connectTo(P_POST_PROCESSING, post, true, false);
        if (post != nullptr)
            PinWriter {post, false}.fromTag(tag, postPins);
    }
    // Leaves only now, because the post-processing above applies even when the tag's imager is
    // off.
    if (!useCameraImager.load() || imager == nullptr)
        return false;
    const PinWriter writer {imager, false};
    // Without settings there is no scene version to ask for, so the plug-in's own version stands
    // in for the exposure rule.
    const Int32 version = settings != nullptr ? settings->scenePluginVersion() : PLUGIN_VERSION;
    bool changed = writer.real(P_EXPOSURE, cameraExposure(getParameterReal(*tag, CAMTAG_EXPOSURE, 1.0), getParameterReal(*tag, CAMTAG_FSTOP, 2.8),
                                                          getParameterReal(*tag, CAMTAG_ISO, 100.0), version));
    changed = writer.fromTag(tag, imagerPins) || changed;
    changed = writer.integer(P_RESPONSE, getParameterLong(*tag, CAMTAG_RESPONSE, 99) - 5000) || changed;
    return changed;
}

// The tag's post-processing, else the render settings' own, else none; the settings' imager and
// post-processing where the tag gives none. True when the post-processing was switched.
bool LiveCamera::switchPostProcessing(Settings* settings, Zizuza::ApiNode* post)
{
    bool changed = false;
    // Relies on readCameraTag having run before, for a tagged camera: it sets cameraPost and may
    // have supplied post.
    if (cameraPost && post != nullptr)
    {
        // Written only when off, so that a steady camera does not report a switch, and with it a
        // flush, on every pass.
        if (!post->getPinBool(P_ON_OFF))
        {
            post->setPinValue(P_ON_OFF, true, true);
            changed = true;
        }
    }
    else if (settings != nullptr && settings->postProcEnabled())
        settings->applyPostProcParams();
    else if (post != nullptr && post->getPinBool(P_ON_OFF))
    {
        post->setPinValue(P_ON_OFF, false, true);
        changed = true;
    }
    if (settings != nullptr && !useCameraImager.load())
        settings->applyCameraImagerParams();
    if (settings != nullptr && !cameraPost)
        settings->applyPostProcParams();
    return changed;
}

// The camera kind: a missing or other node is replaced, and then every pin is written (forced).
Zizuza::ApiNode* LiveCamera::cameraNodeOfKind(BaseTag* tag, bool& forced)
{
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    Zizuza::ApiNode* node = live.renderTarget->inputNode(P_CAMERA);
    const Int32 kind = tag != nullptr ? getParameterLong(*tag, CAMTAG_KIND, 0) : 0;
    // Kinds other than 0 and 1 give type 0, which means that whatever node is connected stays.
    const Zizuza::NodeType wanted = kind == 0 ? NT_CAM_THINLENS : kind == 1 ? NT_CAM_PANORAMIC : Zizuza::NodeType(0);
    if (root != nullptr && wanted != Zizuza::NodeType(0) && (node == nullptr || node->type() != wanted))
    {
        Zizuza::ApiNode* replaced = node;
        // The new node is created and connected before the old one can be destroyed, so the render
        // target is not left pointing at a destroyed camera.
        node = Zizuza::ApiNode::create(wanted, *root, true);
        live.renderTarget->connectTo(P_CAMERA, node, true, false);
        if (replaced != nullptr && lastCamera != nullptr && wanted == NT_CAM_THINLENS)
            replaced->destroy();
        // A new node starts with its own pin values, so the caller must write the full set. The
        // flag goes back by reference.
        forced = true;
    }
    // Null when nothing was connected and no node could be chosen or created; calculateCamera then
    // stops without recording the camera.
    return node;
}

// The camera's position, target and up, with the engine's shutter while the camera blurs.
void LiveCamera::writeCameraPlacement(BaseObject* camera, BaseTag* tag, Zizuza::ApiNode* node, bool forced, const CameraView& view,
                                      const BaseTime& now)
{
    const PinWriter writer {node, forced};
    if (live.cameraMotionBlur)
    {
        // The blurred camera's own samples come with the shutter export; the engine's shutter
        // and time are set here.
        Zizuza::ApiRenderEngine::setShutterTime(float(live.shutterTime));
        Zizuza::ApiRenderEngine::setShutterTimeAlignment(Zizuza::ShutterIntervalAlignment(live.shutterAlignment));
        BaseDocument* doc = camera->GetDocument();
        // The shutter offset is divided by the frame rate, so it counts in frames: half a frame at
        // 25 fps adds 0.02 seconds. Without a document, 30 fps is assumed.
        const Float fps = doc != nullptr ? Float(doc->GetFps()) : 30.0;
        if (Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph())
            root->updateTime(float(now.Get() + live.shutterOffset / fps), false);
        cameraMotionBlurDone = live.cameraMotionBlur;
    }
    // The engine's z axis points the other way, so z is negated only at this last step. CameraView
    // and the remembered vectors keep the host's sign.
    writer.vector(P_POSITION, engineColour(Vector64(view.pos.x, view.pos.y, -view.pos.z)));
    writer.vector(P_TARGET, engineColour(Vector64(view.target.x, view.target.y, -view.target.z)));
    writer.vector(P_UP, engineColour(Vector64(view.up.x, view.up.y, -view.up.z)));
    if (live.cameraMotionBlur)
        live.liveMotionBlur.generateCameraMoBlur(camera, tag, node, view.focalDepth, Float32(live.shutterTime), live.shutterAlignment);
    // The engine's shutter is closed once, on the pass where blur goes from on to off. Later
    // passes find both values equal and leave the shutter alone, which is why the remembered state
    // is updated only after this test.
    if (!live.cameraMotionBlur && cameraMotionBlurDone != live.cameraMotionBlur && Zizuza::ApiRenderEngine::shutterTime() != 0.0f)
        Zizuza::ApiRenderEngine::setShutterTime(0.0f);
    cameraMotionBlurDone = live.cameraMotionBlur;
}

bool LiveCamera::isCameraChanged(Int32 update)
{
    BaseDocument* doc = live.getActDoc();
    BaseObject* camera = doc != nullptr ? activeCamera(doc) : nullptr;
    if (camera == nullptr)
        return false;
    // Another camera is a change by itself, whatever its dirty counts say. It is recorded even
    // when update is 0.
    if (camera != lastCamera)
    {
        lastCamera = camera;
        lastCameraMatrix = camera->GetMgn();
        return true;
    }
    if (BaseTag* tag = getTag(camera, ID_ZIZUZA_CAMERA_TAG))
    {
        live.objectMotionBlur = getParameterBool(*tag, 1448, 0) ? 1 : 0;
        // With object blur on, a new document time is a change even for a camera that stands
        // still. Each time is reported once, as lastBlurTime is stored at once.
        if (live.objectMotionBlur && doc->GetTime() != lastBlurTime)
        {
            lastBlurTime = doc->GetTime();
            return true;
        }
        cameraTagDirty = Int32(tag->GetDirty(DIRTYFLAGS_ALL) + tag->GetHDirty(HDIRTYFLAGS_ALL));
    }
    else
        cameraTagDirty = -1;
    // A camera without a tag has the value -1, so removing the tag also shows up as a difference
    // from the last acknowledged sum.
    if (cameraTagDirty != cameraTagDirtyDone)
    {
        // Without update the sum stays unacknowledged, and the next call reports the same change
        // again.
        if (update)
            cameraTagDirtyDone = cameraTagDirty;
        return true;
    }
    cameraDirty = Int32(camera->GetDirty(DIRTYFLAGS_ALL) + camera->GetHDirty(HDIRTYFLAGS_ALL));
    // The focus object's count goes into the camera's sum, because moving that object changes the
    // focal depth while the camera itself stays untouched.
    if (auto* focus = static_cast<BaseObject*>(getParameterLink(*camera, CAMERAOBJECT_FOCUS_OBJECT, Obase)))
        cameraDirty += Int32(focus->GetHDirty(HDIRTYFLAGS(4)));
    const Matrix64 matrix = camera->GetMgn();
    // The world matrix is compared as well as the sum, since it also depends on the camera's
    // parents.
    if (cameraDirty == cameraDirtyDone && matrix == lastCameraMatrix)
        return false;
    if (update)
    {
        cameraDirtyDone = cameraDirty;
        lastCameraMatrix = matrix;
    }
    return true;
}
