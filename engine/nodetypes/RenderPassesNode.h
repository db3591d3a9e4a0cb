#pragma once
// Switches each render pass of the catalogue on or off and holds the settings of the info
// passes. Its pass pins take id, label, description and group from the render pass catalogue.

#include "nodes/Node.h"

class RenderPassesNode : public Node
{
public:
    using Node::Node;

    // Items older than 2.2 had "Start samples"; 0 meant waiting for the beauty passes, which
    // is now "Info after beauty".
    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
