#pragma once
// The camera imager: exposure, gamma, response curve and the other settings that turn rendered
// radiance into a displayable image.

#include "nodes/Node.h"

class CameraImagerNode : public Node
{
public:
    using Node::Node;

    // Folds the exposure models of older versions (f-stop and ISO, the old gamma convention)
    // into the current exposure and gamma.
    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};

// The response value that switches the response curve off.
constexpr int32_t linearResponseId = 400;

// Exposure of an item before 2.05 under the gamma convention that followed. Here and below a
// result that is not finite leaves the exposure as it was.
float exposureForOldGamma(float exposure, float gamma);
// Exposure of an item before 2.15 with its f-stop and ISO folded in. An f-stop outside its
// declared range 1..64 is brought into it (NaN counts as the default 2.8) so that no stored
// value divides by zero.
float exposureWithFStopAndIso(float exposure, float fStop, float iso);
