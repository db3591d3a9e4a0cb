// The transform behind a transform pin: read from a value node's A_TRANSFORM or composed from
// its rotation, scale and translation pins, and written back by taking the matrix apart in
// the value node's rotation order.

#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/RotationOrder.h"

namespace pinTransformDetail
{
using Zizuza::Matrix;
using Zizuza::Vec2;
using Zizuza::Vec3;

// The value node's pin with the id, read only when the node has it.
template <typename T, typename Read>
T readPinOr(Node& node, PinId id, T fallback, Read read)
{
    // The fallback applies only when the node lacks the pin; an existing pin is read whatever it
    // holds.
    NodePin* pin = node.findPin(id);
    return pin ? read(*pin) : fallback;
}

// Missing pins count as no rotation, unit scale, no translation and XYZ order, so a node that has
// only a scale pin gives a pure scale matrix. The rotation pin holds degrees, matching what
// writeMatrix stores.
Matrix<float> composeFromPins(Node& node)
{
    const Vec3<float> rotation =
        readPinOr(node, P_ROTATION, Vec3<float>{0, 0, 0}, [](NodePin& p) { return p.readFloat3(); });
    const Vec3<float> scale =
        readPinOr(node, P_SCALE, Vec3<float>{1, 1, 1}, [](NodePin& p) { return p.readFloat3(); });
    const Vec3<float> translation =
        readPinOr(node, P_TRANSLATION, Vec3<float>{0, 0, 0}, [](NodePin& p) { return p.readFloat3(); });
    const int32_t order = readPinOr(node, P_ROTATION_ORDER, int32_t(ROT_XYZ), [](NodePin& p) { return p.readInt(); });
    return composeTransform(order, rotation, scale, translation);
}

// Builds a flat transform from the z angle and the first two components of scale and translation.
// Angle 90, scale (2, 1) and translation (5, 6) give the rows (0, -1, 0, 5), (2, 0, 0, 6) and (0,
// 0, 1, 0).
Matrix<float> read2d(Node& node)
{
    if (node.type() == NT_TRANSFORM_VALUE)
    {
        AttributeContainer& attributes = node.attributes();
        return composeTransform2d(attributes.valueById(A_ROTATION).getFloat3().z,
                                  attributes.valueById(A_SCALE).getFloat2(),
                                  attributes.valueById(A_TRANSLATION).getFloat2());
    }
    const float angle = readPinOr(node, P_ROTATION, 0.0f, [](NodePin& p) { return p.readFloat3().z; });
    const Vec2<float> scale = readPinOr(node, P_SCALE, Vec2<float>{1, 1}, [](NodePin& p) { return p.readFloat2(); });
    const Vec2<float> translation =
        readPinOr(node, P_TRANSLATION, Vec2<float>{0, 0}, [](NodePin& p) { return p.readFloat2(); });
    return composeTransform2d(angle, scale, translation);
}

Vec3<float> inDegrees(const Vec3<float>& radians)
{
    return {radians.x * radiansToDegrees, radians.y * radiansToDegrees, radians.z * radiansToDegrees};
}
} // namespace pinTransformDetail

Zizuza::Matrix<float> NodePin::readMatrix() const
{
    using namespace pinTransformDetail;
    if (type() != PT_TRANSFORM)
    {
        reportError("Can't read matrix from %s", describeItemOwner(this).c_str());
        return Matrix<float>::identity();
    }
    // A transform pin without a value node is not an error: it reads as identity and logs nothing.
    Node* node = valueNode();
    if (!node)
        return Matrix<float>::identity();
    // This type goes first because its rotation pin is read as a single float, while the paths
    // below read a float3 and take components from it.
    if (node->type() == NT_TRANSFORM_2D)
        return composeTransform2d(node->pin(P_ROTATION).readFloat(), node->pin(P_SCALE).readFloat2(),
                        node->pin(P_TRANSLATION).readFloat2());
    // The pin's declared dimension decides here, not the node. It must come before the A_TRANSFORM
    // lookup, so that a flat pin composes from the angle, scale and translation attributes even
    // when the node also stores a matrix.
    if (pinInfo->transformDefault.dimCount == 2)
        return read2d(*node);
    if (const AttributeValue* transform = node->attributes().find(A_TRANSFORM))
        return transform->getMatrix();
    return composeFromPins(*node);
}

void NodePin::writeMatrix(const Zizuza::Matrix<float>& value, EvaluationMode mode)
{
    using namespace pinTransformDetail;
    if (type() != PT_TRANSFORM)
    {
        reportError("Can't write matrix to %s", describeItemOwner(this).c_str());
        return;
    }
    Node* node = valueNode();
    // Without a value node there is nowhere to store the matrix, and the write is dropped
    // silently.
    if (!node)
        return;
    switch (node->type())
    {
    case NT_TRANSFORM_3D:
    {
        // The order is read from the node, since the same angles in another order would compose to
        // a different rotation on the next read.
        const TransformParts parts = decomposeTransform(value, node->pin(P_ROTATION_ORDER).readInt());
        // The first two parts are written with mode 0 and only the last with the caller's mode, so
        // dependants are evaluated once, with all three parts in place. Passing mode to each write
        // would evaluate them with a half-written transform.
        node->pin(P_ROTATION).writeFloat3(inDegrees(parts.rotation), 0);
        node->pin(P_SCALE).writeFloat3(parts.scale, 0);
        node->pin(P_TRANSLATION).writeFloat3(parts.translation, mode);
        break;
    }
    case NT_TRANSFORM_SCALE:
        // Rotation and translation of the matrix are dropped; as no angles are stored, a fixed
        // order will do.
        node->pin(P_SCALE).writeFloat3(decomposeTransform(value, ROT_XYZ).scale, mode);
        break;
    case NT_TRANSFORM_ROTATION:
    {
        const TransformParts parts = decomposeTransform(value, node->pin(P_ROTATION_ORDER).readInt());
        node->pin(P_ROTATION).writeFloat3(inDegrees(parts.rotation), mode);
        break;
    }
    case NT_TRANSFORM_2D:
    {
        const TransformParts parts = decomposeTransform(value, ROT_XYZ);
        // Only the angle about z fits this node. The decomposition gives radians, so pi/2 is
        // stored as 90.
        node->pin(P_ROTATION).writeFloat(parts.rotation.z * radiansToDegrees, 0);
        node->pin(P_SCALE).writeFloat3(parts.scale, 0);
        node->pin(P_TRANSLATION).writeFloat3(parts.translation, mode);
        break;
    }
    case NT_TRANSFORM_VALUE:
    {
        AttributeValue& transform = node->attributes().valueById(A_TRANSFORM);
        // The matrix is stored whole, so skew that a split into rotation and scale would lose
        // survives.
        transform.setMatrix(value);
        node->attributes().noteWrite(transform);
        // No pin write carries the mode here, so the evaluation is started by hand, after the
        // value is stored and noted. Mode 0 only stores, mode 4 passes true, and other modes pass
        // false.
        if (mode != 0)
            node->evaluate(mode == 4);
        break;
    }
    // Other value node types are left unchanged, without an error line.
    default: break;
    }
}
