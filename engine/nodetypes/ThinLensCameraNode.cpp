/*
 * Declares the pins, attributes and type record of the thin lens camera and keeps its dependent
 * pins in agreement. Field of view, scale of view, sensor width, focal length, f-stop and aperture
 * describe the same lens in several ways, so an evaluation looks at which of them changed and
 * derives the others. The view is matched before the lens, because the lens step reads the field
 * of view that the first step may have written. After that the evaluation handles the requests to
 * save or load the camera's placement, kept in a member beside the pins. The upgrade maps older
 * stereo settings to the current enum pins.
 */
#include "nodetypes/ThinLensCameraNode.h"

#include <cfloat>
#include <cmath>

#include "nodes/AttributeContainer.h"
#include "nodes/RotationOrder.h"
#include "nodes/FinitePinWrites.h"
#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/StoredPins.h"

// The default distance, focal depth and scale of view are computed from this position and target,
// so changing either one moves those defaults too. It is defined ahead of the pin table because
// the table's initialisers read it.
const SavedCamera defaultThinLensCamera = {{0.0f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};

namespace thinLensCameraNodeDetail
{

// Used where the field of view is computed in double, so that rounding to float happens once, at
// the end.
constexpr double radiansToDegreesExact = 57.29577951308232;
// The first versions that have the pins in question, handed to the pin table as minimum versions:
// sensor width, focal length and f-stop share the first, the two aspect ratios the second.
constexpr uint32_t lensPinsSince = 2210002;
constexpr uint32_t aspectRatiosSince = 2220000;
constexpr uint32_t perspectiveCorrectionSince = 1520000;
// An aperture radius in cm over a focal length in mm.
constexpr float apertureToFocal = 0.05f;

// From (0, 0.5, 1) to the origin this is sqrt(0.25 + 1), about 1.118 m.
float defaultDistance()
{
    const Zizuza::Vec3<float>& p = defaultThinLensCamera.position;
    const Zizuza::Vec3<float>& t = defaultThinLensCamera.target;
    return std::sqrt((p.x - t.x) * (p.x - t.x) + (p.y - t.y) * (p.y - t.y) + (p.z - t.z) * (p.z - t.z));
}

// The width that the default field of view covers at the target. It is the formula of
// matchFieldAndScaleOfView, so the two pins of a new camera agree before anything is evaluated.
float defaultScaleOfView()
{
    return 2.0f * std::tan(defaultThinLensFovDegrees * degreesToRadians / 2.0f) * defaultDistance();
}

// The range of permitted values comes before the range of the slider, and the two may differ: the
// f-stop goes up to 1000 while its slider ends at 64.
FloatRangeInfo scalar(uint32_t flags, float value, float minimum, float maximum, float sliderMinimum,
                      float sliderMaximum, float step = 0.001f)
{
    return FloatRangeInfo().setScalar(flags, value, minimum, maximum, sliderMinimum, sliderMaximum, step);
}

const EnumEntry stereoModes[] = {{STEREO_MODE_OFF_AXIS, "Off-axis"}, {STEREO_MODE_PARALLEL, "Parallel"}};

// Spelled out for the stereo pins because the group name comes after the end version in the
// argument list.
constexpr uint32_t all = NodePinInfo::allVersionsEnd;

// The lens defaults have to fit each other: 50 mm at f/2.8 gives an aperture radius of 50 * 0.05 /
// 2.8 = 0.8928572 cm, the default further down. Change one and the others must follow, or the
// first edit makes unrelated pins jump. The last entry ends at an older version and is there for
// upgradeFromVersion to read.
const NodePinInfo pins[] = {
    NodePinInfo::makeBoolPin(P_ORTHOGRAPHIC, "Orthographic",
                             "If enabled, the camera will show an orthographic view. If disabled it will show a "
                             "perspective view.",
                             NT_BOOL, false),
    NodePinInfo::makeFloatPin(P_SENSOR_WIDTH, "Sensor width", "The width of the sensor or film [mm].", NT_FLOAT,
                              scalar(1, 36.0f, 1.0f, 100.0f, 1.0f, 100.0f), lensPinsSince),
    NodePinInfo::makeFloatPin(P_FOCAL_LENGTH, "Focal length", "The focal length of the lens [mm].", NT_FLOAT,
                              scalar(3, 50.0f, 10.0f, 1200.0f, 10.0f, 1200.0f), lensPinsSince),
    NodePinInfo::makeFloatPin(P_FSTOP, "F-stop", "Aperture to focal length ratio", NT_FLOAT,
                              scalar(3, 2.8f, 0.5f, 1000.0f, 0.5f, 64.0f, 0.1f), lensPinsSince),
    NodePinInfo::makeFloatPin(P_FOV, "Field of view", "The horizontal field of view [deg].", NT_FLOAT,
                              scalar(1, defaultThinLensFovDegrees, 1.0f, 179.0f, 1.0f, 179.0f)),
    NodePinInfo::makeFloatPin(P_SCALE, "Scale of view", "The width of the orthographic view [m]", NT_FLOAT,
                              scalar(3, defaultScaleOfView(), 0.0f, FLT_MAX, 0.01f, 10000.0f)),
    NodePinInfo::makeFloatPin(P_PIXEL_ASPECT_RATIO, "Pixel aspect ratio", "The X:Y aspect ration of pixels",
                              NT_FLOAT, scalar(3, 1.0f, 0.1f, 10.0f, 0.1f, 10.0f), aspectRatiosSince),
    NodePinInfo::makeFloatPin(P_APERTURE, "Aperture", "The radius of the lens opening [cm].", NT_FLOAT,
                              scalar(3, 0.8928572f, 0.0f, 100.0f, 0.0f, 100.0f)),
    NodePinInfo::makeFloatPin(P_APERTURE_ASPECT_RATIO, "Aperture aspect ratio",
                              "The X:Y aspect ration of the aperture", NT_FLOAT,
                              scalar(3, 1.0f, 0.1f, 10.0f, 0.1f, 10.0f), aspectRatiosSince),
    NodePinInfo::makeFloatPin(P_APERTURE_EDGE, "Aperture edge",
                              "Modifies the bokeh of the DOF. A high value increases the contrast towards the edge.",
                              NT_FLOAT, scalar(0, 1.0f, 0.0f, 3.0f, 0.0f, 3.0f)),
    NodePinInfo::makeBoolPin(P_AUTOFOCUS, "Auto-focus",
                             "If enabled, the focus will be kept on the closest visible surface at the center of "
                             "the image.",
                             NT_BOOL, true),
    NodePinInfo::makeFloatPin(P_FOCAL_DEPTH, "Focal depth", "The depth of the plane in focus [m].", NT_FLOAT,
                              scalar(3, defaultDistance(), 0.0f, FLT_MAX, 0.0f, 1000.0f)),
    NodePinInfo::makeFloatPin(P_NEAR_CLIP_DEPTH, "Near clip depth",
                              "Distance from the camera to the near clipping plane [m].", NT_FLOAT,
                              scalar(3, 0.0f, -FLT_MAX, FLT_MAX, 0.0f, 1000.0f)),
    NodePinInfo::makeFloatPin(P_LENS_SHIFT, "Lens shift",
                              "Lens shift to the right/top as a factor of the image width/height.", NT_FLOAT,
                              FloatRangeInfo().setVec2(0, 0.0f, 0.0f, -100.0f, 100.0f, -4.0f, 4.0f)),
    NodePinInfo::makeFloatPin(P_DISTORTION, "Distortion", "The amount of spherical distortion.", NT_FLOAT,
                              scalar(0, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f)),
    NodePinInfo::makeFloatPin(P_POSITION, "Position", "The position of the camera.", NT_FLOAT,
                              cameraPointRange(defaultThinLensCamera.position)),
    NodePinInfo::makeFloatPin(P_TARGET, "Target", "The target position,i.e. the point the camera looks at.", NT_FLOAT,
                              cameraPointRange(defaultThinLensCamera.target)),
    NodePinInfo::makeFloatPin(P_UP, "Up-vector", "The up-vector, i.e. the vector that defines where is up.", NT_FLOAT,
                              cameraUpRange()),
    NodePinInfo::makeBoolPin(P_PERSPECTIVE_CORRECTION, "Perspective correction",
                             "Perspective correction keeps vertical lines parallel if up-vector is vertical.", NT_BOOL,
                             false, perspectiveCorrectionSince),
    NodePinInfo::makeEnumPin(P_STEREO_OUTPUT, "Stereo output", "The output rendered in stereo mode.", NT_ENUM,
                             EnumPinInfo(stereoOutputEntries, stereoOutputCount, STEREO_OUTPUT_DISABLED),
                             thinLensStereoEnumsSince, all, "Stereo"),
    NodePinInfo::makeEnumPin(P_STEREO_MODE, "Stereo mode", "The modus operandi for stereo rendering.", NT_ENUM,
                             EnumPinInfo(stereoModes, uint32_t(std::size(stereoModes)), STEREO_MODE_OFF_AXIS),
                             thinLensStereoEnumsSince, all, "Stereo"),
    NodePinInfo::makeFloatPin(P_STEREO_DIST, "Eye distance",
                              "Distance between the left and right eye in stereo mode [m].", NT_FLOAT,
                              scalar(3, 0.065f, 0.0f, FLT_MAX, 0.0f, 1.0f), 0, all, "Stereo"),
    NodePinInfo::makeTexturePin(P_LEFT_FILTER, "Left stereo filter", "Left eye filter colour", true,
                                TexturePinDefault(1.0f, 0.0f, 0.812f), 0, all, "Stereo"),
    NodePinInfo::makeTexturePin(P_RIGHT_FILTER, "Right stereo filter", "Right eye filter colour", true,
                                TexturePinDefault(0.0f, 1.0f, 0.188f), 0, all, "Stereo"),
    NodePinInfo::makeBoolPin(P_STEREO, "Anaglyphic stereo",
                             "(deprecated) If enabled, an anaglyphic stereo view will be rendered.", NT_BOOL, false, 0,
                             thinLensAnaglyphFlagUntil),
};

// Requests that onEvaluate picks up. By default a camera asks for its current placement to be
// saved and not for a saved one to be loaded.
const AttributeInfo attributes[] = {
    AttributeInfo::makeBool(A_LOAD_INITIAL_STATE,
                            "If enabled and the node gets evaluated, the camera is reset to the previously saved "
                            "position and orientation.",
                            false),
    AttributeInfo::makeBool(A_SAVE_INITIAL_STATE,
                            "If enabled and the node gets evaluated, the current camera position and orientation "
                            "will be saved.",
                            true),
};

// Ties the node type to its class, pins and attributes. The counts come from the arrays, so a new
// entry needs no change here.
const NodeInfo info(NT_CAM_THINLENS, PT_CAMERA, "|Cameras|Thin lens camera", "Thin lens camera", 38,
                    NodeInfo::EVALUATES_PINS, createNodeOfClass<ThinLensCameraNode>, pins, uint32_t(std::size(pins)),
                    attributes, uint32_t(std::size(attributes)));

float length(const Zizuza::Vec3<float>& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace thinLensCameraNodeDetail

// Hides the attributes that carry the save and load requests; all others are visible.
bool ThinLensCameraNode::isAttributeVisible(AttributeId id) const
{
    return !isCameraStateAttribute(id);
}

// Coincident position and target count as 1 m apart. A distance of 0 would make the scale of view
// 0 for every field of view, and in the other direction turn any positive scale into 180 degrees.
float ThinLensCameraNode::viewDistance()
{
    const Zizuza::Vec3<float> p = pin(P_POSITION).readFloat3();
    const Zizuza::Vec3<float> t = pin(P_TARGET).readFloat3();
    const float d = thinLensCameraNodeDetail::length({t.x - p.x, t.y - p.y, t.z - p.z});
    return d == 0.0f ? 1.0f : d;
}

// Converts between the angle of the perspective view and the width of the orthographic one,
// measured at the target. At a distance of 2 m, 90 degrees correspond to 2 * tan(45) * 2 = 4 m.
void ThinLensCameraNode::matchFieldAndScaleOfView()
{
    using namespace thinLensCameraNodeDetail;
    const float d = viewDistance();
    // The field of view wins when both pins changed. Moving the camera or its target also lands
    // here, so the angle is kept and the width follows the new distance.
    if (pin(P_FOV).isChanged() || pin(P_POSITION).isChanged() || pin(P_TARGET).isChanged())
    {
        const float fov = pin(P_FOV).readFloat() * degreesToRadians;
        writeFloatIfFinite(pin(P_SCALE), 2.0f * std::tan(fov / 2.0f) * d, 3);
    }
    else if (pin(P_SCALE).isChanged())
    {
        // The inverse of the branch above: a width of 4 m at 2 m gives 2 * atan2(2, 2), or 90
        // degrees.
        const float scale = pin(P_SCALE).readFloat();
        writeFloatIfFinite(pin(P_FOV), 2.0f * std::atan2(scale / 2.0f, d) * radiansToDegrees, 3);
    }
}

// Works in one of two directions: a changed view or aperture determines focal length and f-stop;
// otherwise changed lens pins determine aperture and view. It relies on matchFieldAndScaleOfView
// having run, since it reads the field of view even when the scale was the pin that changed.
void ThinLensCameraNode::matchLens()
{
    using namespace thinLensCameraNodeDetail;
    NodePin& fstop = pin(P_FSTOP);
    NodePin& focalLength = pin(P_FOCAL_LENGTH);
    NodePin& aperturePin = pin(P_APERTURE);
    const float aperture = aperturePin.readFloat();
    if (pin(P_FOV).isChanged() || pin(P_SCALE).isChanged() || aperturePin.isChanged())
    {
        // Half the sensor over the tangent of half the angle: 36 mm at 90 degrees gives a focal
        // length of 18 mm.
        const float halfFov = pin(P_FOV).readFloat() * degreesToRadians / 2.0f;
        writeFloatIfFinite(focalLength, pin(P_SENSOR_WIDTH).readFloat() / (2.0f * std::tan(halfFov)), 3);
        // The f-stop follows the focal length as the pin holds it, inside its range.
        const float focal = focalLength.readFloat();
        // The largest f-stop the pin allows, 1000 in the table. It stands for a closed aperture,
        // where the division would have no finite result.
        const float widest = fstop.info().floatRange.components[0].maximum;
        // The f-stop is the focal length over the diameter of the opening. The factor 0.05 turns a
        // radius in cm into a diameter in mm: 50 / 0.8928572 * 0.05 = 2.8.
        writeFloatIfFinite(fstop, aperture != 0.0f ? focal / aperture * apertureToFocal : widest, 3);
        // Leaving here keeps the values just derived from being taken as edits and converted back
        // below.
        return;
    }
    // An aperture of 0 stays closed when the focal length alone changes, but a new f-stop opens
    // it. Otherwise the f-stop is held: going from 50 to 100 mm at f/2.8 doubles the radius to
    // about 1.786 cm.
    if (fstop.isChanged() || (focalLength.isChanged() && aperture != 0.0f))
        writeFloatIfFinite(aperturePin, focalLength.readFloat() * apertureToFocal / fstop.readFloat(), 3);
    if (pin(P_SENSOR_WIDTH).isChanged() || focalLength.isChanged())
    {
        // A 36 mm sensor behind a 50 mm lens sees 2 * atan(18 / 50), about 39.6 degrees.
        const double halfSensor = pin(P_SENSOR_WIDTH).readFloat() / 2.0;
        const double fov = 2.0 * std::atan2(halfSensor, double(focalLength.readFloat())) * radiansToDegreesExact;
        writeFloatIfFinite(pin(P_FOV), float(fov), 3);
        // Read back because the pin may hold less than was computed for it or more: 1 mm behind
        // 1200 mm gives about 0.05 degrees, below the pin's minimum of 1. The scale has to match
        // the angle that the pin really holds.
        const float clampedFov = pin(P_FOV).readFloat() * degreesToRadians;
        writeFloatIfFinite(pin(P_SCALE), 2.0f * std::tan(clampedFov / 2.0f) * viewDistance(), 3);
    }
}

// Saving comes before loading, so if both requests are set, the current placement is saved and
// then written back, and an older saved one is lost. The result is true only when a saved
// placement was loaded; pins rewritten by the two matching steps do not count.
bool ThinLensCameraNode::onEvaluate()
{
    matchFieldAndScaleOfView();
    matchLens();
    if (takeCameraSwitch(*this, A_SAVE_INITIAL_STATE))
        saved = readCameraPins(*this);
    if (!takeCameraSwitch(*this, A_LOAD_INITIAL_STATE))
        return false;
    writeCameraPins(*this, saved, 3);
    return true;
}

// The saved placement is a member and not a pin, so it has to be copied separately. A source of
// another node type leaves it as it was.
void ThinLensCameraNode::copyInternalState(const NodeItem& source)
{
    if (const auto* camera = dynamic_cast<const ThinLensCameraNode*>(&source))
        saved = camera->saved;
}

// Runs two steps whose order matters: the old anaglyph switch is turned into the enum pins first,
// and the second step then judges the stereo mode as the first one left it.
void ThinLensCameraNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*,
                                            const NodePinArray* oldPins, ConversionContext&)
{
    // The switch is no longer among the current pins, so it is looked up in the stored ones. Null
    // means that the item had none, which counts as switched off.
    NodePin* anaglyph = findStoredPin(*this, oldPins, P_STEREO);
    if (anaglyph != nullptr && anaglyph->readBool())
    {
        pin(P_STEREO_MODE).writeInt(STEREO_MODE_OFF_AXIS, 0);
        pin(P_STEREO_OUTPUT).writeInt(STEREO_OUTPUT_ANAGLYPHIC, 0);
    }
    // The limit itself still belongs to the old versions and goes on to the check below.
    if (oldVersion > thinLensStereoModeZeroUntil)
        return;
    const Node* mode = pin(P_STEREO_MODE).inputNode();
    const AttributeValue* modeValue = mode ? mode->attributes().find(A_VALUE) : nullptr;
    // A mode other than 0 is a real choice and is kept. A mode of 0, a pin without a node or a
    // node without a value attribute falls through to the reset.
    if (modeValue != nullptr && modeValue->getInt() != 0)
        return;
    // Mode 0 meant no stereo at all, which is now said by the output pin; the mode pin gets its
    // default in place of the 0.
    pin(P_STEREO_OUTPUT).writeInt(STEREO_OUTPUT_DISABLED, 0);
    pin(P_STEREO_MODE).writeInt(STEREO_MODE_OFF_AXIS, 0);
}
