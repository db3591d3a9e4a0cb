/*
 * Registers the panoramic camera and keeps its pins consistent when the node is evaluated. An
 * evaluation first adapts the vertical field of view to a newly chosen cylinder, then serves the
 * save and load switches, and finally levels the view if the camera is to stay upright. The saved
 * view and its upright setting live in members of the node, outside pins and attributes, so
 * copying a node has to carry them over separately.
 */
#include "nodetypes/PanoramicCameraNode.h"

#include <cfloat>

#include "nodes/AttributeContainer.h"
#include "nodes/FinitePinWrites.h"
#include "nodes/UndoManager.h"
#include "nodetypes/NodeTypeDeclaration.h"

// Looks from the origin along -z. Target and position share y = 0 and the up-vector is (0, 1, 0),
// so keepUpright finds nothing to write for it.
const SavedCamera defaultPanoramicCamera = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}};

namespace panoramicCameraNodeDetail
{

// The stereo pins have to pass this end of the version range explicitly to reach the group name
// that follows it in the argument list.
constexpr uint32_t all = NodePinInfo::allVersionsEnd;
constexpr uint32_t stereoSince = 2210002;
constexpr uint32_t uprightSince = 2220000;
constexpr uint32_t savedStateSince = 2170000;
// A full sphere is 180 degrees high; a cylinder shows only half of that.
constexpr float fullVerticalFov = 180.0f;
constexpr float cylindricalVerticalFov = 90.0f;

FloatRangeInfo scalar(uint32_t flags, float value, float minimum, float maximum, float sliderMinimum,
                      float sliderMaximum)
{
    return FloatRangeInfo().setScalar(flags, value, minimum, maximum, sliderMinimum, sliderMaximum, 0.001f);
}

const EnumEntry projections[] = {
    {PANORAMIC_SPHERICAL, "Spherical (equirectangular)"},
    {PANORAMIC_CYLINDRICAL, "Cylindrical"},
    {2, "Cube map (+X,-X,+Y,-Y,+Z,-Z)"},
    {3, "Cube map (+X)"},
    {4, "Cube map (-X)"},
    {5, "Cube map (+Y)"},
    {6, "Cube map (-Y)"},
    {7, "Cube map (+Z)"},
    {8, "Cube map (-Z)"},
};

const char* const falloffDescription =
    "Controls how quickly the eye distance gets reduced towards the poles. This is to reduce eye strain at the poles "
    "when the panorama is looked at in an HMD. A value of 1 will reduce the eye distance more or less continuously "
    "from equator to the poles, which will create a relaxed viewing experience, but this will also cause flat "
    "surfaces to appear curved. A value smaller than 1 keeps the eye distance more or less constant for a larger "
    "latitude range above and below the horizon, but will then rapidly reduce the eye distance near the poles. This "
    "will keep flat surface flat, but cause more eye strain near the poles (which can be reduced again by setting "
    "the pano cutoff latitude to something < 90 degrees.";

const char* const cutoffDescription =
    "The +/- latitude at which the panorama gets cut off, when stereo rendering is enabled. The area with higher "
    "latitudes will be blacked out. If set to 90, nothing will be blacked out. If set to 70, an angle of 2x20 "
    "degrees will be blacked out at both poles. If set to 0, everything will be blacked out.";

const NodePinInfo pins[] = {
    NodePinInfo::makeEnumPin(P_CAMERA_MODE, "Projection", "The panoramic projection that should be used.", NT_ENUM,
                             EnumPinInfo(projections, uint32_t(std::size(projections)), PANORAMIC_SPHERICAL)),
    NodePinInfo::makeFloatPin(P_FOVX, "Horizontal field of view",
                              "Horizontal field of view in degrees. Will be ignored if cube mapping is used.", NT_FLOAT,
                              scalar(1, 360.0f, 1.0f, 360.0f, 1.0f, 360.0f)),
    NodePinInfo::makeFloatPin(P_FOVY, "Vertical field of view",
                              "Vertical field of view in degrees. Will be ignored if cube mapping is used.", NT_FLOAT,
                              scalar(1, fullVerticalFov, 1.0f, 180.0f, 1.0f, 180.0f)),
    NodePinInfo::makeFloatPin(P_POSITION, "Position", "The position of the camera in world space.", NT_FLOAT,
                              cameraPointRange(defaultPanoramicCamera.position)),
    NodePinInfo::makeFloatPin(P_TARGET, "Target", "The target position, i.e. the point the camera looks at.",
                              NT_FLOAT, cameraPointRange(defaultPanoramicCamera.target)),
    NodePinInfo::makeFloatPin(P_UP, "Up-vector", "The up-vector, i.e. the vector that defines where is up.", NT_FLOAT,
                              cameraUpRange()),
    NodePinInfo::makeBoolPin(P_KEEP_UPRIGHT, "Keep upright",
                             "If enabled, the panoramic camera is always oriented towards the horizon and the "
                             "up-vector will stay (0, 1, 0), i.e. vertical.",
                             NT_BOOL, false, uprightSince),
    NodePinInfo::makeFloatPin(P_NEAR_CLIP_DEPTH, "Near clip depth",
                              "Distance from the camera to the near clipping plane [m].", NT_FLOAT,
                              scalar(3, 0.0f, 0.0f, FLT_MAX, 0.0f, 1000.0f)),
    NodePinInfo::makeEnumPin(P_STEREO_OUTPUT, "Stereo output", "The output rendered in stereo mode.", NT_ENUM,
                             EnumPinInfo(stereoOutputEntries, stereoOutputCount, STEREO_OUTPUT_DISABLED), stereoSince,
                             all, "Stereo"),
    NodePinInfo::makeFloatPin(P_STEREO_DIST, "Eye distance",
                              "Distance between the left and right eye in stereo mode [m].", NT_FLOAT,
                              scalar(3, 0.065f, 0.0f, FLT_MAX, 0.0f, 1.0f), stereoSince, all, "Stereo"),
    NodePinInfo::makeFloatPin(P_STEREO_DIST_FALLOFF, "Eye distance falloff", falloffDescription, NT_FLOAT,
                              scalar(3, 1.0f, 0.001f, 1.0f, 0.001f, 1.0f), stereoSince, all, "Stereo"),
    NodePinInfo::makeFloatPin(P_STEREO_CUTOFF_LATITUDE, "Pano blackout latitude", cutoffDescription, NT_FLOAT,
                              scalar(0, 90.0f, 1.0f, 90.0f, 1.0f, 90.0f), uprightSince, all, "Stereo"),
    NodePinInfo::makeTexturePin(P_LEFT_FILTER, "Left stereo filter",
                                "Left eye filter colour which is used if the stereo mode is anaglyphic stereo.", true,
                                TexturePinDefault(1.0f, 0.0f, 0.812f), stereoSince, all, "Stereo"),
    NodePinInfo::makeTexturePin(P_RIGHT_FILTER, "Right stereo filter",
                                "Right eye filter colour which is used if the stereo mode is anaglyphic stereo.", true,
                                TexturePinDefault(0.0f, 1.0f, 0.188f), stereoSince, all, "Stereo"),
};

// Save starts on and load starts off, so the first evaluation of a new node asks for the view to
// be recorded, not reset.
const AttributeInfo attributes[] = {
    AttributeInfo::makeBool(A_LOAD_INITIAL_STATE,
                            "If enabled and the node gets evaluated, the camera is reset to the previously saved "
                            "position and orientation.",
                            false, savedStateSince),
    AttributeInfo::makeBool(A_SAVE_INITIAL_STATE,
                            "If enabled and the node gets evaluated, the current camera position and orientation "
                            "will be saved.",
                            true, savedStateSince),
};

// onEvaluate reacts to pin values and pin changes, hence EVALUATES_PINS, which is the 8 in this
// type's index row.
const NodeInfo info(NT_CAM_PANORAMIC, PT_CAMERA, "|Cameras|Panoramic camera", "Panoramic camera", 38,
                    NodeInfo::EVALUATES_PINS, createNodeOfClass<PanoramicCameraNode>, pins, uint32_t(std::size(pins)),
                    attributes, uint32_t(std::size(attributes)));

bool isUndoIdle()
{
    return UndoManager::mode() == UNDO_IDLE;
}

} // namespace panoramicCameraNodeDetail

bool PanoramicCameraNode::isAttributeVisible(AttributeId id) const
{
    return !isCameraStateAttribute(id);
}

// Acts only on the switch to the cylinder. Changing the projection with the field of view at 180
// sets it to 90, while a value of 120 is kept. A later return to 180 also stays, because the
// projection is then unchanged; switching back to the sphere restores nothing.
bool PanoramicCameraNode::applyCylindricalFieldOfView()
{
    using namespace panoramicCameraNodeDetail;
    NodePin& projection = pin(P_CAMERA_MODE);
    if (!projection.isChanged() || projection.readInt() != PANORAMIC_CYLINDRICAL ||
        pin(P_FOVY).readFloat() != fullVerticalFov)
        return false;
    pin(P_FOVY).writeFloat(cylindricalVerticalFov, 3);
    return true;
}

// Levels the view by moving the target to the height of the position, which itself stays put:
// position (0, 2, 5) with target (0, 3, 0) gives target (0, 2, 0). Returns true only if the
// up-vector or the target had to be corrected.
bool PanoramicCameraNode::keepUpright()
{
    using panoramicCameraNodeDetail::isUndoIdle;
    NodePin& upright = pin(P_KEEP_UPRIGHT);
    if (!upright.readBool())
        return false;
    // Switched off while the levelling writes run, so that they do not level again; undo and
    // redo replay the switch themselves.
    const bool toggles = isUndoIdle();
    if (toggles)
        upright.writeBool(false, 0);
    const SavedCamera camera = readCameraPins(*this);
    bool wrote = false;
    // Exact comparison is enough, since the same constants are written below. Once the view is
    // level, the next evaluation writes nothing and reports no change from here.
    if (camera.up.x != 0.0f || camera.up.y != 1.0f || camera.up.z != 0.0f)
    {
        pin(P_UP).writeFloat3({0.0f, 1.0f, 0.0f}, 3);
        wrote = true;
    }
    if (camera.target.y != camera.position.y)
    {
        writeFloat3IfFinite(pin(P_TARGET), {camera.target.x, camera.position.y, camera.target.z}, 3);
        wrote = true;
    }
    // Relies on the same toggles value as the write above, so the switch is restored exactly when
    // it was turned off. A return added between the two would leave it off.
    if (toggles)
        upright.writeBool(true, 0);
    return wrote;
}

// Saving comes before loading, so if both are requested the current view is recorded first and
// then written back. Levelling comes last and thus also applies to a view that was just loaded.
bool PanoramicCameraNode::onEvaluate()
{
    bool wrote = applyCylindricalFieldOfView();
    if (takeCameraSwitch(*this, A_SAVE_INITIAL_STATE))
    {
        // Records the pins before this evaluation levels them. Saving changes no pin, so wrote
        // stays as it is.
        saved = readCameraPins(*this);
        savedUpright = pin(P_KEEP_UPRIGHT).readBool();
    }
    if (takeCameraSwitch(*this, A_LOAD_INITIAL_STATE))
    {
        writeCameraPins(*this, saved, 3);
        // Restored before keepUpright runs, which therefore follows the loaded setting and not the
        // one it replaced.
        pin(P_KEEP_UPRIGHT).writeBool(savedUpright, 3);
        wrote = true;
    }
    // keepUpright has to be the left operand: with wrote first, a true value would end the
    // expression early and skip the levelling.
    return keepUpright() || wrote;
}

void PanoramicCameraNode::copyInternalState(const NodeItem& source)
{
    // The cast gives null for a node of another class, and the saved view of this node then stays
    // unchanged.
    if (const auto* camera = dynamic_cast<const PanoramicCameraNode*>(&source))
    {
        saved = camera->saved;
        savedUpright = camera->savedUpright;
    }
}
