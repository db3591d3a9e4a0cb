#pragma once
// Texture emission: light of a texture's colour, spread by a distribution texture.

#include "nodes/Node.h"

// Items stored by older versions get their placement rewritten (upgradeEmissionDistribution).
class TextureEmissionNode : public Node
{
public:
    using Node::Node;

    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
