#pragma once
// What the thin lens and panoramic cameras share: the saved camera (position, target, up) that
// two hidden attributes save and restore, and the stereo output choices.

#include "base/ApiRecords.h"
#include "nodes/AttributeIds.h"
#include "nodes/EnumPinInfo.h"
#include "nodes/NodeItemOwner.h"

#include "nodes/PinValueRange.h"

class Node;

struct SavedCamera
{
    Zizuza::Vec3<float> position;
    Zizuza::Vec3<float> target;
    Zizuza::Vec3<float> up;
};

SavedCamera readCameraPins(Node& camera);
void writeCameraPins(Node& camera, const SavedCamera& saved, EvaluationMode mode);

// Ranges of the position and target pins (anywhere, no slider) and of the up vector pin.
FloatRangeInfo cameraPointRange(const Zizuza::Vec3<float>& value);
FloatRangeInfo cameraUpRange();

// The save and load switches only drive the evaluation; editors do not show them.
bool isCameraStateAttribute(AttributeId id);

// When the bool attribute is set, clears it (a change of the node) and answers true.
bool takeCameraSwitch(Node& camera, AttributeId id);

constexpr uint32_t stereoOutputCount = 6;
extern const EnumEntry stereoOutputEntries[stereoOutputCount];
enum StereoOutput : int32_t
{
    STEREO_OUTPUT_DISABLED = 0,
    STEREO_OUTPUT_ANAGLYPHIC = 4,
};
