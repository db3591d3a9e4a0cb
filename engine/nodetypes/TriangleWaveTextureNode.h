#pragma once
// The triangle wave texture: bands with a triangle profile.

#include "nodes/Node.h"

// Items stored by older versions get their placement rewritten (upgradeWaveTexture).
class TriangleWaveTextureNode : public Node
{
public:
    using Node::Node;

    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
