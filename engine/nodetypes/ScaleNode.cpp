/*
 * Declares the 3D scale transform and mends scales stored when 0 still meant "unset". The rule
 * itself is a plain function on vectors, and upgradeScalePin applies it to the pin of a given
 * node, depending on the stored version.
 */
#include "nodetypes/ScaleNode.h"

#include "nodetypes/NodeTypeDeclaration.h"
#include "nodetypes/TransformPins.h"

Zizuza::Vec3<float> upgradedScale(const Zizuza::Vec3<float>& stored)
{
    Zizuza::Vec3<float> scale = stored;
    // x is settled first because y and z copy it: 0, 3, 0 becomes 1, 3, 1.
    if (scale.x == 0.0f)
        scale.x = 1.0f;
    if (scale.y == 0.0f)
        scale.y = scale.x;
    if (scale.z == 0.0f)
        scale.z = scale.x;
    return scale;
}

namespace scaleNodeDetail
{

const NodePinInfo pins[] = {
    NodePinInfo::makeFloatPin(P_SCALE, "Scale", "The scale factors for the X/Y/Z axis provided as a XYZ vector.",
                              NT_FLOAT, scaleRange(3)),
};

const NodeInfo info(NT_TRANSFORM_SCALE, PT_TRANSFORM, "|Transforms|3D scale", "Scale", 44, NodeInfo::EVALUATES_PINS,
                    createNodeOfClass<ScaleNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

} // namespace scaleNodeDetail

void upgradeScalePin(Node& node, int32_t oldVersion)
{
    // The cast turns a negative version into a very large one, which leaves the pin untouched.
    if (uint32_t(oldVersion) >= scaleZeroMeansUnsetBefore)
        return;
    NodePin& pin = node.pin(P_SCALE);
    pin.writeFloat3(upgradedScale(pin.readFloat3()), 0);
}

void ScaleNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*, const NodePinArray*,
                                   ConversionContext&)
{
    upgradeScalePin(*this, oldVersion);
}
