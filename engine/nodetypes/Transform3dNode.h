#pragma once
// The 3D transform: rotation order, rotation in degrees, scale and translation, composed as
// translation * rotation * scale.

#include "nodes/Node.h"

// Items stored before scales knew zero components get them replaced, as scale nodes do.
class Transform3dNode : public Node
{
public:
    using Node::Node;

    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
