#pragma once
// The checks texture: a three-dimensional checkerboard.

#include "nodes/Node.h"

// Items stored by older versions get their placement rewritten (upgradeTextureTransform).
class ChecksTextureNode : public Node
{
public:
    using Node::Node;

    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
