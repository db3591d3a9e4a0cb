#pragma once
// One recorded change each: enough state to put one aspect of one item back as it was.
// Actions name items by id, resolved through the undo manager's id map when they execute, so
// they reach whatever object stands for the item at that time.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nodes/AttributeIds.h"
#include "nodes/AttributeValue.h"
#include "nodes/RefCounter.h"
#include "nodes/UndoManager.h"

class NodeItem;
class NodePin;
class Node;

enum UndoActionKind : int32_t
{
    UNDO_MARKER = 0,
    UNDO_ATTRIBUTE = 1,
    UNDO_EVALUATE = 2,
    UNDO_DELETED = 3,
    UNDO_CREATED = 4,
    UNDO_POSITION = 5,
    UNDO_CONNECTION = 6,
    UNDO_TIME = 7,
    UNDO_GROUPED = 8,
    UNDO_UNGROUPED = 9,
};

// A static pin by the id of its pin info, a dynamic pin by id 0 and its name.
struct PinKey
{
    int32_t pinId = 0;
    std::string pinName;

    static PinKey of(const NodePin& pin);
};

// The destination node's pin named by the key was connected to the source item.
struct ConnectionRecord
{
    int32_t sourceItemId;
    int32_t destinationNodeId;
    PinKey pin;
};

class UndoAction : public RefCounter
{
public:
    int32_t kind;
    int32_t itemId;
    // A copy owned by the undo manager's scratch graph (deletion and connection actions).
    NodeItem* savedItem = nullptr;
    // (id the item had, its copy inside savedItem): every item of a saved tree, so that the ids
    // recorded for a deleted graph, its linkers and the value nodes its pins hold resolve to the
    // re-created items.
    std::vector<std::pair<int32_t, const NodeItem*>> savedTree;
    bool beginsTransaction = false;

    UndoAction(int32_t actionKind, int32_t id) : kind(actionKind), itemId(id) {}
};

class AttributeUndoAction : public UndoAction
{
public:
    AttributeId attributeId;
    AttributeValue value;

    AttributeUndoAction(int32_t id, AttributeId attribute, const AttributeValue& copied)
        : UndoAction(UNDO_ATTRIBUTE, id), attributeId(attribute), value(copied)
    {
    }
};

class FloatUndoAction : public UndoAction
{
public:
    float values[2];

    FloatUndoAction(int32_t actionKind, int32_t id, float first, float second)
        : UndoAction(actionKind, id), values{first, second}
    {
    }
};

class ConnectionUndoAction : public UndoAction
{
public:
    int32_t connectedItemId = 0;
    PinKey pin;

    ConnectionUndoAction(int32_t nodeId, PinKey key) : UndoAction(UNDO_CONNECTION, nodeId), pin(std::move(key)) {}
};

class DeletedNodeUndoAction : public UndoAction
{
public:
    int32_t ownerId = 0;
    PinKey ownerPin;
    std::vector<ConnectionRecord> connections;

    DeletedNodeUndoAction() : UndoAction(UNDO_DELETED, 0) {}
};

// A linker of a dissolved group: every id that named it, its name and place, and the item its
// input read (outside the group for an input linker, inside for an output linker), by which the
// group made again finds the linker that stands for it.
struct LinkerRecord
{
    std::vector<int32_t> ids;
    std::string name;
    Vec2f position;
    int32_t connectedId;
    bool output;
};

// The items an ungrouping moved out of a group (by the ids they had inside it, which follow them
// out, and their places there), and what named the group: undoing the ungrouping gives the
// group it makes again the old group's ids, name, place, collapse state and linkers, so the
// scene is as it was and older actions still find their items.
class UngroupedUndoAction : public UndoAction
{
public:
    std::vector<int32_t> movedIds;
    std::vector<Vec2f> movedPositions;
    std::vector<int32_t> groupIds;
    std::string groupName;
    Vec2f groupPosition{0.0f, 0.0f};
    int groupCollapseState = 0;
    std::vector<LinkerRecord> linkers;

    UngroupedUndoAction(int32_t graphId, std::vector<int32_t> ids)
        : UndoAction(UNDO_UNGROUPED, graphId), movedIds(std::move(ids))
    {
    }
};

// Executes an action while the undo manager replays (selector 1 undo, 2 redo); true when it
// changed something.
bool executeUndoAction(UndoListSelector selector, UndoAction& action);

// Fills a deletion action for an item that is about to be deleted: its connections, a copy in
// the scratch graph and its owner.
void fillDeletedItemAction(DeletedNodeUndoAction& action, NodeItem& item);
// A copy of the item in the scratch graph for the action, without its loadable file data.
void saveItemCopy(UndoAction& action, const NodeItem& item);
void releaseFileDataOfTree(NodeItem& item);
// The static or dynamic pin the key names, or null.
NodePin* findPin(Node& node, const PinKey& key);
// The name of the item the action's id maps to, or the empty text.
std::string itemName(const UndoAction& action);
