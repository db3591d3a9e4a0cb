#pragma once
// The environment that maps a texture (an image, or any texture) onto the sky sphere.

#include <cstdint>

#include "base/ApiRecords.h"
#include "nodes/Node.h"

// Items before this version rotated the sky with a pin of their own instead of a projection.
constexpr int32_t textureEnvironmentRotationPinUntil = 1209999;

// The sky rotation of such an item as a spherical projection's transform: a quarter turn plus rx
// full turns about the vertical axis.
Zizuza::Matrix<float> upgradedEnvironmentRotation(float rx);

class TextureEnvironmentNode : public Node
{
public:
    using Node::Node;

    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
