/*
 * Declares the placement node and converts old ones whose transform was composed in another order.
 * The conversion reads scale, rotation and translation from the connected 3D transform, multiplies
 * them in the old order and writes the product back through the transform pin. Several placements
 * can share the value nodes behind one transform, so the conversion context records which were
 * handled, and one context has to serve all placements upgraded together.
 */
#include "nodetypes/GeometryPlacementNode.h"

#include "nodes/NodeConversion.h"
#include "nodes/RotationOrder.h"
#include "nodes/ValueRangeDefaults.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace geometryPlacementNodeDetail
{
const NodePinInfo pins[] = {
    NodePinInfo::makeTransformPin(P_TRANSFORM, "Transformation", "Transformation applied to the geometry.",
                                  NT_TRANSFORM_VALUE, ValueRangeDefaults(3)),
    NodePinInfo(P_GEOMETRY, PT_GEOMETRY, "Geometry", "Geometry", NT_UNKNOWN),
};

const NodeInfo info(NT_GEO_PLACEMENT, PT_GEOMETRY, "|Geometry|Placement", "Placement", 32, 0,
                    createNodeOfClass<GeometryPlacementNode>, pins, uint32_t(std::size(pins)), nullptr, 0);

constexpr int32_t composedTransformVersion = 1210000;

// S * R * T with R = Rx Ry Rz: row i is s_i (R_i0, R_i1, R_i2, R_i . t).
Zizuza::Matrix<float> scaledRotatedTranslation(const Zizuza::Vec3<float>& scale, const Zizuza::Vec3<float>& degrees,
                                               const Zizuza::Vec3<float>& translation)
{
    const Zizuza::Matrix<float> r = rotationMatrix(ROT_XYZ, degrees.x * degreesToRadians,
                                                   degrees.y * degreesToRadians, degrees.z * degreesToRadians);
    const float s[3] = {scale.x, scale.y, scale.z};
    Zizuza::Matrix<float> m = r;
    // The translation is turned before it is scaled, so each axis of the turned vector gets its
    // own factor. Scale (2, 3, 4), a quarter turn about x and translation (1, 2, 5) give the
    // turned vector (1, -5, 2) and a last column of (2, -15, 8).
    for (int i = 0; i < 3; ++i)
    {
        const float moved = r.m[i][0] * translation.x + r.m[i][1] * translation.y + r.m[i][2] * translation.z;
        m.m[i] = {s[i] * r.m[i][0], s[i] * r.m[i][1], s[i] * r.m[i][2], s[i] * moved};
    }
    return m;
}
} // namespace geometryPlacementNodeDetail

GeometryPlacementNode::GeometryPlacementNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name,
                                             bool configurePins, Vec2f position)
    : Node(info, owner, name, configurePins, position)
{
}

void GeometryPlacementNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*, const NodePinArray*,
                                               ConversionContext& context)
{
    using namespace geometryPlacementNodeDetail;
    if (oldVersion >= composedTransformVersion)
        return;
    // The three pins read below belong to a 3D transform node; with another input, or none,
    // nothing is converted.
    Node* transform = pin(P_TRANSFORM).inputNode();
    if (!transform || transform->type() != NT_TRANSFORM_3D)
        return;
    // Value nodes that several old placements share are converted once.
    for (PinId id : {P_SCALE, P_ROTATION, P_TRANSLATION})
    {
        if (!markVisited(context, transform->pin(id).inputNode()))
            return;
    }
    // All three values are read before writeMatrix changes the pins they come from.
    const Zizuza::Matrix<float> composed = scaledRotatedTranslation(
        transform->pin(P_SCALE).readFloat3(), transform->pin(P_ROTATION).readFloat3(),
        transform->pin(P_TRANSLATION).readFloat3());
    pin(P_TRANSFORM).writeMatrix(composed, 3);
}
