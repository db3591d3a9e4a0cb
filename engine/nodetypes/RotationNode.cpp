/*
 * Declares the 3D rotation transform with its order and angles pins; the class adds no behaviour,
 * and the info sets EVALUATES_PINS.
 */
#include "nodetypes/RotationNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/TransformPins.h"

namespace rotationNodeDetail
{

const NodePinInfo pins[] = {
    makeRotationOrderPin("Order"),
    makeAnglesPin("Angles"),
};

const NodeInfo info(NT_TRANSFORM_ROTATION, PT_TRANSFORM, "|Transforms|3D rotation", "Rotation", 44,
                    NodeInfo::EVALUATES_PINS, createNodeOfClass<RotationNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace rotationNodeDetail
