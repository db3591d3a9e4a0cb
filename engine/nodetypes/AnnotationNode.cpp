/*
 * Declares the note item and turns its stored linear colour into the 8-bit ARGB value that gets
 * drawn. A node reads the colour from its own attributes, while the conversion is a free function
 * that needs no node. Loading an older note moves its Base64 text into the current text attribute.
 */
#include "nodetypes/AnnotationNode.h"

#include <algorithm>
#include <cmath>

#include <juce_graphics/juce_graphics.h>

#include "base/Base64.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ColorRGBA.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace annotationNodeDetail
{

// The two text attributes meet at annotationTextInValueSince: A_TEXT ends where A_VALUE begins, so
// a note has one or the other.
const AttributeInfo attributes[] = {
    AttributeInfo::makeString(A_VALUE, "Annotation text", "", annotationTextInValueSince),
    AttributeInfo::makeFloat3(A_COLOR, "Node's color in the GUI", {0.5f, 0.5f, 0.5f}),
    AttributeInfo::makeInt2(A_SIZE, "Node's size", {200, 23}),
    AttributeInfo::makeString(A_TEXT, "(deprecated) Annotation text", "", 0, annotationTextInValueSince),
};

const NodeInfo info(NT_ANNOTATION, PT_UNKNOWN, "|Other|Note", "Note", 1, 0, createNodeOfClass<AnnotationNode>, nullptr,
                    0, attributes, uint32_t(std::size(attributes)));

// The display gamma 1/2.2 as the 32-bit float the colours were always drawn with.
constexpr float displayGammaExponent = 0.4545455f;

float unitChannel(float channel)
{
    return std::isnan(channel) ? 0.0f : std::min(1.0f, std::max(0.0f, channel));
}

} // namespace annotationNodeDetail

uint32_t annotationDisplayColour(const Zizuza::Vec3<float>& linearColour)
{
    using annotationNodeDetail::unitChannel;
    const ColorRGBA clamped(unitChannel(linearColour.x), unitChannel(linearColour.y), unitChannel(linearColour.z),
                            1.0f);
    // A linear 0.5 becomes 0.5^0.4545455, about 0.73, which is 186 of 255.
    return clamped.toJuceColourGamma(annotationNodeDetail::displayGammaExponent).getARGB();
}

uint32_t AnnotationNode::colour() const
{
    const AttributeValue* colour = attributes().find(A_COLOR);
    return annotationDisplayColour(colour ? colour->getFloat3() : Zizuza::Vec3<float>{0.5f, 0.5f, 0.5f});
}

void AnnotationNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes,
                                        const NodePinArray*, ConversionContext&)
{
    // The cast makes a negative version a huge number, so nothing is converted for it.
    if (uint32_t(oldVersion) >= annotationTextInValueSince || oldAttributes == nullptr)
        return;
    const AttributeValue* oldText = oldAttributes->find(A_TEXT);
    if (oldText == nullptr)
        return;
    AttributeValue& text = attributes().valueById(A_VALUE);
    text.setString(base64Decode(std::string(oldText->getString())).c_str());
    // The value was changed through a reference, so the container is told of the write separately.
    attributes().noteWrite(text);
}
