#pragma once
// The analytic sun and sky environment; the sun direction is a float vector, by default
// computed by a sun direction node.

#include <cstdint>

#include "nodes/Node.h"

// Items up to this version had a differently scaled sky: their power is rescaled on load.
constexpr int32_t daylightPowerRescaledUntil = 2159999;

// The power an older item's sky needs now, by its daylight model (0 the old one).
float upgradedDaylightPower(float power, int32_t model);

class DayLightEnvironmentNode : public Node
{
public:
    using Node::Node;

    // Replacing a texture environment takes over its settings, not its texture: a daylight sky
    // texture would hide the sky.
    void copyFrom(const NodeItem& other) override;
    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
