#pragma once
// The ridged fractal texture: fractal noise folded into ridges.

#include "nodes/Node.h"

// Items stored by older versions get their placement rewritten (upgradeTextureTransform).
class RidgedFractalTextureNode : public Node
{
public:
    using Node::Node;

    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
