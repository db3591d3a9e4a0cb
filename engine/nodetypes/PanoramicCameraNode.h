#pragma once
// The camera that sees all around a point: spherical or cylindrical panoramas and cube maps,
// optionally as a stereo pair. A camera kept upright stays level: its up vector vertical and
// its target at the height of its position.

#include <cstdint>

#include "nodes/Node.h"
#include "nodetypes/CameraState.h"

extern const SavedCamera defaultPanoramicCamera;

enum PanoramicProjection : int32_t
{
    PANORAMIC_SPHERICAL = 0,
    PANORAMIC_CYLINDRICAL = 1,
};

class PanoramicCameraNode : public Node
{
public:
    using Node::Node;

    bool isAttributeVisible(AttributeId id) const override;
    // True when it wrote a camera pin: the cylindrical field of view, the restored camera or the
    // levelled camera.
    bool onEvaluate() override;
    void copyInternalState(const NodeItem& source) override;

    const SavedCamera& savedCamera() const { return saved; }
    bool savedKeepUpright() const { return savedUpright; }

private:
    SavedCamera saved = defaultPanoramicCamera;
    bool savedUpright = false;

    bool applyCylindricalFieldOfView();
    bool keepUpright();
};
