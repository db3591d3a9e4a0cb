/*
 * Keeps the one float of a greyscale texture within its limits and declares the node type. The
 * constructor and onEvaluate share one clamp, so a value set in between can lie outside the range
 * until the next evaluation. When the node replaces an RGB texture, copyFrom first stores that
 * colour's luminance and then hands over to the base class.
 */
#include "nodetypes/FloatTextureNode.h"

#include <cmath>

#include "nodes/AttributeContainer.h"
#include "nodetypes/NodeTypeDeclaration.h"

void clampFloatTextureValue(AttributeContainer& attributes)
{
    AttributeValue& value = attributes.valueById(A_VALUE);
    const float v = value.getFloat();
    // NaN compares false with both limits, so without its own branch it would stay stored.
    if (std::isnan(v))
        value.setFloat(0.0f);
    else if (v < 0.0f)
        value.setFloat(0.0f);
    else if (v > floatTextureMaximum)
        value.setFloat(floatTextureMaximum);
    attributes.noteWrite(value);
}

float textureLuminance(const Zizuza::Vec3<float>& colour)
{
    // The weights add up to 1, so a grey keeps its level: {0.5, 0.5, 0.5} gives 0.5, apart from
    // rounding.
    return 0.3086f * colour.x + 0.6094f * colour.y + 0.082f * colour.z;
}

namespace floatTextureNodeDetail
{

const AttributeInfo attributes[] = {
    AttributeInfo::makeFloat(A_VALUE, "The value of the float texture node. Needs to be in the rage [0 .. 1].", 0.7f),
};

const NodeInfo info(NT_TEX_FLOAT, PT_TEXTURE, "|Textures|Greysale color", "Grayscale color", 11,
                    NodeInfo::INIT_WITH_PIN_DEFAULTS, createNodeOfClass<FloatTextureNode>, nullptr, 0, attributes,
                    uint32_t(std::size(attributes)));

} // namespace floatTextureNodeDetail

FloatTextureNode::FloatTextureNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name,
                                   bool configurePins, Vec2f position)
    : Node(info, owner, name, configurePins, position)
{
    clampFloatTextureValue(attributes());
    // A new node is not a change, whatever default it took.
    attributes().clearDirtyFlags();
}

bool FloatTextureNode::onEvaluate()
{
    clampFloatTextureValue(attributes());
    return true;
}

void FloatTextureNode::copyFrom(const NodeItem& other)
{
    const AttributeValue* colour = other.attributes().find(A_VALUE);
    // isNode() has to come first, as it guards the cast to Node; the type check ensures that
    // A_VALUE holds a colour before getFloat3 reads it.
    if (other.isNode() && static_cast<const Node&>(other).type() == NT_TEX_RGB && colour != nullptr)
    {
        AttributeValue& value = attributes().valueById(A_VALUE);
        value.setFloat(textureLuminance(colour->getFloat3()));
        attributes().noteWrite(value);
    }
    Node::copyFrom(other);
}
