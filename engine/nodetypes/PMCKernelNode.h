#pragma once
// The PMC kernel and its settings.

#include "nodes/Node.h"

class PMCKernelNode : public Node
{
public:
    using Node::Node;

    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
