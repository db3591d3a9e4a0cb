/*
 * Keeps a gradient's control points as pairs of dynamic pins, an offset followed by its value, so
 * point n, counted from zero, starts at index 2 * n. The count attribute decides how many there
 * are: adding, removing and upgrading change it through setControlPointCount, and the evaluation
 * then has matchDynamicPins create or drop pins until there are two per point. Adding evaluates at
 * once to fill in the new pins; removing does so after moving the later points down.
 */
#include "nodetypes/GradientTextureNode.h"

#include <algorithm>
#include <cstdio>

#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ChangeManager.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace gradientTextureNodeDetail
{

const NodePinInfo pins[] = {
    NodePinInfo::makeTexturePin(P_INPUT, "Input texture", "The texture used to address the gradient map.", false,
                                TexturePinDefault(false, 0.5f)),
    NodePinInfo::makeBoolPin(P_SMOOTH, "Smoothing", "Make the gradient more smooth around the control points.",
                             NT_BOOL, true),
    NodePinInfo::makeTexturePin(P_MIN, "Start value", "Output value at 0", true, TexturePinDefault(0.0f)),
    NodePinInfo::makeTexturePin(P_MAX, "End value", "Output value at 1.0", true, TexturePinDefault(1.0f)),
};

const AttributeInfo attributes[] = {
    AttributeInfo::makeInt(A_NUM_CONTROLPOINTS, "The number of control points between start and end.", 0),
};

// The records of the dynamic pins, not part of the static pin table.
const NodePinInfo offsetTemplate = NodePinInfo::makeFloatPin(
    P_UNKNOWN, "Control Point Offset", "Input value for this control point.", NT_FLOAT,
    FloatRangeInfo().setScalar(0, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, 0.001f));
// Both templates carry P_UNKNOWN, so these pins are addressed by their position in dynamicPins,
// not by id.
const NodePinInfo valueTemplate = NodePinInfo::makeTexturePin(
    P_UNKNOWN, "Control Point Value", "Output value for this control point.", true, TexturePinDefault(0.5f));

const NodeInfo info(NT_TEX_GRADIENT, PT_TEXTURE, "|Textures|Mappings|Gradient", "Gradient", 13,
                    NodeInfo::EVALUATES_PINS, createNodeOfClass<GradientTextureNode>, pins,
                    uint32_t(std::size(pins)), attributes, uint32_t(std::size(attributes)));

// The format must take one unsigned number. The longer name used here, Position with ten digits,
// needs 20 of the 32 bytes.
std::string numberedName(const char* format, uint32_t number)
{
    char name[32];
    std::snprintf(name, sizeof name, format, number);
    return name;
}

} // namespace gradientTextureNodeDetail

int32_t GradientTextureNode::controlPointCount() const
{
    const AttributeValue* count = attributes().find(A_NUM_CONTROLPOINTS);
    return count ? count->getInt() : 0;
}

void GradientTextureNode::setControlPointCount(int32_t count)
{
    AttributeValue& value = attributes().valueById(A_NUM_CONTROLPOINTS);
    value.setInt(count);
    // Marked changed even when the number stays, so that the evaluation matches the pins to it.
    value.dirty = true;
    attributes().noteWrite(value);
}

bool GradientTextureNode::onEvaluate()
{
    matchDynamicPins();
    return true;
}

void GradientTextureNode::matchDynamicPins()
{
    using gradientTextureNodeDetail::numberedName;
    const int32_t stored = controlPointCount();
    const int32_t count = std::clamp(stored, 0, maxGradientControlPoints);
    if (count != stored)
    {
        Log::error("Gradient '%s': %d control points is outside 0..%d; using %d", name().c_str(), stored,
                   maxGradientControlPoints, count);
        setControlPointCount(count);
    }
    const size_t wanted = 2 * size_t(count);
    while (dynamicPins.size() < wanted)
    {
        const size_t before = dynamicPins.size();
        // Four pins mean two full points, so the next is number 3. With three pins the number is
        // 2: the offset is refused as out of turn and the missing value pin is added.
        const uint32_t number = uint32_t(before / 2 + 1);
        createDynamicPin(PT_FLOAT, numberedName("Position %u", number));
        createDynamicPin(PT_TEXTURE, numberedName("Value %u", number));
        // Without this the loop would never end if no pin could be added.
        if (dynamicPins.size() == before)
            break;
    }
    if (dynamicPins.size() > wanted)
        removeDynamicPins(uint32_t(dynamicPins.size() - wanted), false);
}

NodePin* GradientTextureNode::createDynamicPin(NodePinType type, const std::string& name)
{
    using namespace gradientTextureNodeDetail;
    // The parity of the pin count decides which half of a pair is due. A type out of turn yields
    // null, which keeps offsets at even indices.
    const bool offsetNext = dynamicPins.size() % 2 == 0;
    if (offsetNext && type == PT_FLOAT)
        return addDynamicPin(offsetTemplate, name, false, false);
    if (!offsetNext && type == PT_TEXTURE)
        return addDynamicPin(valueTemplate, name, false, false);
    return nullptr;
}

void GradientTextureNode::addControlPoint(bool flush)
{
    float last = 0.0f;
    for (size_t i = 0; i < dynamicPins.size(); i += 2)
        last = std::max(last, dynamicPins[i]->readFloat());
    // Three tenths of the way from the largest offset to 1: the first point lands at 0.3, the next
    // at 0.3 + 0.3 * 0.7 = 0.51.
    const float offset = last + 0.3f * (1.0f - last);

    const size_t before = dynamicPins.size();
    // Clamping before adding avoids overflow and counts a negative number as 0. At the maximum the
    // sum is one too many; the evaluation cuts it back, the pins do not grow and the block below
    // is skipped.
    setControlPointCount(std::clamp(controlPointCount(), 0, maxGradientControlPoints) + 1);
    evaluate(false);
    if (dynamicPins.size() >= before + 2)
    {
        NodePin& offsetPin = *dynamicPins[dynamicPins.size() - 2];
        dynamicPins.back()->createDefaultNode(0);
        offsetPin.createDefaultNode(0);
        offsetPin.writeFloat(offset, 3);
    }
    if (flush)
        ChangeManager::update();
}

void GradientTextureNode::removeControlPoint(uint32_t offsetPinIndex, bool flush)
{
    if (offsetPinIndex % 2 != 0 || size_t(offsetPinIndex) + 1 >= dynamicPins.size())
    {
        Log::error("Gradient '%s' has no control point at pin index %u", name().c_str(), offsetPinIndex);
        return;
    }
    // Each pin takes over the item two places on, so offsets stay offsets. The loop runs upwards
    // so that a pin is read before it is overwritten. Removing index 2 of six pins moves 4 and 5
    // to 2 and 3, and the evaluation drops the last pair.
    for (size_t j = offsetPinIndex; j + 2 < dynamicPins.size(); ++j)
    {
        NodePin& target = *dynamicPins[j];
        const NodePin& source = *dynamicPins[j + 2];
        if (source.ownedItem() != nullptr)
            target.copyItem(source.ownedItem(), 0, nullptr, false);
        else
            target.connectTo(source.connectedItem(), 0);
    }
    setControlPointCount(int32_t(dynamicPins.size() / 2) - 1);
    evaluate(false);
    if (flush)
        ChangeManager::update();
}

void GradientTextureNode::upgradeFromVersion(int32_t oldVersion, const AttributeContainer*, const NodePinArray*,
                                             ConversionContext&)
{
    // The cast turns a negative version into a large number, which counts as current.
    if (uint32_t(oldVersion) >= gradientEndsSeparateSince)
        return;
    // Two are taken off the stored count, but never below zero: 5 becomes 3, and 0, 1 or 2 become
    // 0.
    setControlPointCount(std::max(controlPointCount(), 2) - 2);
}
