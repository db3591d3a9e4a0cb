/*
 * Keeps the undo and redo lists, groups their actions into steps, and maintains the map from ids
 * to live items through which actions find their targets. Opening a transaction appends a marker;
 * the first action replaces it and inherits its flag as the start of a step. Replay takes actions
 * from the back of one list until it has run a flagged one, while the inverses collect in a
 * transaction on the other list. All of this works on one shared state, including the scratch
 * graph that owns the saved copies. Call reset before use, as recording is disabled until then,
 * and pair each begin with an end.
 */
#include "nodes/UndoManager.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <optional>

#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ChangeManager.h"
#include "nodes/GraphEditing.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/RootNodeGraph.h"
#include "nodes/UndoActions.h"

namespace undoManagerDetail
{
using Entries = std::list<RefPtr<UndoAction>>;

int defaultStepLimit()
{
    return 1000;
}

// The open transactions are iterators to their first entry, outermost at the front and innermost
// at the back. Several ids may name one item, so idsOfItem is the reverse of items and both must
// change together.
struct State
{
    UndoMode mode = UNDO_DISABLED;
    Entries undoList;
    Entries redoList;
    std::vector<Entries::iterator> transactions;
    bool mergeActive = false;
    const void* mergeComponent = nullptr;
    int mergeKey = 0;
    int64_t mergeDeadline = -1;
    std::map<int32_t, NodeItem*> items;
    std::multimap<const NodeItem*, int32_t> idsOfItem;
    std::unique_ptr<RootNodeGraph> scratch;
    int (*stepLimit)() = &defaultStepLimit;
};

// Never destroyed: items that die during process exit (the null objects) still report here.
State& state()
{
    static State* instance = new State();
    return *instance;
}

// Selector 1 means an undo is running and its inverses go to the redo list. User edits (0) and
// redo (2) both write to the undo list.
Entries& listFor(UndoListSelector selector)
{
    return selector == 1 ? state().redoList : state().undoList;
}

UndoManager::Clock& mergeClock()
{
    static UndoManager::Clock clock = nullptr;
    return clock;
}

int64_t nowMilliseconds()
{
    // An installed clock replaces the system time, and setting it to null brings the system time
    // back.
    if (UndoManager::Clock clock = mergeClock())
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void unmap(int32_t id)
{
    State& s = state();
    auto found = s.items.find(id);
    if (found == s.items.end())
        return;
    // The item may have other ids, so the exact pair is searched for and just that one removed
    // from the reverse map.
    auto range = s.idsOfItem.equal_range(found->second);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == id)
        {
            s.idsOfItem.erase(it);
            break;
        }
    s.items.erase(found);
}

// Removing an entry forgets and destroys the copy its action keeps.
void dropEntry(Entries& list, Entries::iterator entry)
{
    UndoManager::dropSavedItem(**entry);
    list.erase(entry);
}

void clearList(Entries& list)
{
    while (!list.empty())
        dropEntry(list, std::prev(list.end()));
}

bool isOpenTransactionStart(Entries::iterator entry)
{
    const auto& open = state().transactions;
    // Compares positions in the list, not actions, so it also recognises a marker that has not
    // been replaced yet.
    return std::find(open.begin(), open.end(), entry) != open.end();
}
} // namespace undoManagerDetail

void UndoManager::reset()
{
    using namespace undoManagerDetail;
    State& s = state();
    // The lists go first: dropping an entry destroys its copy through the owner, so the scratch
    // graph must still exist.
    clearList(s.undoList);
    clearList(s.redoList);
    s.transactions.clear();
    s.items.clear();
    s.idsOfItem.clear();
    s.scratch.reset();
    s.scratch = std::make_unique<RootNodeGraph>();
    s.scratch->setName("undo deleted nodes");
    // From here on, items moved between graphs take their ids along.
    GraphEditing::setMovedItemsListener(&UndoManager::itemsMoved);
    s.mode = UNDO_IDLE;
}

void UndoManager::shutdown()
{
    using namespace undoManagerDetail;
    State& s = state();
    // Disabling first keeps the teardown below from recording actions. With the maps emptied
    // early, itemDestroyed has nothing to look up and returns at once.
    s.mode = UNDO_DISABLED;
    GraphEditing::setMovedItemsListener(nullptr);
    s.transactions.clear();
    s.items.clear();
    s.idsOfItem.clear();
    clearList(s.undoList);
    clearList(s.redoList);
    s.scratch.reset();
    s.items.clear();
    s.idsOfItem.clear();
}

UndoMode UndoManager::mode()
{
    return undoManagerDetail::state().mode;
}

bool UndoManager::isInTransaction()
{
    return mode() != UNDO_DISABLED && !undoManagerDetail::state().transactions.empty();
}

bool UndoManager::canUndo()
{
    return !undoManagerDetail::state().undoList.empty();
}

bool UndoManager::canRedo()
{
    return !undoManagerDetail::state().redoList.empty();
}

bool UndoManager::undo()
{
    return replay(1);
}

bool UndoManager::redo()
{
    return replay(2);
}

int UndoManager::suspend()
{
    // The caller keeps the previous mode for restoreMode, so nested suspensions unwind correctly
    // when restored in reverse order. Begin and end calls are ignored while suspended, so a pair
    // must not straddle the change.
    const int previous = mode();
    undoManagerDetail::state().mode = UNDO_DISABLED;
    return previous;
}

void UndoManager::restoreMode(int newMode)
{
    undoManagerDetail::state().mode = UndoMode(newMode);
}

void UndoManager::resetMerge()
{
    undoManagerDetail::State& s = undoManagerDetail::state();
    s.mergeActive = false;
    // With no component remembered, the next mergeable transaction cannot match and starts a step
    // of its own.
    s.mergeComponent = nullptr;
    s.mergeDeadline = -1;
    s.mergeKey = 0;
}

void UndoManager::setClock(Clock clock)
{
    undoManagerDetail::mergeClock() = clock;
}

void UndoManager::beginTransaction(UndoListSelector selector)
{
    resetMerge();
    openTransaction(selector);
}

int64_t UndoManager::setMergeState(const void* component, int milliseconds, int key)
{
    undoManagerDetail::State& s = undoManagerDetail::state();
    const int64_t now = undoManagerDetail::nowMilliseconds();
    // Compared before the fields are overwritten. With a 500 ms window opened at 1000, the
    // deadline is 1500: the same component and key at 1400 merge and move the deadline to 1900,
    // while a call at exactly 1500 does not merge. A deadline of -1 becomes the largest unsigned
    // value, so a window of 0 ms does not expire.
    s.mergeActive = component != nullptr && component == s.mergeComponent && key == s.mergeKey &&
                    uint64_t(now) < uint64_t(s.mergeDeadline);
    s.mergeComponent = component;
    s.mergeKey = key;
    s.mergeDeadline = milliseconds == 0 ? -1 : now + milliseconds;
    return s.mergeDeadline;
}

void UndoManager::beginMergeableTransaction(const void* component, int milliseconds, int key)
{
    setMergeState(component, milliseconds, key);
    openTransaction(0);
}

void UndoManager::openTransaction(UndoListSelector selector)
{
    undoManagerDetail::State& s = undoManagerDetail::state();
    if (s.mode == UNDO_DISABLED)
        return;
    RefPtr<UndoAction> marker(new UndoAction(UNDO_MARKER, 0));
    // Only the outermost transaction starts a step; nested ones are undone together with it.
    marker->beginsTransaction = s.transactions.empty();
    undoManagerDetail::Entries& list = undoManagerDetail::listFor(selector);
    list.push_back(marker);
    // List iterators stay valid while other entries come and go, which is why positions can be
    // kept here.
    s.transactions.push_back(std::prev(list.end()));
}

void UndoManager::endTransaction(UndoListSelector selector)
{
    undoManagerDetail::State& s = undoManagerDetail::state();
    if (s.mode == UNDO_DISABLED)
        return;
    if (s.transactions.empty())
    {
        if (s.mode == UNDO_IDLE)
            Log::error("endTransaction() called with no active transaction");
        return;
    }
    undoManagerDetail::Entries& list = undoManagerDetail::listFor(selector);
    // A marker still at the end means that nothing was recorded, so no empty step remains. A
    // merged edit whose actions were all skipped ends this way too, and the earlier step covers
    // it.
    if (!list.empty() && list.back()->kind == UNDO_MARKER)
        list.pop_back();
    s.transactions.pop_back();
}

void UndoManager::discardTransaction()
{
    undoManagerDetail::State& s = undoManagerDetail::state();
    if (s.mode == UNDO_DISABLED || s.transactions.empty())
        return;
    // The loop below works on the undo list, whereas a replay may have its transaction open on the
    // redo list.
    if (s.mode != UNDO_IDLE)
    {
        Log::error("endTransaction() should only be called for user interaction");
        return;
    }
    const auto first = s.transactions.back();
    s.transactions.pop_back();
    while (!s.undoList.empty())
    {
        const auto last = std::prev(s.undoList.end());
        // Compared before the entry is dropped, because erasing it invalidates the iterator. The
        // start entry itself is removed as well. The scene is not changed back; just the records
        // go.
        const bool done = last == first;
        undoManagerDetail::dropEntry(s.undoList, last);
        if (done)
            break;
    }
}

void UndoManager::addAction(UndoListSelector selector, UndoAction* action)
{
    using namespace undoManagerDetail;
    State& s = state();
    // Takes a reference at once, so callers may pass a newly created action without keeping one
    // themselves.
    const RefPtr<UndoAction> held(action);
    Entries& list = listFor(selector);
    if (!list.empty() && list.back()->kind == UNDO_MARKER)
    {
        // The first action of a transaction takes the place of its marker.
        const auto marker = std::prev(list.end());
        // The step boundary moves from the marker to the action; without the flag, replay would
        // run on into the step before.
        action->beginsTransaction = (*marker)->beginsTransaction;
        list.pop_back();
        list.push_back(held);
        // Nested transactions remember their start by position, so whichever pointed at the marker
        // has to point at its replacement.
        for (auto& open : s.transactions)
            if (open == marker)
                open = std::prev(list.end());
    }
    else
        list.push_back(held);
    // A new user edit makes the redo steps obsolete. A redo also writes to the undo list, but with
    // selector 2, and must keep the redo entries it has yet to run.
    if (selector == 0)
        clearList(s.redoList);
    // Only what goes to the undo list makes it longer: while an undo records its inverse on the
    // redo list, the undo list still holds the rest of the step being undone, which must all run.
    const unsigned limit = unsigned(s.stepLimit());
    // The limit counts actions, not steps: with 1000, adding the 1001st drops the oldest one. The
    // start of an open transaction stays, since its iterator is still in use. A negative limit
    // turns into a huge unsigned number and in effect trims nothing.
    if (selector != 1 && s.undoList.size() > limit && !isOpenTransactionStart(s.undoList.begin()))
        dropEntry(s.undoList, s.undoList.begin());
}

bool UndoManager::mergedAlready(int32_t kind, int32_t itemId, AttributeId attributeId)
{
    using namespace undoManagerDetail;
    State& s = state();
    if (!s.mergeActive)
        return false;
    // Searches back through the latest recorded step. The marker of the transaction just opened is
    // skipped, so dragging one item finds the position stored by the previous drag step. The
    // search ends at the action that began the step, after checking that action too.
    for (auto it = s.undoList.rbegin(); it != s.undoList.rend(); ++it)
    {
        const UndoAction& action = **it;
        if (action.kind == UNDO_MARKER)
            continue;
        if (action.kind == kind && action.itemId == itemId &&
            (kind != UNDO_ATTRIBUTE || static_cast<const AttributeUndoAction&>(action).attributeId == attributeId))
            return true;
        if (action.beginsTransaction)
            break;
    }
    return false;
}

bool UndoManager::replay(int which)
{
    using namespace undoManagerDetail;
    State& s = state();
    resetMerge();
    if (s.mode != UNDO_IDLE)
        return false;
    s.transactions.clear();
    // With both lists empty no action can refer to an id, so the maps can be emptied.
    if (s.undoList.empty() && s.redoList.empty())
    {
        s.items.clear();
        s.idsOfItem.clear();
        return false;
    }
    Entries& source = which == 1 ? s.undoList : s.redoList;
    if (source.empty())
        return false;
    // The mode has the same value as the selector, and being other than idle it blocks a nested
    // undo or redo.
    s.mode = UndoMode(which);
    // A step of many items (a deleted selection coming back) reaches the editors as one edit.
    std::optional<ChangeManager::EditBatch> batch;
    if (ChangeManager* changes = ChangeManager::instance())
        batch.emplace(*changes);
    openTransaction(which);
    bool changed = false;
    while (!source.empty())
    {
        // Keeps the action alive while it runs and until its entry has been dropped.
        const RefPtr<UndoAction> action = source.back();
        // The call stands before the "or" so that it runs for each action, even after an earlier
        // one has reported a change.
        changed = executeUndoAction(which, *action) || changed;
        const bool boundary = action->beginsTransaction;
        // The entry goes after its action ran, with any copy the action did not use; it is
        // still the last one but for what the action itself recorded.
        const auto entry = std::find(source.rbegin(), source.rend(), action);
        // A reverse iterator's base lies one place behind its element, hence the step forward: for
        // the last entry this gives the position just before the end.
        if (entry != source.rend())
            dropEntry(source, std::next(entry).base());
        if (boundary)
            break;
    }
    endTransaction(which);
    // The batch is closed before the mode returns to idle, so whatever closing it sets off still
    // sees a replay in progress.
    batch.reset();
    s.mode = UNDO_IDLE;
    return changed;
}

// Stores a pin's connection in the inverse step while a replay is running. If that is the first
// action of a nested transaction, it is moved to the very start of the step, where the opposite
// replay, going from back to front, reaches it last.
void UndoManager::recordConnectionDuringReplay(NodePin* pin)
{
    using namespace undoManagerDetail;
    State& s = state();
    if ((s.mode != UNDO_UNDOING && s.mode != UNDO_REDOING) || s.transactions.empty() || pin == nullptr ||
        pin->connectedItem() == nullptr)
        return;
    const UndoListSelector selector = s.mode;
    Entries& list = listFor(selector);
    // Has to be determined before recording, because the new action replaces the marker this test
    // looks for.
    const bool innerStart = s.transactions.size() > 1 && !list.empty() && list.back()->kind == UNDO_MARKER &&
                            s.transactions.back() == std::prev(list.end());
    recordConnectionChange(pin, selector);
    if (!innerStart || list.empty())
        return;
    // The first action of an inner transaction becomes the first action of the outermost one.
    const auto added = std::prev(list.end());
    // With the list O, P, M, where M is the nested marker, recording gives O, P, C and the splice
    // gives C, O, P. The start flag passes from O to C so that the step still ends at its first
    // entry.
    auto outer = s.transactions.front();
    if (outer == added)
        return;
    (*outer)->beginsTransaction = false;
    (*added)->beginsTransaction = true;
    list.splice(outer, list, added);
    s.transactions.front() = added;
}

void UndoManager::mapId(int32_t id, NodeItem* item)
{
    using namespace undoManagerDetail;
    if (id == 0 || item == nullptr)
        return;
    // An id names one item at a time, so its former item loses it first. Id 0 stands for no item
    // and is refused above.
    unmap(id);
    state().items[id] = item;
    state().idsOfItem.emplace(item, id);
}

void UndoManager::registerItem(NodeItem* item)
{
    if (item != nullptr)
        mapId(item->id(), item);
}

NodeItem* UndoManager::itemById(int32_t id)
{
    const auto& items = undoManagerDetail::state().items;
    auto found = items.find(id);
    return id == 0 || found == items.end() ? nullptr : found->second;
}

void UndoManager::refreshItem(NodeItem* item)
{
    // Updates an id that is already known and leaves unknown ones out, so items that no action
    // names do not fill the map.
    if (item != nullptr && undoManagerDetail::state().items.count(item->id()) != 0)
        mapId(item->id(), item);
}

void UndoManager::forgetItem(NodeItem* item)
{
    // Removes just the item's own id, and only if it still leads to this item; an id that has
    // passed to another object is left alone.
    if (item != nullptr && itemById(item->id()) == item)
        undoManagerDetail::unmap(item->id());
}

std::string UndoManager::itemNameById(int32_t id)
{
    const NodeItem* item = itemById(id);
    return item != nullptr ? item->name() : std::string();
}

std::vector<int32_t> UndoManager::idsMappedTo(const NodeItem* item)
{
    // Returns a copy of the ids, so callers such as itemsMoved can remap them while looping.
    std::vector<int32_t> ids;
    auto range = undoManagerDetail::state().idsOfItem.equal_range(item);
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(it->second);
    return ids;
}

void UndoManager::itemDestroyed(const NodeItem* item)
{
    using namespace undoManagerDetail;
    State& s = state();
    if (s.idsOfItem.empty())
        return;
    // The pointer serves as a key and is not dereferenced, so the call also works for an object
    // that is being destroyed. All ids of the item go, including those inherited from items it
    // stood for.
    auto range = s.idsOfItem.equal_range(item);
    for (auto it = range.first; it != range.second; ++it)
        s.items.erase(it->second);
    s.idsOfItem.erase(range.first, range.second);
}

void UndoManager::itemsMoved(const ItemCopyMap& moved)
{
    if (undoManagerDetail::state().idsOfItem.empty())
        return;
    // Sources without a copy keep their ids; otherwise each id, own or inherited, passes to the
    // copy.
    for (const auto& [source, copy] : moved)
        if (copy != nullptr)
            for (int32_t id : idsMappedTo(source))
                mapId(id, copy);
}

void UndoManager::dropSavedItem(UndoAction& action)
{
    NodeItem* saved = action.savedItem;
    if (saved == nullptr)
        return;
    // The pointers are cleared before the copy is destroyed, so the action does not refer to a
    // dead item, and a second call does nothing.
    action.savedItem = nullptr;
    action.savedTree.clear();
    forgetItem(saved);
    if (NodeItemOwner* owner = saved->owner())
        owner->destroyItem(saved, false);
}

RootNodeGraph* UndoManager::scratchGraph()
{
    return undoManagerDetail::state().scratch.get();
}

void UndoManager::setStepLimitReader(int (*reader)())
{
    // The reader is asked again at each added action, so a changed limit takes effect with the
    // next one.
    undoManagerDetail::state().stepLimit = reader != nullptr ? reader : &undoManagerDetail::defaultStepLimit;
}

std::vector<const UndoAction*> UndoManager::undoEntries()
{
    // The pointers hold no references; they are good only while the entries stay in the list.
    std::vector<const UndoAction*> out;
    for (const auto& entry : undoManagerDetail::state().undoList)
        out.push_back(entry.get());
    return out;
}

std::vector<const UndoAction*> UndoManager::redoEntries()
{
    std::vector<const UndoAction*> out;
    for (const auto& entry : undoManagerDetail::state().redoList)
        out.push_back(entry.get());
    return out;
}
