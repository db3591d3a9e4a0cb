/*
 * Declares the 2D texture-coordinate transform to the node registry: a pin table and a NodeInfo
 * that ties it to the class, which adds no behaviour of its own.
 */
#include "nodetypes/Transform2dNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/TransformPins.h"

namespace transform2dNodeDetail
{

const NodePinInfo pins[] = {
    NodePinInfo::makeFloatPin(P_ROTATION, "Rotation", "Rotation", NT_FLOAT,
                              FloatRangeInfo().setScalar(0, 0.0f, -360.0f, 360.0f, -360.0f, 360.0f, 0.001f)),
    NodePinInfo::makeFloatPin(P_SCALE, "Scale", "Scale", NT_FLOAT, scaleRange(2)),
    NodePinInfo::makeFloatPin(P_TRANSLATION, "Translation", "Translation", NT_FLOAT, translationRange(2)),
};

// Defined after the pin table because objects in one file are initialised in order.
const NodeInfo info(NT_TRANSFORM_2D, PT_TRANSFORM, "|Transforms|2D transformation", "2D transformation", 44,
                    NodeInfo::EVALUATES_PINS, createNodeOfClass<Transform2dNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace transform2dNodeDetail
