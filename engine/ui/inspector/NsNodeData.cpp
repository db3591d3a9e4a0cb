/*
 * Backs the inspector entry of one node, or of the null node if none is given. The constructor
 * collects the items to observe and, where no ordinary node's pin supplies the settings, merges
 * those of the pins the node feeds. The editor methods pass this object to the factory together
 * with the pin, so an editor can reach either source. Merging happens only during construction;
 * later events refresh the entry, rebuild its children or update its texts.
 */
#include "ui/inspector/NsNodeData.h"

#include <map>

#include "nodes/Node.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePin.h"
#include "nodes/NullObjects.h"
#include "ui/inspector/InspectorEditorFactory.h"

namespace nsNodeDataDetail
{
juce::Colour nodeEntryColour(const NodePin* pin, const Node& node)
{
    return pin != nullptr ? pin->info().colourObject() : juce::Colour(node.colour());
}
} // namespace nsNodeDataDetail

NsNodeData::NsNodeData(NodeStackItemComponent* owner, int level, NodePin* pin, Node* shownNode)
    : NodeStackData(owner, level, (shownNode != nullptr ? *shownNode : nullNode()).info().iconId,
                    pin != nullptr && shownNode != nullptr && pin->ownedItem() == shownNode,
                    nsNodeDataDetail::nodeEntryColour(pin, shownNode != nullptr ? *shownNode : nullNode())),
      shownPin(pin), node(shownNode != nullptr ? shownNode : &nullNode())
{
    observeNodeAndDestinations();
    updateTexts();
}

void NsNodeData::observeNodeAndDestinations()
{
    // One observation per item, with every mask it is watched for.
    std::map<NodeItem*, int, ItemIdLess> masks;
    // The later steps combine their bits with |= because an item can turn up more than once: one
    // already watched for CONNECTION_CHANGED as the pin's node keeps that bit when the merge lists
    // it again with another mask.
    masks[node] = ITEM_ADDED | ITEM_DELETE | PINS_CHANGED | ITEM_NAME_CHANGED;
    if (shownPin != nullptr && shownPin->node() != nullptr)
        masks[shownPin->node()] |= CONNECTION_CHANGED;
    // A pin on an ordinary node brings its own info, so nothing is merged for it. A pin that has
    // no node at all is not merged either.
    const bool merged = shownPin == nullptr || (shownPin->node() != nullptr && shownPin->node()->isLinker());
    if (merged)
    {
        ItemObservationList watched;
        // Just the member that matches the output type is filled; the others keep their initial
        // values. Types without a case leave the watched list empty.
        switch (node->outType())
        {
        case PT_FLOAT: node->combinedFloatRange(floatRange, watched); break;
        case PT_INT: node->combinedIntRange(intRange, watched); break;
        case PT_TRANSFORM: node->combinedTransformInfo(transformRanges, watched); break;
        case PT_ENUM: node->combinedEnumInfo(enumInfo, watched); break;
        case PT_STRING: node->combinedStringInfo(fileInfo, watched); break;
        default: break;
        }
        for (const auto& [item, mask] : watched)
            if (item != nullptr)
                masks[item] |= mask;
    }
    for (const auto& [item, mask] : masks)
        observe(item, mask);
}

std::unique_ptr<juce::ComboBox> NsNodeData::createTypeComboBox()
{
    return createItemTypeComboBox("Node Type", node->outType(), node->type(), GT_UNKNOWN, "Delete node");
}

bool NsNodeData::typeSelected(int itemId)
{
    return itemTypeSelected(itemId, *node);
}

std::unique_ptr<juce::Component> NsNodeData::createEditor()
{
    return createEditorFor(shownPin, node);
}

bool NsNodeData::isPinAware(const NodePin* pin) const
{
    return pin != nullptr && pin->node() != nullptr && !pin->node()->isLinker();
}

std::unique_ptr<juce::Component> NsNodeData::createEditorFor(NodePin* pin, Node* shown) const
{
    return createInspectorEditor(isPinAware(pin) ? pin : nullptr, shown != nullptr ? *shown : nullNode(), *this);
}

std::unique_ptr<juce::Component> NsNodeData::createCompactEditor()
{
    const juce::String label = titleText.isNotEmpty() ? titleText : itemNameText;
    // The pin goes in twice: first as the source of settings, null if it sits on a linker or has
    // no node, then as it is.
    return createCompactInspectorEditor(isPinAware(shownPin) ? shownPin : nullptr, shownPin, *node, label, *this);
}

std::vector<NodePin*> NsNodeData::childPins() const
{
    std::vector<NodePin*> pins;
    // Reserved up front, as the count is known; the children follow the node's pin order.
    pins.reserve(node->pinCount());
    for (uint32_t i = 0; i < node->pinCount(); ++i)
        pins.push_back(node->pinByIndex(i));
    return pins;
}

bool NsNodeData::hasPreview() const
{
    return node->outType() == PT_TEXTURE || node->outType() == PT_MATERIAL;
}

void NsNodeData::rename(const char* utf8Name)
{
    node->setName(utf8Name != nullptr ? utf8Name : "");
}

void NsNodeData::updateTexts()
{
    setItemTexts(*node);
}

NodeItem* NsNodeData::item() const
{
    return node;
}

void NsNodeData::handleChange(const ChangeEvent& event)
{
    switch (event.type)
    {
    case ITEM_ADDED:
        // The isPin flag is what makes the downcast valid. An addition inside one pin names that
        // pin for the rebuild; anything else passes null.
        rebuildOwnerChildren(event.owner != nullptr && event.owner->isPin ? static_cast<NodePin*>(event.owner) : nullptr);
        break;
    case CONNECTION_CHANGED:
        // Without a pin, the connection events come from the merged destinations, so each of them
        // counts.
        if (shownPin == nullptr || event.pin == shownPin)
            refreshOwner();
        break;
    case PINS_CHANGED:
        rebuildOwnerChildren(nullptr);
        break;
    case ITEM_NAME_CHANGED:
        refreshOwnerTexts();
        break;
    // Deletion ends up here, as do further event types that the merge asked to watch.
    default:
        refreshOwner();
        break;
    }
}
