#pragma once
// The perspective (and orthographic) camera. Its lens pins are redundant (field of view, scale
// of view, sensor width, focal length, f-stop, aperture): editing any one of them brings the
// others in line, so users may edit whichever is convenient.

#include <cstdint>

#include "nodes/Node.h"
#include "nodetypes/CameraState.h"

// The camera of a new node: a 50 mm lens on a 36 mm sensor, one unit and a bit from the origin.
extern const SavedCamera defaultThinLensCamera;
constexpr float defaultThinLensFovDegrees = 39.597752f;

// Items up to this version could store a stereo mode of 0, which no longer exists.
constexpr int32_t thinLensStereoModeZeroUntil = 2220000;
constexpr uint32_t thinLensStereoEnumsSince = 2000005;
constexpr uint32_t thinLensAnaglyphFlagUntil = 2000004;

enum StereoMode : int32_t
{
    STEREO_MODE_OFF_AXIS = 1,
    STEREO_MODE_PARALLEL = 2,
};

class ThinLensCameraNode : public Node
{
public:
    using Node::Node;

    bool isAttributeVisible(AttributeId id) const override;
    // Keeps the lens pins consistent with the one that changed and saves or restores the camera;
    // reports a change only when it restored the saved camera.
    bool onEvaluate() override;
    void copyInternalState(const NodeItem& source) override;
    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;

    const SavedCamera& savedCamera() const { return saved; }

private:
    SavedCamera saved = defaultThinLensCamera;

    // Distance from position to target, 1 where they meet.
    float viewDistance();
    void matchFieldAndScaleOfView();
    void matchLens();
};
