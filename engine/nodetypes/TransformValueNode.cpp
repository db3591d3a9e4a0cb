/*
 * Keeps a transform matrix and its rotation, scale and translation in agreement within one
 * attribute container. The dirty marks tell which side was edited, and updateTransformValue
 * rewrites the other. They have to be cleared between runs: a run marks what it writes, and a
 * matrix still marked would win over the next component edit. The free functions need only a
 * container, so they also work without a node.
 */
#include "nodetypes/TransformValueNode.h"

#include "nodes/AttributeContainer.h"
#include "nodes/RotationOrder.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace transformValueNodeDetail
{

// decomposeTransform yields radians, whereas A_ROTATION and composeTransform use degrees.
Zizuza::Vec3<float> inDegrees(const Zizuza::Vec3<float>& radians)
{
    return {radians.x * radiansToDegrees, radians.y * radiansToDegrees, radians.z * radiansToDegrees};
}

void store(AttributeContainer& attributes, AttributeId id, const Zizuza::Vec3<float>& v)
{
    AttributeValue& value = attributes.valueById(id);
    value.setFloat3(v);
    attributes.noteWrite(value);
}

} // namespace transformValueNodeDetail

void updateTransformValue(AttributeContainer& attributes)
{
    using namespace transformValueNodeDetail;
    AttributeValue& transform = attributes.valueById(A_TRANSFORM);
    AttributeValue& order = attributes.valueById(A_ROTATION_ORDER);
    AttributeValue& rotation = attributes.valueById(A_ROTATION);
    AttributeValue& scale = attributes.valueById(A_SCALE);
    AttributeValue& translation = attributes.valueById(A_TRANSLATION);
    // Tested first, so component edits made in the same pass are overwritten: with a matrix of
    // scale 2 and a scale edited to 9, the scale ends up as 2. The current order is used, so a
    // simultaneous order change is covered.
    if (transform.dirty)
    {
        const TransformParts parts = decomposeTransform(transform.getMatrix(), order.getInt());
        store(attributes, A_ROTATION, inDegrees(parts.rotation));
        store(attributes, A_SCALE, parts.scale);
        store(attributes, A_TRANSLATION, parts.translation);
        return;
    }
    // An order changed together with a component does not stop here: the stored angles are then
    // reused in the new order, and the matrix changes.
    if (!rotation.dirty && !scale.dirty && !translation.dirty)
    {
        // The matrix stays as it is and only the angles are rewritten.
        if (order.dirty)
            store(attributes, A_ROTATION, inDegrees(decomposeTransform(transform.getMatrix(), order.getInt()).rotation));
        return;
    }
    transform.setMatrix(
        composeTransform(order.getInt(), rotation.getFloat3(), scale.getFloat3(), translation.getFloat3()));
    attributes.noteWrite(transform);
}

bool isTransformValueAttributeVisible(const AttributeContainer& attributes, AttributeId id)
{
    // A container without the matrix attribute counts as not animated.
    const AttributeValue* transform = attributes.find(A_TRANSFORM);
    const bool animated = transform != nullptr && transform->animator;
    if (animated)
        return id == A_TRANSFORM || id == A_ROTATION_ORDER;
    return id != A_TRANSFORM;
}

namespace transformValueNodeDetail
{

// The defaults already agree, since zero angles, unit scale and no translation compose to the
// identity.
const AttributeInfo attributes[] = {
    AttributeInfo::makeInt(A_ROTATION_ORDER,
                           "The axis order in which the rotation will be executed. Must be of type "
                           "Matrix::RotationOrder. Changing this attribute will re-calculate A_ROTATION from "
                           "A_TRANSFORM using the new rotation order.",
                           ROT_YXZ),
    AttributeInfo::makeFloat3(A_ROTATION, "Rotation. Either calculated from A_TRANSFORM or used to calculate A_TRANSFORM.",
                              {0, 0, 0}),
    AttributeInfo::makeFloat3(A_SCALE, "Scale. Either calculated from A_TRANSFORM or used to calculate A_TRANSFORM.",
                              {1, 1, 1}),
    AttributeInfo::makeFloat3(A_TRANSLATION,
                              "Translation. Either calculated from A_TRANSFORM or used to calculate A_TRANSFORM.",
                              {0, 0, 0}),
    // Matrices start as the identity.
    AttributeInfo(A_TRANSFORM, AT_MATRIX, false,
                  "The transformation matrix of the node. This is eventually used by the render engine. It can be "
                  "either set directly and A_ROTATION/A_SCALE/A_TRANSLATION will be updated, or it is calculated "
                  "from A_ROTATION/A_SCALE/A_TRANSLATION if they got changed. A change in A_TRANSFORM has "
                  "precedence over changes in A_ROTATION/A_SCALE/A_TRANSLATION."),
};

const NodeInfo info(NT_TRANSFORM_VALUE, PT_TRANSFORM, "|Transforms|Transform value", "Transform value", 44, 0,
                    createNodeOfClass<TransformValueNode>, nullptr, 0, attributes, uint32_t(std::size(attributes)));

} // namespace transformValueNodeDetail

bool TransformValueNode::isAttributeVisible(AttributeId id) const
{
    return isTransformValueAttributeVisible(attributes(), id);
}

bool TransformValueNode::onEvaluate()
{
    // The result is true on every run, even when nothing was dirty.
    updateTransformValue(attributes());
    return true;
}
