/*
 * Holds the camera code that does not depend on the kind of camera: it copies position, target and
 * up between a node's pins and a SavedCamera, and handles the two attributes that trigger saving
 * and loading.
 */
#include "nodetypes/CameraState.h"

#include <cfloat>

#include "nodes/AttributeContainer.h"
#include "nodes/FinitePinWrites.h"
#include "nodes/Node.h"

const EnumEntry stereoOutputEntries[stereoOutputCount] = {
    {0, "Disabled"}, {1, "Left"}, {2, "Right"}, {3, "Side-by-side"}, {4, "Anaglyphic"}, {5, "Over-under"},
};

FloatRangeInfo cameraPointRange(const Zizuza::Vec3<float>& value)
{
    return FloatRangeInfo().setVec3(0, value.x, value.y, value.z, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX);
}

FloatRangeInfo cameraUpRange()
{
    return FloatRangeInfo().setVec3(0, 0.0f, 1.0f, 0.0f, -1.0f, 1.0f, -1.0f, 1.0f);
}

SavedCamera readCameraPins(Node& camera)
{
    return {camera.pin(P_POSITION).readFloat3(), camera.pin(P_TARGET).readFloat3(), camera.pin(P_UP).readFloat3()};
}

void writeCameraPins(Node& camera, const SavedCamera& saved, EvaluationMode mode)
{
    // The three vectors are written one by one, so a vector that is not finite does not hold back
    // the other two.
    writeFloat3IfFinite(camera.pin(P_POSITION), saved.position, mode);
    writeFloat3IfFinite(camera.pin(P_TARGET), saved.target, mode);
    writeFloat3IfFinite(camera.pin(P_UP), saved.up, mode);
}

bool isCameraStateAttribute(AttributeId id)
{
    return id == A_LOAD_INITIAL_STATE || id == A_SAVE_INITIAL_STATE;
}

bool takeCameraSwitch(Node& camera, AttributeId id)
{
    AttributeValue* value = camera.attributes().find(id);
    if (value == nullptr || !value->getBool())
        return false;
    // Clearing the switch makes it act once per setting; the next call finds it false and reports
    // nothing to do.
    value->setBool(false);
    camera.attributes().noteWrite(*value);
    return true;
}
