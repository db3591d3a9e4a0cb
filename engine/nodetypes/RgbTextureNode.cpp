/*
 * Declares the RGB texture type, which keeps one colour in an attribute and holds it within 0..1.
 * The constructor and each evaluation run the same clamp, so a value written out of range is
 * corrected at the next evaluation. Construction then drops the dirty flags, while an evaluation
 * leaves them as the clamp set them.
 */
#include "nodetypes/RgbTextureNode.h"

#include <algorithm>
#include <cmath>

#include "nodes/AttributeContainer.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace rgbTextureNodeDetail
{

// The explicit NaN case keeps the result independent of the argument order of std::min and
// std::max, whose comparisons with NaN are false.
float clampedChannel(float channel)
{
    return std::isnan(channel) ? 0.0f : std::min(1.0f, std::max(0.0f, channel));
}

} // namespace rgbTextureNodeDetail

void clampRgbTextureValue(AttributeContainer& attributes)
{
    using rgbTextureNodeDetail::clampedChannel;
    AttributeValue& value = attributes.valueById(A_VALUE);
    const Zizuza::Vec3<float> colour = value.getFloat3();
    const Zizuza::Vec3<float> clamped = {clampedChannel(colour.x), clampedChannel(colour.y),
                                         clampedChannel(colour.z)};
    // NaN compares unequal to everything, so a NaN channel counts as changed and is replaced by 0.
    if (clamped.x != colour.x || clamped.y != colour.y || clamped.z != colour.z)
        value.setFloat3(clamped);
    attributes.noteWrite(value);
}

namespace rgbTextureNodeDetail
{

const AttributeInfo attributes[] = {
    AttributeInfo::makeFloat3(
        A_VALUE,
        "Value of the RGB texture node. It stores 3 floats (R,G,B) which all need to be in the range [0..1].",
        {0.7f, 0.7f, 0.7f}),
};

const NodeInfo info(NT_TEX_RGB, PT_TEXTURE, "|Textures|RGB color", "RGB color", 3, NodeInfo::INIT_WITH_PIN_DEFAULTS,
                    createNodeOfClass<RgbTextureNode>, nullptr, 0, attributes, uint32_t(std::size(attributes)));

} // namespace rgbTextureNodeDetail

RgbTextureNode::RgbTextureNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name,
                               bool configurePins, Vec2f position)
    : Node(info, owner, name, configurePins, position)
{
    clampRgbTextureValue(attributes());
    // A new node is not a change, whatever default it took.
    attributes().clearDirtyFlags();
}

bool RgbTextureNode::onEvaluate()
{
    clampRgbTextureValue(attributes());
    return true;
}

void RgbTextureNode::copyFrom(const NodeItem& other)
{
    const AttributeValue* grey = other.attributes().find(A_VALUE);
    // The type test guards getFloat: in an RGB source the same attribute id holds three floats.
    if (other.isNode() && static_cast<const Node&>(other).type() == NT_TEX_FLOAT && grey != nullptr)
    {
        const float v = grey->getFloat();
        AttributeValue& value = attributes().valueById(A_VALUE);
        // Not clamped here: a grey of 2 is stored as 2, 2, 2 and left to onEvaluate.
        value.setFloat3({v, v, v});
        attributes().noteWrite(value);
    }
    Node::copyFrom(other);
}
