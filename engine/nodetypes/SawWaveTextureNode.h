#pragma once
// The saw wave texture: bands with a saw-tooth profile.

#include "nodes/Node.h"

// Items stored by older versions get their placement rewritten (upgradeWaveTexture).
class SawWaveTextureNode : public Node
{
public:
    using Node::Node;

    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
