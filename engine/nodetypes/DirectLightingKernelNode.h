#pragma once
// The direct lighting kernel and its settings: the default kernel of a render target.

#include "nodes/Node.h"

class DirectLightingKernelNode : public Node
{
public:
    using Node::Node;

    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
