/*
 * Keeps a node's dynamic geometry pins in step with A_PIN_COUNT. Callers write the count and then
 * evaluate; onEvaluate compares it with the pins present and adds or drops the difference at the
 * end of the list. New pins go through createDynamicPin, which numbers them from the pins already
 * there. createGeometryGroup, also used by the menu entry, does this write and evaluation itself,
 * so its groups start with two inputs, while a node created straight from info starts with none.
 */
#include "nodetypes/GeometryGroupNode.h"

#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ChangeManager.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace geometryGroupNodeDetail
{
const AttributeInfo attributes[] = {
    AttributeInfo::makeInt(A_PIN_COUNT, "The number of geometry input pins.", 0),
};

const NodeInfo info(NT_GEO_GROUP, PT_GEOMETRY, "Group", "Geometry group", 33, 0, createNodeOfClass<GeometryGroupNode>,
                    nullptr, 0, attributes, uint32_t(std::size(attributes)));

const NodePinInfo& inputTemplate()
{
    static const NodePinInfo pin(P_UNKNOWN, PT_GEOMETRY, "", "Geometry Input", NT_UNKNOWN);
    return pin;
}

const ItemCreatorRegistration menuEntry("|Geometry|Group", PT_GEOMETRY, 33, &createGeometryGroup);
} // namespace geometryGroupNodeDetail

GeometryGroupNode::GeometryGroupNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name,
                                     bool configurePins, Vec2f position)
    : Node(info, owner, name, configurePins, position)
{
}

bool GeometryGroupNode::onEvaluate()
{
    AttributeValue& countValue = attributes().valueById(A_PIN_COUNT);
    int32_t wanted = countValue.getInt();
    // The corrected count is written back so that the attribute agrees with the pins: -4 becomes 0
    // and 65537 becomes 65536. Only the upper case logs an error.
    if (wanted < 0 || wanted > maxPins)
    {
        if (wanted > maxPins)
            Log::error("A geometry group takes at most %d inputs, not %d", maxPins, wanted);
        wanted = wanted < 0 ? 0 : maxPins;
        countValue.setInt(wanted);
        attributes().noteWrite(countValue);
    }
    const auto count = int32_t(pinCount());
    if (wanted == count)
        return false;
    // Growing from 2 to 5 adds Input 3, 4 and 5. Shrinking cuts from the end, so the numbers stay
    // without gaps.
    for (int32_t c = count; c < wanted; ++c)
        createDynamicPin(PT_GEOMETRY, "");
    if (wanted < count)
        removeDynamicPins(uint32_t(count - wanted), false);
    return true;
}

NodePin* GeometryGroupNode::createDynamicPin(NodePinType type, const std::string&)
{
    if (type != PT_GEOMETRY)
        return nullptr;
    return addDynamicPin(geometryGroupNodeDetail::inputTemplate(), "Input " + std::to_string(pinCount() + 1), true,
                         false);
}

NodeItem* createGeometryGroup(NodeItem* toReplace, NodeItemOwner* owner, bool flush, const std::string& name,
                              bool extra, Zizuza::Vec2<float> position)
{
    // An item to replace takes precedence over the owner; with neither, the result is null.
    Node* group = toReplace ? toReplace->replaceWithNode(NT_GEO_GROUP, false, extra, true)
                  : owner   ? owner->createNode(NT_GEO_GROUP, 0, name, extra, true, position)
                            : nullptr;
    // A null or differently typed result goes back before A_PIN_COUNT is looked up.
    if (!group || group->type() != NT_GEO_GROUP)
        return group;
    AttributeValue& count = group->attributes().valueById(A_PIN_COUNT);
    count.setInt(2);
    group->attributes().noteWrite(count);
    group->evaluate(false);
    if (flush)
        ChangeManager::update();
    return group;
}
