/*
 * Declares the 3D transform's pins and registry entry and upgrades stored items. Pins and scale
 * upgrade come from helpers shared with other transform nodes, so a change there reaches those
 * too.
 */
#include "nodetypes/Transform3dNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/ScaleNode.h"
#include "nodetypes/TransformPins.h"

namespace transform3dNodeDetail
{

// The rotation order pin exists only from version 1210000 on; older items have the other three.
const NodePinInfo pins[] = {
    makeRotationOrderPin("Rotation order"),
    makeAnglesPin("Rotation"),
    NodePinInfo::makeFloatPin(P_SCALE, "Scale", "Provides the X/Y/Z axis scale.", NT_FLOAT, scaleRange(3)),
    NodePinInfo::makeFloatPin(P_TRANSLATION, "Translation", "Provides the position of the transformed object.",
                              NT_FLOAT, translationRange(3)),
};

const NodeInfo info(NT_TRANSFORM_3D, PT_TRANSFORM, "|Transforms|3D transformation", "3D transformation", 44,
                    NodeInfo::EVALUATES_PINS, createNodeOfClass<Transform3dNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace transform3dNodeDetail

void Transform3dNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*, const NodePinArray*,
                                         ConversionContext&)
{
    upgradeScalePin(*this, oldVersion);
}
