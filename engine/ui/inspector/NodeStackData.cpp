/*
 * Chooses the kind of row data behind an inspector entry and holds what the kinds share: texts,
 * the type selector with its edits, and the reception of change events. For a pin, create() goes
 * by what feeds it, otherwise by the item itself. Events are handled on the message thread; from
 * other threads they become a request to build the stack again. The selector's ids are given out
 * by fillTypeComboBox() and createItemTypeComboBox() and read back by itemTypeSelected(), so the
 * three must agree.
 */
#include "ui/inspector/NodeStackData.h"

#include "nodes/ChangeManager.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NullObjects.h"
#include "nodes/UndoManager.h"
#include "ui/inspector/MessageThreadPost.h"
#include "ui/inspector/NodeStackContainerComponent.h"
#include "ui/inspector/NodeStackItemComponent.h"
#include "ui/inspector/NsGraphData.h"
#include "ui/inspector/NsNodeData.h"
#include "ui/inspector/NsPinData.h"

// A connection wins over an owned item. An owned graph gives null here, and create() picks it up
// in a separate step.
Node* NodeStackData::directInput(const NodePin& pin)
{
    if (Node* connected = pin.connectedItem())
        return connected;
    NodeItem* owned = pin.ownedItem();
    return owned != nullptr && owned->isNode() ? static_cast<Node*>(owned) : nullptr;
}

RefPtr<NodeStackData> NodeStackData::create(NodeStackItemComponent* owner, NodePin* pin, NodeItem* item, int level)
{
    if (pin != nullptr)
    {
        if (Node* input = directInput(*pin); input != nullptr)
        {
            // A graph read through one of its outputs is shown as the graph.
            NodeItemOwner* linkerOwner = input->owner();
            // Only an owner that is not a pin may be cast to a graph. A linker owned by a pin, or
            // by nothing, is shown as a plain node.
            if (input->isOutputLinker() && linkerOwner != nullptr && !linkerOwner->isPin)
                return new NsGraphData(owner, level, pin, static_cast<NodeGraph*>(linkerOwner));
            return new NsNodeData(owner, level, pin, input);
        }
        // No node feeds the pin at this point, so an owned item is a graph or something else; the
        // latter gets graph data with a null graph.
        if (NodeItem* owned = pin->ownedItem(); owned != nullptr)
            return new NsGraphData(owner, level, pin, owned->isGraph() ? static_cast<NodeGraph*>(owned) : nullptr);
        return new NsPinData(owner, level, pin);
    }
    // The null object takes the place of a missing item, so the type query and the casts below
    // have an object to work on.
    if (item == nullptr)
        item = &nullItem();
    if (item->isNode())
        return new NsNodeData(owner, level, nullptr, static_cast<Node*>(item));
    return new NsGraphData(owner, level, nullptr, static_cast<NodeGraph*>(item));
}

// Lists the creators that fit the pin type, each under FIRST_CREATOR_ID plus its creator index, so
// index 7 gets FIRST_CREATOR_ID + 7. The current type is found by comparing category paths, and a
// known node type takes precedence over the graph type.
void NodeStackData::fillTypeComboBox(NodePinType pinType, NodeType nodeType, NodeGraphType graphType,
                                     juce::ComboBox& box)
{
    const NodeTypeRegistry& registry = NodeTypeRegistry::instance();
    std::string current = nodeType != NT_UNKNOWN ? registry.nodeCategoryPath(nodeType) : registry.graphCategoryPath(graphType);
    if (current.empty())
    {
        // A type without creator (an internal one) shows where it stands in the catalogue.
        if (graphType != GT_UNKNOWN)
        {
            const NodeGraphInfo* info = registry.graphInfo(graphType);
            current = info != nullptr && info->categoryPath != nullptr ? info->categoryPath : "";
        }
        else if (nodeType != NT_UNKNOWN)
        {
            const NodeInfo* info = registry.nodeInfo(nodeType);
            current = info != nullptr && info->categoryPath != nullptr ? info->categoryPath : "";
        }
    }
    if (current.empty())
        current = "Unknown";
    int selected = 0;
    for (const auto& [name, entry] : registry.creatorsForPinType(pinType))
    {
        const int id = FIRST_CREATOR_ID + int(entry.creatorIndex);
        box.addItem(juce::String::fromUTF8(name.c_str()), id);
        if (name == current)
            selected = id;
    }
    // The current type is not among the creators for this pin, so it gets an extra entry and can
    // still be displayed. With both types unknown nothing is added, the id stays 0 and the box
    // reads "No node".
    if (selected == 0 && (nodeType != NT_UNKNOWN || graphType != GT_UNKNOWN))
    {
        box.addItem(juce::String::fromUTF8(current.c_str()), CURRENT_TYPE_ID);
        selected = CURRENT_TYPE_ID;
    }
    // Filling the box must not pass for a choice by the user, which would start an edit.
    box.setSelectedId(selected, juce::dontSendNotification);
    box.setTextWhenNothingSelected("No node");
    box.setEditableText(false);
}

// The post is fetched once and kept beside the owner, so notify() can file a request from another
// thread without touching the component.
NodeStackData::NodeStackData(NodeStackItemComponent* ownerEntry, int level, int iconId, bool byPin, juce::Colour colour)
    : owner(ownerEntry), updates(ownerEntry != nullptr ? ownerEntry->updatePost() : nullptr), entryLevel(level),
      icon(iconId), ownedByPin(byPin), tabColour(colour)
{
}

NodeStackData::~NodeStackData()
{
    // The change manager holds this object's address as an observer and must not call it after
    // this point.
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
}

void NodeStackData::notify(const ChangeEvent& event, void*)
{
    if (!MessageThreadPost::onMessageThread())
    {
        // The components are the message thread's; the whole stack is built again there.
        if (updates)
            updates->request(NodeStackContainerComponent::STRUCTURE_CHANGED);
        return;
    }
    // A reaction may delete the entry, and with it the last other reference to this row data:
    // it lives until the reaction has returned.
    const RefPtr<NodeStackData> keepAlive(this);
    handleChange(event);
}

void NodeStackData::observe(NodeItem* item, int eventMask)
{
    if (ChangeManager* changes = ChangeManager::instance())
        changes->observe(item, this, eventMask, nullptr);
}

std::unique_ptr<juce::ComboBox> NodeStackData::createItemTypeComboBox(const char* name, NodePinType outType,
                                                                     NodeType nodeType, NodeGraphType graphType,
                                                                     const char* deleteText) const
{
    auto box = std::make_unique<juce::ComboBox>(name);
    fillTypeComboBox(outType, nodeType, graphType, *box);
    // Only what feeds a pin can be taken away, so an item shown by itself gets the creators alone.
    // An owned item is offered for deletion, a connected one for disconnection.
    if (pin() != nullptr)
    {
        box->addSeparator();
        if (isOwnedByPin())
            box->addItem(deleteText, DELETE_ITEM_ID);
        else
            box->addItem("Disconnect", DISCONNECT_ID);
    }
    return box;
}

// Returns whether the choice was carried out. A creator's index is recovered by subtracting
// FIRST_CREATOR_ID, the reverse of fillTypeComboBox().
bool NodeStackData::itemTypeSelected(int itemId, NodeItem& shown)
{
    NodePin* shownPin = pin();
    // The transaction makes one undo step of the choice. Every branch runs on to endTransaction(),
    // also when the id matches none of them and the result stays false.
    UndoManager::beginTransaction(0);
    bool done = false;
    if (itemId == DISCONNECT_ID && shownPin != nullptr)
    {
        // Recorded while the pin still has its old connection, which the next call removes.
        UndoManager::recordConnectionChange(shownPin, 0);
        shownPin->connectTo(nullptr, 4);
        done = true;
    }
    else if (itemId == DELETE_ITEM_ID && shownPin != nullptr)
    {
        // The deletion is recorded before the item goes, so one undo brings it back.
        UndoManager::recordItemDeleted(&shown, 0);
        // The shown item may be gone after this call, so nothing further down touches it.
        if (NodeItemOwner* owner = shown.owner())
            owner->destroyItem(&shown, true);
        done = true;
    }
    else if (itemId >= FIRST_CREATOR_ID)
        done = NodeTypeRegistry::instance().replace(uint32_t(itemId - FIRST_CREATOR_ID), &shown, true, true) != nullptr;
    UndoManager::endTransaction(0);
    return done;
}

void NodeStackData::setPinTexts(const NodePin& pin)
{
    // Label, group name and description can be null pointers, which become empty texts here.
    titleText = juce::String::fromUTF8(pin.label() != nullptr ? pin.label() : "");
    const NodePinInfo& info = pin.info();
    groupNameText = juce::String::fromUTF8(info.groupName != nullptr ? info.groupName : "");
    descriptionText = juce::String::fromUTF8(info.description != nullptr ? info.description : "");
}

void NodeStackData::setItemTexts(const NodeItem& shown)
{
    const juce::String name = juce::String::fromUTF8(shown.name().c_str());
    const NodePin* shownPin = pin();
    // Without a pin there is no label or group, so the item's name serves as both name and
    // description.
    if (shownPin == nullptr)
    {
        titleText.clear();
        groupNameText.clear();
        itemNameText = name;
        descriptionText = name;
        return;
    }
    setPinTexts(*shownPin);
    // An owned item shows its name only if the pin reports one of its own; otherwise the pin's
    // label in the title has to do. A connected item shows its name in either case.
    const bool namedByPin = isOwnedByPin() && !shownPin->hasOwnName();
    itemNameText = namedByPin ? juce::String() : name;
}

// Row data may be created without an owner entry; this call and the three after it then do
// nothing.
void NodeStackData::refreshOwner()
{
    if (owner != nullptr)
        owner->refresh();
}

void NodeStackData::rebuildOwnerChildren(NodePin* pin)
{
    if (owner != nullptr)
        owner->rebuildChildren(pin);
}

void NodeStackData::refreshOwnerTexts()
{
    if (owner != nullptr)
        owner->refreshTexts();
}

void NodeStackData::repaintOwnerIcon()
{
    if (owner != nullptr)
        owner->repaintIcon();
}
