#pragma once
// The sine wave texture: bands with a sine profile.

#include "nodes/Node.h"

// Items stored by older versions get their placement rewritten (upgradeWaveTexture).
class SineWaveTextureNode : public Node
{
public:
    using Node::Node;

    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
