#include "nodetypes/TransformValueNode.h"

#include "nodes/AttributeContainer.h"
#include "nodes/RotationOrder.h"

namespace transformValueNodeDetail
{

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
    if (transform.dirty)
    {
        const TransformParts parts = decomposeTransform(transform.getMatrix(), order.getInt());
        store(attributes, A_ROTATION, inDegrees(parts.rotation));
        store(attributes, A_SCALE, parts.scale);
        store(attributes, A_TRANSLATION, parts.translation);
        return;
    }
    if (!rotation.dirty && !scale.dirty && !translation.dirty)
    {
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
    const AttributeValue* transform = attributes.find(A_TRANSFORM);
    const bool animated = transform != nullptr && transform->animator;
    if (animated)
        return id == A_TRANSFORM || id == A_ROTATION_ORDER;
    return id != A_TRANSFORM;
}
