#pragma once
// The marble texture: veins of fractal noise.

#include "nodes/Node.h"

// Items stored by older versions get their placement rewritten (upgradeTextureTransform).
class MarbleTextureNode : public Node
{
public:
    using Node::Node;

    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
