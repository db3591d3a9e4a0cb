#pragma once
// The gradient texture: maps an input texture onto a ramp from a start value to an end value
// through control points, each a pair of dynamic pins (offset, value) that the node keeps in
// step with its control-point count.

#include <cstdint>
#include <string>

#include "nodes/Node.h"

// Counts outside this range are brought into it, and the clamped count is written back, so a
// count from a file or a client can never ask for millions of pins.
constexpr int32_t maxGradientControlPoints = 256;

// Items stored before this version counted the start and end values among their control points.
constexpr uint32_t gradientEndsSeparateSince = 1210000;

class GradientTextureNode : public Node
{
public:
    using Node::Node;

    bool onEvaluate() override;
    // Offset pins at even positions, value pins at odd ones: a pin type that does not fit the
    // position gives no pin.
    NodePin* createDynamicPin(NodePinType type, const std::string& name) override;
    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;

    // Appends a control point between the last one and the end value, with default values.
    void addControlPoint(bool flush);
    // Removes the control point whose offset pin has the dynamic pin index (even, and a point
    // that exists); any other index is reported and changes nothing.
    void removeControlPoint(uint32_t offsetPinIndex, bool flush);

    int32_t controlPointCount() const;

private:
    void setControlPointCount(int32_t count);
    void matchDynamicPins();
};
