#pragma once
// The turbulence texture: fractal turbulence, or plain noise when switched off.

#include "nodes/Node.h"

// Items stored by older versions get their placement rewritten (upgradeTextureTransform).
class TurbulenceTextureNode : public Node
{
public:
    using Node::Node;

    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
