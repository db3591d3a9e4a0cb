/*
 * Gives material maps and object layer maps their pins, both through one class that asks its node
 * type which kind it is. On a changed geometry input it walks down through other maps and linkers
 * to the item below, and copies the names of a mesh found there into dynamic pins. An empty input
 * leaves the pins alone, while geometry other than a mesh removes them.
 */
#include "nodetypes/MeshPropertyMapMapNode.h"

#include <set>

#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodetypes/NodeTypeDeclaration.h"

namespace meshPropertyMapDetail
{
const NodePinInfo pins[] = {
    NodePinInfo(P_GEOMETRY, PT_GEOMETRY, "Geometry", "Geometry", NT_UNKNOWN),
};

const NodeInfo materialMap(NT_MAT_MAP, PT_GEOMETRY, "|Geometry|Material map", "Material map", 32,
                           NodeInfo::EVALUATES_PINS, createNodeOfClass<MeshPropertyMapMapNode>, pins,
                           uint32_t(std::size(pins)), nullptr, 0);
const NodeInfo objectLayerMap(NT_OBJECTLAYER_MAP, PT_GEOMETRY, "|Geometry|Object layer map", "Object layer map", 32,
                              NodeInfo::EVALUATES_PINS, createNodeOfClass<MeshPropertyMapMapNode>, pins,
                              uint32_t(std::size(pins)), nullptr, 0);

// Pin descriptions store the address of this template, so it must outlive the calls that build
// them.
const NodePinInfo& materialTemplate()
{
    static const NodePinInfo pin(P_UNKNOWN, PT_MATERIAL, "Material", "Material", NT_UNKNOWN);
    return pin;
}

const NodePinInfo& objectTemplate()
{
    static const NodePinInfo pin(P_UNKNOWN, PT_OBJECTLAYER, "Object", "Object", NT_UNKNOWN);
    return pin;
}

bool passesThrough(const NodeItem& item)
{
    if (!item.isNode())
        return false;
    const NodeType type = static_cast<const Node&>(item).type();
    return type == NT_MAT_MAP || type == NT_OBJECTLAYER_MAP || type == NT_IN_GEOMETRY || type == NT_OUT_GEOMETRY;
}

// A connected item takes precedence over one the pin owns; the result is null when the pin has
// neither.
NodeItem* inputOf(const NodePin& pin)
{
    return pin.connectedItem() ? static_cast<NodeItem*>(pin.connectedItem()) : pin.ownedItem();
}
} // namespace meshPropertyMapDetail

NodeItem* geometryBelowMaps(const NodePin& geometryPin)
{
    using namespace meshPropertyMapDetail;
    NodeItem* item = inputOf(geometryPin);
    // Starting with the pin's own node catches a chain that returns to it. For first to second to
    // first, second is entered, first is then found already present, and the walk ends there.
    std::set<int32_t> visited{geometryPin.nodeId()};
    while (item && passesThrough(*item))
    {
        if (!visited.insert(item->id()).second)
        {
            Log::error("The geometry below \"%s\" loops back to \"%s\"", geometryPin.node()->name().c_str(),
                       item->name().c_str());
            break;
        }
        Node& node = static_cast<Node&>(*item);
        // The first pin is taken as the way down. A linker without pins ends the walk with null,
        // just like an empty input.
        item = node.pinCount() > 0 ? inputOf(node.pinAt(0)) : nullptr;
    }
    return item;
}

MeshPropertyMapMapNode::MeshPropertyMapMapNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name,
                                               bool configurePins, Vec2f position)
    : Node(info, owner, name, configurePins, position)
{
}

bool MeshPropertyMapMapNode::onEvaluate()
{
    using namespace meshPropertyMapDetail;
    NodePin* geometry = findPin(P_GEOMETRY);
    if (!geometry || !geometry->isChanged())
        return false;
    const NodeItem* below = geometryBelowMaps(*geometry);
    // Returning before setDynamicPins keeps the pins and their connections while the input is
    // empty.
    if (!below)
        return true;
    std::vector<DynamicPinDescription> wanted;
    const NodePinInfo& pinTemplate = isMaterialMap() ? materialTemplate() : objectTemplate();
    if (below->isNode() && static_cast<const Node*>(below)->type() == NT_GEO_MESH)
    {
        const AttributeValue* names = below->attributes().find(isMaterialMap() ? A_MATERIAL_NAMES : A_OBJECT_NAMES);
        const auto array = names ? names->getStringArray() : ConstRefArray<const char*>::sharedEmpty();
        for (const char* name : *array)
            wanted.push_back({&pinTemplate, name ? name : "", false});
        // Only a mesh without names gets the unnamed pin. For other geometry the list stays empty,
        // and setting it clears the pins.
        if (wanted.empty())
            wanted.push_back({&pinTemplate, "", false});
    }
    setDynamicPins(wanted, false);
    return true;
}

NodePin* MeshPropertyMapMapNode::createDynamicPin(NodePinType type, const std::string& name)
{
    using namespace meshPropertyMapDetail;
    const NodePinInfo& pinTemplate = isMaterialMap() ? materialTemplate() : objectTemplate();
    if (type != pinTemplate.type)
        return nullptr;
    return addDynamicPin(pinTemplate, name, false, false);
}
