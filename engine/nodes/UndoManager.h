#pragma once
// The process-wide record of user edits of the node tree: undo actions grouped into
// transactions on an undo list and a redo list, replayed backwards for undo and redo. Replaying
// an action records its inverse on the opposite list. It starts disabled: nothing is recorded
// until reset() is called.

#include <cstdint>
#include <string>
#include <vector>

#include "nodes/AttributeIds.h"
#include "nodes/NodeItemOwner.h"

class NodeGraph;
class NodeItem;
class NodePin;
class RootNodeGraph;
class UndoAction;

enum UndoMode : int32_t
{
    UNDO_IDLE = 0,
    UNDO_UNDOING = 1,
    UNDO_REDOING = 2,
    UNDO_DISABLED = 3,
};

// The list argument of the record operations: 0 a user edit (empties the redo list), 1 the redo
// list (while undoing), 2 the undo list keeping the redo list (while redoing).
using UndoListSelector = int;

class UndoManager
{
public:
    static void reset();
    static void shutdown();
    static UndoMode mode();
    static bool isInTransaction();
    static bool canUndo();
    static bool canRedo();
    // True when an executed action changed something (the caller then flushes).
    static bool undo();
    static bool redo();
    static int suspend();
    static void restoreMode(int mode);

    static void resetMerge();
    // The clock of the merge deadlines, in milliseconds; null restores the system clock. Tests
    // set one of their own so that they need not wait for a merge window to pass.
    using Clock = int64_t (*)();
    static void setClock(Clock clock);
    static void beginTransaction(UndoListSelector selector);
    // Changes of one attribute or position by the same component within the time merge into the
    // transaction that began the interaction.
    static void beginMergeableTransaction(const void* component, int milliseconds, int key);
    static int64_t setMergeState(const void* component, int milliseconds, int key);
    static void endTransaction(UndoListSelector selector);
    static void discardTransaction();

    // Each must be called before the change it records.
    static void recordAttributeChange(NodeItem* item, AttributeId id, UndoListSelector selector);
    static void recordPositionChange(NodeItem* item, UndoListSelector selector);
    static void recordTimeChange(RootNodeGraph* graph, UndoListSelector selector);
    static void recordItemCreated(NodeItem* item, UndoListSelector selector);
    static void recordItemDeleted(NodeItem* item, UndoListSelector selector);
    static void recordConnectionChange(NodePin* pin, UndoListSelector selector);
    static void recordGrouped(NodeGraph* group, UndoListSelector selector);
    // Before the group, owned by a graph, is ungrouped: its items, ids, name and linkers.
    static void recordUngrouped(NodeGraph* group, UndoListSelector selector);
    static void recordConnectionDuringReplay(NodePin* pin);

    // Actions name items by id; the map resolves an id to the item that stands for it now.
    static void registerItem(NodeItem* item);
    static void mapId(int32_t id, NodeItem* item);
    static NodeItem* itemById(int32_t id);
    static void refreshItem(NodeItem* item);
    static void forgetItem(NodeItem* item);
    static std::string itemNameById(int32_t id);
    // Every id that resolves to the item now (its own and those of items it re-created).
    static std::vector<int32_t> idsMappedTo(const NodeItem* item);
    static void dropSavedItem(UndoAction& action);
    // Every id that maps to a destroyed item is dropped (items call it as they die).
    static void itemDestroyed(const NodeItem* item);
    // Grouping and ungrouping moved items into copies: every id that resolved to a source now
    // resolves to its copy (reset() registers it with the graph editing).
    static void itemsMoved(const ItemCopyMap& moved);

    // The graph that owns the copies kept for re-creation; null while disabled.
    static RootNodeGraph* scratchGraph();
    // The step limit comes from the application preferences; without a reader it is 1000.
    static void setStepLimitReader(int (*reader)());
    // The entries of a list, oldest first (for inspection).
    static std::vector<const UndoAction*> undoEntries();
    static std::vector<const UndoAction*> redoEntries();

    // Appends an action to the list the selector chooses (the record operations use it).
    static void addAction(UndoListSelector selector, UndoAction* action);
    // Whether a merged interaction already holds the state from before it began.
    static bool mergedAlready(int32_t kind, int32_t itemId, AttributeId attributeId);

private:
    static void openTransaction(UndoListSelector selector);
    static bool replay(int which);
};
