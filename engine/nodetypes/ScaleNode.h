#pragma once
// The 3D scale transform: one three-component float pin.

#include <cstdint>

#include "base/ApiRecords.h"
#include "nodes/Node.h"

// Items stored before this version held 0 for "same as x" in their scale.
constexpr uint32_t scaleZeroMeansUnsetBefore = 1210000;

// The scale of such an item: a zero x becomes 1, then zero y and z take x.
Zizuza::Vec3<float> upgradedScale(const Zizuza::Vec3<float>& stored);

// Items stored before the version above get their zero scale components replaced.
class ScaleNode : public Node
{
public:
    using Node::Node;

    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};

// The upgrade of scale pins shared with the 3D transform.
void upgradeScalePin(Node& node, int32_t oldVersion);
