#pragma once
// The noise texture: fractal noise of a chosen kind, with output gamma and contrast.

#include "nodes/Node.h"

// Items stored by older versions get their placement rewritten (upgradeTextureTransform).
class NoiseTextureNode : public Node
{
public:
    using Node::Node;

    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
