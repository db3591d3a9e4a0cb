/*
 * Turns single changes of a node scene into reversible actions and carries those actions out when
 * a step is undone or redone. The record methods store what is needed to reverse a change and pass
 * it to the undo manager; executeUndoAction later resolves the stored ids, puts the old state back
 * and records the inverse. The selector runs through the whole path: 0 is a user edit, 1 sends the
 * inverse of an undo to the redo list, and 2 sends the inverse of a redo to the undo list. Deleted
 * items and pin-owned values are kept as copies in the scratch graph, and re-creating one maps its
 * old ids to the new objects. Outside an open transaction the record methods do nothing.
 */
#include "nodes/UndoActions.h"

#include <set>

#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ChangeManager.h"
#include "nodes/GraphEditing.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NullObjects.h"
#include "nodes/RootNodeGraph.h"

namespace undoActionsDetail
{
bool recording()
{
    return UndoManager::isInTransaction();
}

const UndoAction* lastEntry(UndoListSelector selector)
{
    // Selector 1 reads the redo list, 0 and 2 the undo list. This must match the choice the undo
    // manager makes when it adds an action, or the caller looks at the wrong predecessor.
    const std::vector<const UndoAction*> entries =
        selector == 1 ? UndoManager::redoEntries() : UndoManager::undoEntries();
    return entries.empty() ? nullptr : entries.back();
}

void addConnection(DeletedNodeUndoAction& action, NodeItem* source, NodePin& pin)
{
    // The ids are resolved again when the connection is restored, so both ends are registered here
    // in case no earlier action has named them.
    action.connections.push_back(ConnectionRecord{source->id(), pin.node()->id(), PinKey::of(pin)});
    UndoManager::registerItem(source);
    UndoManager::registerItem(pin.node());
}

// Collects connections in both directions. A node reads through its own pins and is itself the
// output; a graph reads through the input pin of each input linker, and its output linkers are
// what outside pins read.
void recordConnectionsOfDeleted(DeletedNodeUndoAction& action, NodeItem& item)
{
    std::vector<NodePin*> inputs;
    std::vector<Node*> outputs;
    if (item.isNode())
    {
        Node& node = static_cast<Node&>(item);
        for (uint32_t i = 0; i < node.pinCount(); ++i)
            inputs.push_back(node.pinByIndex(i));
        outputs.push_back(&node);
    }
    else
    {
        NodeGraph& graph = static_cast<NodeGraph&>(item);
        for (Node* linker : graph.inputLinkers())
            if (NodePin* pin = linker->findPin(P_INPUT))
                inputs.push_back(pin);
        outputs = graph.outputLinkers();
    }
    // A value owned by the pin is left out because it belongs to the saved tree and comes back
    // with the copy.
    for (NodePin* pin : inputs)
        if (pin->ownedItem() == nullptr && pin->connectedItem() != nullptr)
            addConnection(action, pin->connectedItem(), *pin);
    // One record per reading pin: an output read by three pins yields three records.
    for (Node* output : outputs)
        for (NodePin* reader : output->destinations())
            addConnection(action, output, *reader);
}

// Copies the saved item into its owner again and maps every id the saved tree stood for.
NodeItem* recreate(UndoAction& action, NodeItemOwner& owner)
{
    ItemCopyMap copies;
    // Seeding each saved item with null lets the loop below tell which ones the copy produced; an
    // item left at null gets no id mapping.
    for (const auto& entry : action.savedTree)
        copies[entry.second] = nullptr;
    NodeItem* created = owner.copyItem(action.savedItem, 3, &copies, false);
    if (created != nullptr)
    {
        UndoManager::registerItem(created);
        // Several old ids can share one saved item. With entries (12, X) and (7, X), both 12 and 7
        // end up naming the new copy of X.
        for (const auto& [oldId, saved] : action.savedTree)
            if (NodeItem* copy = copies[saved])
                UndoManager::mapId(oldId, copy);
    }
    return created;
}

// Reverses a deletion in a fixed order: copy the item into its owner, destroy the saved copy,
// reconnect, then record the creation as the inverse. An owner that no longer resolves, or an
// action without a saved copy, gives false and records nothing.
bool recreateDeleted(UndoListSelector selector, DeletedNodeUndoAction& action)
{
    NodeItem* owner = UndoManager::itemById(action.ownerId);
    NodeItem* created = nullptr;
    if (owner != nullptr && action.savedItem != nullptr)
    {
        if (owner->isNode())
        {
            if (NodePin* pin = findPin(static_cast<Node&>(*owner), action.ownerPin))
                created = recreate(action, *pin);
        }
        else
            created = recreate(action, static_cast<NodeGraph&>(*owner));
    }
    // Has to follow recreate, which reads the saved item and its tree; dropping clears both. It
    // also runs when re-creation failed, so the scratch graph does not keep the copy.
    UndoManager::dropSavedItem(action);
    if (created == nullptr)
        return false;
    while (!action.connections.empty())
    {
        const ConnectionRecord record = action.connections.back();
        action.connections.pop_back();
        // Looked up after recreate has mapped the old ids, so a record that names the deleted item
        // finds the new object.
        NodeItem* source = UndoManager::itemById(record.sourceItemId);
        NodeItem* destination = UndoManager::itemById(record.destinationNodeId);
        // An end that cannot be resolved loses just this connection; the remaining records are
        // still processed.
        if (source == nullptr || destination == nullptr || !destination->isNode())
            continue;
        if (NodePin* pin = findPin(static_cast<Node&>(*destination), record.pin))
            pin->connectTo(source->isNode() ? static_cast<Node*>(source) : nullptr, 3);
    }
    UndoManager::recordItemCreated(created, selector);
    return true;
}

bool restoreConnection(UndoListSelector selector, ConnectionUndoAction& action, NodeItem& item)
{
    if (!item.isNode())
        return true;
    NodePin* pin = findPin(static_cast<Node&>(item), action.pin);
    if (pin == nullptr)
        return true;
    // Reads the pin's present content for the inverse, so it must come before the pin is changed
    // below.
    UndoManager::recordConnectionChange(pin, selector);
    // A saved copy means the pin owned its value, which is rebuilt in the pin. Otherwise the pin
    // held a connection or nothing.
    if (action.savedItem != nullptr)
    {
        recreate(action, *pin);
        UndoManager::dropSavedItem(action);
    }
    else
    {
        // For a pin that held nothing the stored id is 0, which resolves to null, and connectTo
        // then receives null.
        NodeItem* target = UndoManager::itemById(action.connectedItemId);
        pin->connectTo(target != nullptr && target->isNode() ? static_cast<Node*>(target) : nullptr, 3);
    }
    return true;
}

bool undoGrouping(UndoListSelector selector, NodeItem& item)
{
    NodeItemOwner* owner = item.owner();
    // Just a group that sits directly in another graph can be dissolved; a graph owned by a pin is
    // refused before anything is recorded.
    if (item.isNode() || owner == nullptr || owner->isPin)
        return false;
    NodeGraph& graph = static_cast<NodeGraph&>(*owner);
    // The inverse lists the group's items, places and linkers, so it is taken while the group
    // still holds them.
    UndoManager::recordUngrouped(static_cast<NodeGraph*>(&item), selector);
    GraphEditing::ungroup(graph, static_cast<NodeGraph*>(&item), false, false, nullptr);
    return true;
}

// Every id that names the item: its own and those of the items it stands for.
std::vector<int32_t> idsNaming(NodeItem& item)
{
    // Registering first guarantees that the item's own id is in the result even if no action has
    // named it yet.
    UndoManager::registerItem(&item);
    return UndoManager::idsMappedTo(&item);
}

void recordLinker(UngroupedUndoAction& action, Node& linker, bool output)
{
    NodePin* input = linker.findPin(P_INPUT);
    // A linker is recognised later by the item it reads. One with no input pin, with a value of
    // its own or with nothing connected cannot be matched and gets no record.
    Node* connected = input != nullptr && input->ownedItem() == nullptr ? input->connectedItem() : nullptr;
    if (connected == nullptr)
        return;
    UndoManager::registerItem(connected);
    action.linkers.push_back(
        LinkerRecord{idsNaming(linker), linker.name(), linker.position(), connected->id(), output});
}

// The group made again takes the ids, name and linkers of the group that was ungrouped.
void restoreGroupIdentity(const UngroupedUndoAction& action, NodeGraph& group)
{
    // Actions recorded before the ungrouping name the old group by these ids; from here on they
    // reach the new one.
    for (int32_t id : action.groupIds)
        UndoManager::mapId(id, &group);
    group.setName(action.groupName);
    group.setPosition(action.groupPosition);
    group.setCollapseState(action.groupCollapseState);
    for (size_t i = 0; i < action.movedIds.size() && i < action.movedPositions.size(); ++i)
    {
        NodeItem* moved = UndoManager::itemById(action.movedIds[i]);
        // Positions recorded inside the old group apply just to items that really landed in the
        // new one; others keep their place.
        if (moved != nullptr && moved->owner() == &group)
            moved->setPosition(action.movedPositions[i]);
    }
    // Keeps two records from taking the same linker. If linkers A and B both read item 5, the
    // first record claims A; the second fails to insert A and moves on to B.
    std::set<const Node*> claimed;
    for (const LinkerRecord& record : action.linkers)
    {
        const NodeItem* connected = UndoManager::itemById(record.connectedId);
        for (Node* linker : record.output ? group.outputLinkers() : group.inputLinkers())
        {
            NodePin* input = linker->findPin(P_INPUT);
            // The insert stands last so that a linker is claimed only once its connection matches.
            // Moved to the front, it would use up linkers that belong to later records.
            if (connected == nullptr || input == nullptr || input->connectedItem() != connected ||
                !claimed.insert(linker).second)
                continue;
            for (int32_t id : record.ids)
                UndoManager::mapId(id, linker);
            linker->setName(record.name);
            linker->setPosition(record.position);
            break;
        }
    }
}

bool undoUngrouping(UndoListSelector selector, UngroupedUndoAction& action, NodeItem& item)
{
    std::vector<NodeItem*> items;
    // These are the ids the items had inside the group; the moved-items listener made them follow
    // the items out.
    for (int32_t id : action.movedIds)
        if (NodeItem* moved = UndoManager::itemById(id))
            items.push_back(moved);
    ChangeManager* manager = ChangeManager::instance();
    if (manager != nullptr)
        manager->clearSelection();
    NodeGraph& graph = item.isGraph() ? static_cast<NodeGraph&>(item) : nullNodeGraph();
    NodeGraph* group = GraphEditing::groupItems(graph, items, false);
    if (group != nullptr)
    {
        // Grouping creates a new object with its own ids, so the old identity is laid over it
        // before it is selected and recorded.
        restoreGroupIdentity(action, *group);
        if (manager != nullptr)
            manager->select(group, true, false);
        UndoManager::recordGrouped(group, selector);
    }
    return true;
}
} // namespace undoActionsDetail

PinKey PinKey::of(const NodePin& pin)
{
    // The two forms exclude each other: a pin with its own name gets id 0 and that name, another
    // pin gets its id and an empty name.
    if (pin.hasOwnName())
        return PinKey{0, pin.name()};
    return PinKey{int32_t(pin.id()), std::string()};
}

NodePin* findPin(Node& node, const PinKey& key)
{
    // A non-zero id decides alone and the name is ignored. With id 0 the name is compared with the
    // static pins first, then with the dynamic ones.
    if (key.pinId != 0)
        return node.pinById(PinId(key.pinId));
    for (uint32_t i = 0; i < node.staticPinCount(); ++i)
        if (NodePin* pin = node.pinByIndex(i); key.pinName == pin->info().name)
            return pin;
    for (NodePin* pin : node.dynamicPinList())
        if (key.pinName == pin->name())
            return pin;
    return nullptr;
}

std::string itemName(const UndoAction& action)
{
    return UndoManager::itemNameById(action.itemId);
}

// Walks down the ownership tree: a node owns items through its pins, a graph owns them directly.
// Connected items that are not owned are not visited.
void releaseFileDataOfTree(NodeItem& item)
{
    item.releaseFileData();
    if (item.isNode())
    {
        Node& node = static_cast<Node&>(item);
        for (uint32_t i = 0; i < node.pinCount(); ++i)
            if (NodeItem* owned = node.pinByIndex(i)->ownedItem())
                releaseFileDataOfTree(*owned);
    }
    else
        for (const auto& entry : static_cast<NodeGraph&>(item).ownedItems())
            releaseFileDataOfTree(*entry.first);
}

void saveItemCopy(UndoAction& action, const NodeItem& item)
{
    // Without a scratch graph the action keeps no copy, and a deletion recorded that way cannot be
    // re-created.
    RootNodeGraph* scratch = UndoManager::scratchGraph();
    if (scratch == nullptr)
        return;
    // Pin-owned items too: edits of a pin's value name the value node by its id.
    std::vector<const NodeItem*> tree;
    GraphEditing::collectOwnedTree(item, tree);
    ItemCopyMap copies;
    // The keys ask for the copy of each member, so that ids can be paired with copies below; null
    // marks a member without one.
    for (const NodeItem* member : tree)
        copies[member] = nullptr;
    action.savedItem = scratch->copyItem(&item, 0, &copies, false);
    if (action.savedItem == nullptr)
        return;
    for (const NodeItem* member : tree)
        if (const NodeItem* copy = copies[member])
        {
            action.savedTree.emplace_back(member->id(), copy);
            // Older actions may name the item by the ids of the items it re-created.
            for (int32_t id : UndoManager::idsMappedTo(member))
                if (id != member->id())
                    action.savedTree.emplace_back(id, copy);
        }
    // Works on the copy, so the item being recorded keeps its data.
    releaseFileDataOfTree(*action.savedItem);
}

// Must run before the item is destroyed, since connections, content and owner are all read from
// the live item. An item without an owner leaves ownerId at 0, which resolves to nothing on undo.
void fillDeletedItemAction(DeletedNodeUndoAction& action, NodeItem& item)
{
    NodeItemOwner* owner = item.owner();
    // An item owned by a pin has no connection records; the owner pin's key is enough to put it
    // back.
    if (owner != nullptr && !owner->isPin)
        undoActionsDetail::recordConnectionsOfDeleted(action, item);
    saveItemCopy(action, item);
    if (owner == nullptr)
        return;
    if (owner->isPin)
    {
        NodePin& pin = static_cast<NodePin&>(*owner);
        action.ownerId = pin.node()->id();
        action.ownerPin = PinKey::of(pin);
        UndoManager::registerItem(pin.node());
    }
    else
    {
        NodeGraph& graph = static_cast<NodeGraph&>(*owner);
        action.ownerId = graph.id();
        UndoManager::registerItem(&graph);
    }
}

bool executeUndoAction(UndoListSelector selector, UndoAction& action)
{
    using namespace undoActionsDetail;
    NodeItem* item = nullptr;
    // Deletion actions carry id 0 because their item no longer exists; they find their way through
    // the owner's id instead.
    if (action.itemId != 0)
    {
        item = UndoManager::itemById(action.itemId);
        if (item == nullptr)
        {
            Log::error("Item for undo action missing");
            return false;
        }
    }
    switch (action.kind)
    {
        case UNDO_ATTRIBUTE:
        {
            auto& attribute = static_cast<AttributeUndoAction&>(action);
            // The inverse takes the attribute's current value, so recording comes before the
            // assignment. The position, time and creation cases keep the same order.
            UndoManager::recordAttributeChange(item, attribute.attributeId, selector);
            item->setAttrValue(attribute.attributeId, attribute.value, 0);
            return true;
        }
        // Returns false because evaluating changes no recorded state; the attribute actions of the
        // same step report the change.
        case UNDO_EVALUATE: item->evaluate(false); return false;
        case UNDO_DELETED: return recreateDeleted(selector, static_cast<DeletedNodeUndoAction&>(action));
        case UNDO_CREATED:
            UndoManager::recordItemDeleted(item, selector);
            // The inverse holds a full copy by now, so the item can go.
            if (item->owner() != nullptr)
                item->owner()->destroyItem(item, false);
            return true;
        case UNDO_POSITION:
        {
            auto& position = static_cast<FloatUndoAction&>(action);
            UndoManager::recordPositionChange(item, selector);
            item->setPosition(Vec2f{position.values[0], position.values[1]});
            return true;
        }
        case UNDO_CONNECTION:
            return restoreConnection(selector, static_cast<ConnectionUndoAction&>(action), *item);
        case UNDO_TIME:
        {
            if (item->isNode() || static_cast<NodeGraph*>(item)->asRootGraph() == nullptr)
                return false;
            RootNodeGraph* root = static_cast<NodeGraph*>(item)->asRootGraph();
            UndoManager::recordTimeChange(root, selector);
            root->updateTime(static_cast<FloatUndoAction&>(action).values[0], false);
            return true;
        }
        case UNDO_GROUPED: return undoGrouping(selector, *item);
        case UNDO_UNGROUPED: return undoUngrouping(selector, static_cast<UngroupedUndoAction&>(action), *item);
        default: return false;
    }
}

void UndoManager::recordAttributeChange(NodeItem* item, AttributeId id, UndoListSelector selector)
{
    if (!undoActionsDetail::recording())
        return;
    // A null item is recorded against the shared null object, so the calls below have something to
    // read.
    if (item == nullptr)
        item = &nullItem();
    // When a merged step already holds this attribute, its older value is the one undo should
    // return to, so the newer one is not stored.
    if (mergedAlready(UNDO_ATTRIBUTE, item->id(), id))
        return;
    registerItem(item);
    const UndoAction* last = undoActionsDetail::lastEntry(selector);
    // Steps replay from back to front, so an evaluation placed before a run of attribute changes
    // executes after them. Changing attributes a and b of one item stores evaluate, a, b and
    // undoes b, a, evaluate: one evaluation for the run. A marker at the end of the list also
    // starts a new run.
    if (last == nullptr || last->kind != UNDO_ATTRIBUTE || last->itemId != item->id())
        addAction(selector, new UndoAction(UNDO_EVALUATE, item->id()));
    addAction(selector, new AttributeUndoAction(item->id(), id, item->attributes().valueById(id)));
}

void UndoManager::recordPositionChange(NodeItem* item, UndoListSelector selector)
{
    if (!undoActionsDetail::recording())
        return;
    if (item == nullptr)
        item = &nullItem();
    if (mergedAlready(UNDO_POSITION, item->id(), A_UNKNOWN))
        return;
    registerItem(item);
    addAction(selector, new FloatUndoAction(UNDO_POSITION, item->id(), item->position().x, item->position().y));
}

void UndoManager::recordTimeChange(RootNodeGraph* graph, UndoListSelector selector)
{
    if (!undoActionsDetail::recording() || graph == nullptr)
        return;
    if (mergedAlready(UNDO_TIME, graph->id(), A_UNKNOWN))
        return;
    registerItem(graph);
    // Time needs one number; the second is filler, and the replay reads just values[0].
    addAction(selector, new FloatUndoAction(UNDO_TIME, graph->id(), graph->time(), 0.0f));
}

void UndoManager::recordItemCreated(NodeItem* item, UndoListSelector selector)
{
    if (!undoActionsDetail::recording() || item == nullptr)
        return;
    registerItem(item);
    addAction(selector, new UndoAction(UNDO_CREATED, item->id()));
}

void UndoManager::recordItemDeleted(NodeItem* item, UndoListSelector selector)
{
    if (!undoActionsDetail::recording() || item == nullptr)
        return;
    // Held by a reference while it is being filled, then shared with the list, which takes its own
    // reference.
    RefPtr<DeletedNodeUndoAction> action(new DeletedNodeUndoAction());
    fillDeletedItemAction(*action, *item);
    addAction(selector, action.get());
}

void UndoManager::recordConnectionChange(NodePin* pin, UndoListSelector selector)
{
    if (!undoActionsDetail::recording() || pin == nullptr)
        return;
    RefPtr<ConnectionUndoAction> action(new ConnectionUndoAction(pin->node()->id(), PinKey::of(*pin)));
    // A value owned by the pin is lost when the pin changes, so it is copied; a connected node
    // lives on elsewhere and its id suffices. An empty pin leaves both fields unset.
    if (NodeItem* owned = pin->ownedItem())
        saveItemCopy(*action, *owned);
    else if (Node* connected = pin->connectedItem())
    {
        action->connectedItemId = connected->id();
        registerItem(connected);
    }
    registerItem(pin->node());
    addAction(selector, action.get());
}

void UndoManager::recordGrouped(NodeGraph* group, UndoListSelector selector)
{
    if (!undoActionsDetail::recording() || group == nullptr)
        return;
    registerItem(group);
    addAction(selector, new UndoAction(UNDO_GROUPED, group->id()));
}

void UndoManager::recordUngrouped(NodeGraph* group, UndoListSelector selector)
{
    using namespace undoActionsDetail;
    if (!recording() || group == nullptr || group->owner() == nullptr || group->owner()->isPin)
        return;
    NodeGraph& graph = static_cast<NodeGraph&>(*group->owner());
    // The ids of the items inside follow them out: the move maps them to the items outside.
    std::vector<int32_t> ids;
    std::vector<Vec2f> positions;
    for (const auto& entry : group->ownedItems())
        if (!entry.first->isLinker())
        {
            registerItem(entry.first);
            ids.push_back(entry.first->id());
            positions.push_back(entry.first->position());
        }
    // The ids and positions were filled in step, so index i in one belongs to index i in the
    // other.
    RefPtr<UngroupedUndoAction> action(new UngroupedUndoAction(graph.id(), std::move(ids)));
    action->movedPositions = std::move(positions);
    action->groupIds = idsNaming(*group);
    action->groupName = group->name();
    action->groupPosition = group->position();
    action->groupCollapseState = group->collapseState();
    for (Node* linker : group->inputLinkers())
        recordLinker(*action, *linker, false);
    for (Node* linker : group->outputLinkers())
        recordLinker(*action, *linker, true);
    registerItem(&graph);
    addAction(selector, action.get());
}
