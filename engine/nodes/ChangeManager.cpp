/*
 * Keeps track of who observes which node item, and delivers edits, selection changes, time changes
 * and updates to those observers. A static sender finds the one manager, takes its recursive lock,
 * builds an event and passes it to dispatch. That tells the project link first and then calls the
 * matching observers from a scratch array filled beforehand. The lock stays held during these
 * calls, so an observer may call back into the manager from the same thread, and deliveries then
 * nest. Removing an observer therefore has to clear it both from the tables and from each scratch
 * array still being walked. Selection and edit batches count their nesting and put off their
 * notifications until the outermost one ends.
 */
#include "nodes/ChangeManager.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <unordered_map>

#include "base/Log.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NullObjects.h"
#include "nodes/Selection.h"

namespace changeManagerDetail
{
// The observations, two an object of a large scene, each an entry of 12 bytes in its observer's
// list (the item and the mask, in two arrays) and a slot of 16 bytes in an open-addressed index
// by item that names the entry; user data, which few observers pass, is kept beside the list. A node-based container with an index by item and one by observer cost
// each observation a 64-byte node and a bucket. An observer's observations stay in one list so
// that it drops them all at the cost of their count, however many others the index holds.
class ObservationTable
{
public:
    // Observing the same item with the same observer again replaces mask and user data.
    void observe(const NodeItem* item, NodeItemObserver* observer, int eventMask, void* userData)
    {
        // This may append to lists, so the reference below is taken only afterwards. A list
        // created here is empty for a moment, and the entry pushed further down restores the rule
        // that a registered observer has at least one.
        const uint32_t list = listFor(observer);
        ObserverList& entries = lists[list];
        setUserData(entries, item, userData);
        const size_t slot = findSlot(item, list);
        if (slot != none)
        {
            // The slot stays where it is, so observing again changes the mask but not the item's
            // delivery order.
            entries.masks[slots[slot].position] = eventMask;
            return;
        }
        entries.items.push_back(item);
        entries.masks.push_back(eventMask);
        // The slot records the index of the entry just pushed, so both arrays must have grown
        // before this.
        insertSlot(Slot{item, list, uint32_t(entries.items.size() - 1)});
    }

    void erase(const NodeItem* item, const NodeItemObserver* observer)
    {
        // Looked up directly rather than through listFor, which would register an unknown observer
        // with an empty list and make observes() answer true for it.
        const auto list = listOf.find(observer);
        if (list == listOf.end())
            return;
        const size_t slot = findSlot(item, list->second);
        if (slot != none)
            eraseAt(slot);
    }

    void eraseItem(const NodeItem* item)
    {
        // Searched afresh each time, because eraseAt shifts later slots back and the item's next
        // observation may now sit in the slot just freed.
        for (size_t slot = findSlot(item); slot != none; slot = findSlot(item))
            eraseAt(slot);
    }

    void eraseObserver(const NodeItemObserver* observer)
    {
        const auto found = listOf.find(observer);
        if (found == listOf.end())
            return;
        // Copied out of the map, since the last eraseAt releases the list and erases the map
        // element that found points to.
        const uint32_t list = found->second;
        // From the back: each erase then takes the last entry, and no entry moves.
        while (!lists[list].items.empty())
            eraseAt(findSlot(lists[list].items.back(), list));
    }

    // Correct without looking at the entries, because eraseAt releases an observer's list together
    // with its last observation.
    bool observes(const NodeItemObserver* observer) const { return listOf.count(observer) != 0; }

    // Calls visit(observer, eventMask, userData) for every observation of the item, in the
    // order they were made.
    template <typename Visit>
    void forEachOf(const NodeItem* item, Visit visit) const
    {
        if (slots.empty())
            return;
        // Walks the probe run up to the first free slot, passing over other items that share it.
        // The visitor must not add or remove observations, as that could move the slots and lists
        // being read here.
        for (size_t i = home(item); slots[i].item; i = (i + 1) & (slots.size() - 1))
        {
            if (slots[i].item != item)
                continue;
            const ObserverList& list = lists[slots[i].list];
            visit(list.observer, list.masks[slots[i].position], userDataOf(list, item));
        }
    }

private:
    // The entries of one observer: items[i] observed with masks[i].
    struct ObserverList
    {
        NodeItemObserver* observer = nullptr;
        // Kept the same length as masks. The order means nothing to deliveries, since removeEntry
        // fills gaps with the last entry.
        std::vector<const NodeItem*> items;
        std::vector<int32_t> masks;
        // Holds non-null pointers only; an item without an entry here was observed with null user
        // data.
        std::unordered_map<const NodeItem*, void*> userData;
    };
    // A null item marks a free slot.
    struct Slot
    {
        const NodeItem* item;
        uint32_t list;
        // Index into the items and masks of the list; removeEntry must update it whenever it moves
        // an entry.
        uint32_t position;
    };
    static constexpr size_t none = ~size_t(0);

    // Either empty or a power of two in size, which the masking in home() and in every probe step
    // relies on.
    std::vector<Slot> slots;
    size_t usedSlots = 0;
    std::vector<ObserverList> lists;
    // Indices of released lists, ready for reuse. Lists are never erased from the vector, because
    // slots refer to them by index.
    std::vector<uint32_t> freeLists;
    std::unordered_map<const NodeItemObserver*, uint32_t> listOf;

    // The preferred slot of an item, from its address. The shifts and the multiplication let the
    // high bits affect the low ones, since the mask keeps only those and aligned addresses differ
    // little there. Needs a table that is not empty.
    size_t home(const NodeItem* item) const
    {
        uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(item));
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return size_t(h) & (slots.size() - 1);
    }

    // The slot of the pair, or of the item's first observation when list is none.
    size_t findSlot(const NodeItem* item, size_t list = none) const
    {
        if (slots.empty())
            return none;
        // Ends at the first free slot, which is why removeSlot must close gaps: a hole inside a
        // probe run would hide the observations behind it.
        for (size_t i = home(item); slots[i].item; i = (i + 1) & (slots.size() - 1))
            if (slots[i].item == item && (list == none || slots[i].list == list))
                return i;
        return none;
    }

    // Finds or creates the observer's list. A caller that gets a new one has to add an entry, or
    // the observer would stay registered without observing anything.
    uint32_t listFor(NodeItemObserver* observer)
    {
        const auto found = listOf.find(observer);
        if (found != listOf.end())
            return found->second;
        uint32_t list;
        if (!freeLists.empty())
        {
            list = freeLists.back();
            freeLists.pop_back();
        }
        else
        {
            list = uint32_t(lists.size());
            lists.emplace_back();
        }
        lists[list].observer = observer;
        listOf.emplace(observer, list);
        return list;
    }

    // Null user data also removes a pointer stored by an earlier observation of the same item, so
    // replacing user data with null takes effect.
    static void setUserData(ObserverList& list, const NodeItem* item, void* userData)
    {
        if (userData)
            list.userData[item] = userData;
        else if (!list.userData.empty())
            list.userData.erase(item);
    }

    static void* userDataOf(const ObserverList& list, const NodeItem* item)
    {
        if (list.userData.empty())
            return nullptr;
        const auto found = list.userData.find(item);
        return found == list.userData.end() ? nullptr : found->second;
    }

    // A new observation goes after every other of its item, at the end of the item's probe
    // run, so that deliveries keep the order observations were made in.
    void insertSlot(const Slot& slot)
    {
        // At most four slots in five used: a free slot ends each probe run soon.
        if ((usedSlots + 1) * 5 > slots.size() * 4)
            grow();
        // For 16 slots the check above compares with 64: the 12th observation gives 60 and fits,
        // the 13th gives 65 and doubles the table to 32. An empty table compares 5 with 0, so it
        // grows before home() is used.
        size_t i = home(slot.item);
        while (slots[i].item)
            i = (i + 1) & (slots.size() - 1);
        slots[i] = slot;
        ++usedSlots;
    }

    void grow()
    {
        // Doubling keeps the size a power of two. After the swap, old holds the former slots and
        // the table starts empty, so reinserting fills it to less than half and cannot trigger
        // another grow.
        std::vector<Slot> old(std::max<size_t>(16, slots.size() * 2), Slot{nullptr, 0, 0});
        old.swap(slots);
        usedSlots = 0;
        if (old.empty())
            return;
        // From the slot after a free one: every probe run is met from its start, so the
        // observations of one item are inserted again in their order.
        size_t start = 0;
        // Ends because a table that is not empty has at least one slot in five free.
        while (old[start].item)
            ++start;
        // Takes in the wrap: if an item's first observation sits in slot 15 of 16 and its second
        // in slot 0, a walk from slot 0 would insert the second one first and swap their delivery
        // order.
        for (size_t n = 0; n < old.size(); ++n)
        {
            const Slot& slot = old[(start + n) & (old.size() - 1)];
            if (slot.item)
                insertSlot(slot);
        }
    }

    // Removes one observation from its list and from the index. The slot number stays valid across
    // removeEntry, which rewrites positions but moves no slot; removeSlot may then move others, so
    // callers must not keep slot numbers past this call.
    void eraseAt(size_t slot)
    {
        const uint32_t list = slots[slot].list;
        removeEntry(list, slots[slot].position);
        removeSlot(slot);
        if (lists[list].items.empty())
            releaseList(list);
    }

    // The last entry takes the place of the removed one; its slot follows.
    void removeEntry(uint32_t list, uint32_t position)
    {
        ObserverList& owner = lists[list];
        // Must come before the move below, which overwrites the item this lookup needs.
        if (!owner.userData.empty())
            owner.userData.erase(owner.items[position]);
        const uint32_t last = uint32_t(owner.items.size() - 1);
        if (position != last)
        {
            owner.items[position] = owner.items[last];
            owner.masks[position] = owner.masks[last];
            // Searched with the position last, because the moved entry's slot still carries its
            // old place. With entries 0 to 4, removing entry 1 puts entry 4 there, and the slot
            // that said 4 now says 1.
            slots[findSlotAt(owner.items[position], list, last)].position = position;
        }
        owner.items.pop_back();
        owner.masks.pop_back();
    }

    // The slot must exist: unlike findSlot, this search does not stop at a free one.
    size_t findSlotAt(const NodeItem* item, uint32_t list, uint32_t position) const
    {
        for (size_t i = home(item);; i = (i + 1) & (slots.size() - 1))
            if (slots[i].item == item && slots[i].list == list && slots[i].position == position)
                return i;
    }

    // Backward shift: the slots after the freed one that may move closer to their home move,
    // in order, so no probe run is cut and the order of each item's observations stays.
    void removeSlot(size_t freed)
    {
        const size_t mask = slots.size() - 1;
        for (size_t next = (freed + 1) & mask; slots[next].item; next = (next + 1) & mask)
        {
            // Example with 16 slots and slot 14 freed: an item in slot 1 whose home is 15 stays,
            // as a probe from 15 never crosses the gap. One in slot 1 whose home is 14 moves into
            // slot 14, since its probe would otherwise stop there at once.
            const size_t wanted = home(slots[next].item);
            // Moves when its home is not in the cyclic range (freed, next].
            const bool homeAfterFreed = freed <= next ? (wanted > freed && wanted <= next)
                                                      : (wanted > freed || wanted <= next);
            if (homeAfterFreed)
                continue;
            slots[freed] = slots[next];
            // The gap is now where the moved slot was, so the walk goes on to fill that one.
            freed = next;
        }
        slots[freed] = Slot{nullptr, 0, 0};
        --usedSlots;
    }

    void releaseList(uint32_t list)
    {
        // Has to come first, because the reset on the next line clears the observer used as the
        // key.
        listOf.erase(lists[list].observer);
        lists[list] = ObserverList{};
        freeLists.push_back(list);
    }
};

// Both values are copied when the delivery is collected, so observing again while it runs does not
// change the user data this delivery passes.
struct Recipient
{
    NodeItemObserver* observer;
    void* userData;
};

// The observers collected for one delivery; entries are cleared when an observer is removed
// while the delivery runs, so it is not called afterwards.
struct Delivery
{
    // Lets a removal for one item, or that item's deletion, reach just the deliveries about it.
    const NodeItem* target = nullptr;
    std::vector<Recipient> recipients;
};

// Reusable arrays per nesting depth: once grown, deliveries allocate nothing. A deque keeps
// the arrays of outer deliveries in place when a nested one adds a level.
template <typename Array>
class ScratchPool
{
public:
    // The array comes back with whatever its last use left in it, so the caller has to clear or
    // assign it. Each acquire needs one release, in reverse order of nesting.
    Array& acquire()
    {
        if (depth == arrays.size())
            arrays.emplace_back();
        return arrays[depth++];
    }

    void release()
    {
        if (depth == 0)
        {
            reportError("Trying to release more observer arrays than fetched.");
            return;
        }
        // The array keeps its contents and capacity; only depth says that it is no longer in use.
        --depth;
    }

    // The arrays of deliveries now running.
    template <typename Visit>
    void forActive(Visit visit)
    {
        // Arrays from depth upwards hold leftovers of finished deliveries and are left out.
        for (size_t i = 0; i < depth; ++i)
            visit(arrays[i]);
    }

private:
    std::deque<Array> arrays;
    size_t depth = 0;
};

template <typename Observer>
void clearFromActive(ScratchPool<std::vector<Observer*>>& pool, Observer* observer)
{
    // Entries are set to null rather than erased, so the indices of the loops walking these arrays
    // stay right. An observer that removes itself or another one during a round thus keeps the
    // rest from being skipped.
    pool.forActive([observer](std::vector<Observer*>& array) {
        for (Observer*& entry : array)
            if (entry == observer)
                entry = nullptr;
    });
}

ChangeManager* theChangeManager = nullptr;
std::atomic<ProjectLink*> projectLink{nullptr};
std::atomic<ViewportLink*> viewportLink{nullptr};

template <typename Link>
void removeLink(std::atomic<Link*>& slot, Link* link)
{
    // Clears the slot only if it still holds this link, so a late removal does not drop a
    // successor that was registered in the meantime. On failure the exchange writes the current
    // link into the parameter, which is a local copy.
    slot.compare_exchange_strong(link, nullptr);
}
} // namespace changeManagerDetail

struct ChangeManager::Impl
{
    // Recursive, because observers run with it held and may call the manager again, and because
    // methods such as observeThroughLinkers call other locking methods.
    std::recursive_mutex lock;
    changeManagerDetail::ObservationTable observations;
    changeManagerDetail::ScratchPool<changeManagerDetail::Delivery> eventPool;
    changeManagerDetail::ScratchPool<std::vector<SelectionObserver*>> selectionPool;
    changeManagerDetail::ScratchPool<std::vector<TimeObserver*>> timePool;
    changeManagerDetail::ScratchPool<std::vector<UpdateObserver*>> updatePool;
    // These sets ignore a second registration of the same observer. They are ordered by address,
    // so the order of calls does not follow the order of registration.
    std::set<TimeObserver*> timeObservers;
    std::set<UpdateObserver*> updateObservers;
    std::set<SelectionObserver*> selectionObservers;
    Selection selection;
    // Open selection batches, and what the changes they hold back will tell the observers.
    int selectionBatches = 0;
    // Whether a change was held back at all, kept apart from the flag because a held change may
    // carry false.
    bool heldSelectionChange = false;
    bool heldSelectionFlag = false;
    // Open edit batches and the observers waiting for the outermost one's end (few: the open
    // editors), in the order they asked; a removed one's entry is cleared.
    int editBatches = 0;
    std::vector<EditEndObserver*> editEndObservers;

    void dispatch(const ChangeEvent& event, NodeItem* target);
    void notifySelectionChanged(bool flag);

    // Calls each observer registered when the round starts. One added during the round waits for
    // the next, and one removed during it is nulled in the array and skipped. The caller holds the
    // lock.
    template <typename Observer, typename Call>
    void notifyAll(changeManagerDetail::ScratchPool<std::vector<Observer*>>& pool, const std::set<Observer*>& set,
                   Call call)
    {
        std::vector<Observer*>& array = pool.acquire();
        array.assign(set.begin(), set.end());
        for (size_t i = 0; i < array.size(); ++i)
            if (array[i])
                call(array[i]);
        pool.release();
    }
};

// Delivers one event to the observers of target, which need not be event.item: an added item is
// reported to its container. The caller holds the lock. With no project link registered nothing is
// delivered.
void ChangeManager::Impl::dispatch(const ChangeEvent& event, NodeItem* target)
{
    ProjectLink* project = changeManagerDetail::projectLink.load();
    if (!project)
        return;
    project->itemChanged(target);

    // The reference stays valid while nested deliveries acquire arrays of their own. Collecting
    // before calling means that an observation made by an observer takes no part in this delivery.
    changeManagerDetail::Delivery& delivery = eventPool.acquire();
    delivery.target = target;
    delivery.recipients.clear();
    observations.forEachOf(target, [&](NodeItemObserver* observer, int eventMask, void* userData) {
        if (eventMask & event.type)
            delivery.recipients.push_back({observer, userData});
    });
    // The latest observation first, as deliveries have always gone.
    std::reverse(delivery.recipients.begin(), delivery.recipients.end());
    // The size is read again on each pass, because sendItemDeleted empties the recipients when an
    // observer deletes the target during this delivery. The loop then ends without another call.
    for (size_t i = 0; i < delivery.recipients.size(); ++i)
        if (NodeItemObserver* observer = delivery.recipients[i].observer)
            observer->notify(event, delivery.recipients[i].userData);
    eventPool.release();
}

// While a selection batch is open, only the combined result is kept: held changes with the flags
// false, true and false become a single notification with true.
void ChangeManager::Impl::notifySelectionChanged(bool flag)
{
    if (selectionBatches > 0)
    {
        heldSelectionChange = true;
        heldSelectionFlag = heldSelectionFlag || flag;
        return;
    }
    notifyAll(selectionPool, selectionObservers, [flag](SelectionObserver* o) { o->selectionChanged(flag); });
}

ChangeManager* ChangeManager::instance()
{
    return changeManagerDetail::theChangeManager;
}

// Does nothing when a manager exists already, so its observations survive a second call.
void ChangeManager::createInstance()
{
    if (!changeManagerDetail::theChangeManager)
        changeManagerDetail::theChangeManager = new ChangeManager();
}

void ChangeManager::deleteInstance()
{
    // The pointer is null before the destructor starts, so a sender called during destruction
    // finds no manager and returns.
    delete std::exchange(changeManagerDetail::theChangeManager, nullptr);
}

ChangeManager::ChangeManager() : impl(std::make_unique<Impl>()) {}

// Defaulted here, after Impl is defined, because destroying the pointer to it needs the complete
// type.
ChangeManager::~ChangeManager() = default;

void ChangeManager::observe(NodeItem* item, NodeItemObserver* observer, int eventMask, void* userData)
{
    // A null item must not reach the table, where it would mark a free slot.
    if (!item)
    {
        reportError("Tried to observe an invalid item handle");
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->observations.observe(item, observer, eventMask, userData);
}

// Follows the first pin of each linker to the first item that is not a linker, and stores that in
// reached. The linkers passed get linkerObserver and the final item gets nodeObserver; either may
// be null. If the chain ends unconnected or loops, reached is null, but the observations made on
// the linkers remain.
void ChangeManager::observeThroughLinkers(Node* start, NodeItem*& reached, NodeItemObserver* nodeObserver,
                                          int nodeMask, void* nodeUserData, NodeItemObserver* linkerObserver,
                                          int linkerMask, void* linkerUserData)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    // A chain of linkers that a scene file closed into a loop ends where it repeats.
    std::set<const Node*> visited;
    Node* node = start;
    reached = node;
    // For linkers A and B that feed each other, A and B are each visited once; the second insert
    // of A fails and ends the walk.
    while (node && visited.insert(node).second)
    {
        if (!node->isLinker())
        {
            if (nodeObserver)
                observe(node, nodeObserver, nodeMask, nodeUserData);
            return;
        }
        if (linkerObserver)
            observe(node, linkerObserver, linkerMask, linkerUserData);
        // A linker without pins or without a connection ends the chain.
        node = node->pinCount() ? node->pinByIndex(0)->connectedItem() : nullptr;
        reached = node;
    }
    reached = nullptr;
}

void ChangeManager::stopObserving(const NodeItem* item, NodeItemObserver* observer)
{
    if (!item)
    {
        reportError("Tried to stop observing a null item");
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->observations.erase(item, observer);
    // Also clears the observer from running deliveries about this item, so it is not called for
    // them after this returns. Its deliveries about other items go on.
    impl->eventPool.forActive([&](changeManagerDetail::Delivery& delivery) {
        if (delivery.target == item)
            for (auto& recipient : delivery.recipients)
                if (recipient.observer == observer)
                    recipient.observer = nullptr;
    });
}

// Drops the observer everywhere, including all running deliveries. A call from another thread
// waits for the lock, and so for the delivery running there.
void ChangeManager::stopObserving(NodeItemObserver* observer)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->observations.eraseObserver(observer);
    impl->eventPool.forActive([&](changeManagerDetail::Delivery& delivery) {
        for (auto& recipient : delivery.recipients)
            if (recipient.observer == observer)
                recipient.observer = nullptr;
    });
}

bool ChangeManager::isObserving(NodeItemObserver* observer)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    return impl->observations.observes(observer);
}

namespace changeManagerDetail
{
// Senders do nothing while no change manager exists; a null item is refused.
ChangeManager* senderFor(const void* subject)
{
    if (!subject)
    {
        reportError("Tried to send change event for null item");
        return nullptr;
    }
    return theChangeManager;
}
} // namespace changeManagerDetail

// Reported to the observers of the container, not of the new item: the node that has the pin, or
// the graph. An item without an owner gets the null owner, so event.owner is not null.
void ChangeManager::sendItemAdded(NodeItem* item)
{
    ChangeManager* manager = changeManagerDetail::senderFor(item);
    if (!manager)
        return;
    std::lock_guard<std::recursive_mutex> guard(manager->impl->lock);
    ChangeEvent event;
    event.type = ITEM_ADDED;
    event.item = item;
    NodeItemOwner* owner = item->owner() ? item->owner() : &nullItemOwner();
    event.owner = owner;
    NodeItem* target;
    // isPin decides which cast is valid, as NodePin and NodeGraph are both reached through
    // NodeItemOwner.
    if (owner->isPin)
    {
        event.pin = static_cast<NodePin*>(owner);
        target = event.pin->node();
    }
    else
        target = static_cast<NodeGraph*>(owner);
    manager->impl->dispatch(event, target);
}

// The order matters: dispatch needs the observations, so they are erased only after it. They must
// not outlive the item, or a new item at the same address would inherit them.
void ChangeManager::sendItemDeleted(NodeItem* item)
{
    ChangeManager* manager = changeManagerDetail::senderFor(item);
    if (!manager)
        return;
    Impl& m = *manager->impl;
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    ChangeEvent event;
    event.type = ITEM_DELETE;
    event.item = item;
    event.owner = item->owner();
    m.dispatch(event, item);
    m.observations.eraseItem(item);
    // Reached when the item is deleted from inside a delivery about it: the outer delivery then
    // calls no further observers with the deleted item.
    m.eventPool.forActive([item](changeManagerDetail::Delivery& delivery) {
        if (delivery.target == item)
            delivery.recipients.clear();
    });
    if (m.selection.afterItemDeleted(item))
        m.notifySelectionChanged(false);
}

void ChangeManager::sendConnectionChanged(NodePin* pin, NodeItem* newItem)
{
    ChangeManager* manager = changeManagerDetail::senderFor(pin);
    if (!manager)
        return;
    Impl& m = *manager->impl;
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    ChangeEvent event;
    event.type = CONNECTION_CHANGED;
    event.item = pin->node();
    event.pin = pin;
    m.dispatch(event, pin->node());
    // A new connection makes a second event, sent to the observers of the newly connected item; it
    // names neither pin nor owner. With a null newItem only the pin's node is told.
    if (newItem)
    {
        ChangeEvent added;
        added.type = DESTINATION_ADDED;
        added.item = newItem;
        m.dispatch(added, newItem);
    }
    // The selection is adjusted after both deliveries, so their observers still see it as it was
    // before.
    if (m.selection.afterConnectionChanged(pin))
        m.notifySelectionChanged(false);
}

void ChangeManager::sendPinsChanged(Node* node)
{
    ChangeManager* manager = changeManagerDetail::senderFor(node);
    if (!manager)
        return;
    Impl& m = *manager->impl;
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    ChangeEvent event;
    event.type = PINS_CHANGED;
    event.item = node;
    m.dispatch(event, node);
    if (m.selection.afterPinsChanged(node))
        m.notifySelectionChanged(false);
}

namespace changeManagerDetail
{
// Leaves owner and pin null; a sender whose observers need them has to set them itself.
ChangeEvent itemEvent(int type, NodeItem* item)
{
    ChangeEvent event;
    event.type = type;
    event.item = item;
    return event;
}
} // namespace changeManagerDetail

void ChangeManager::sendValueChanged(NodeItem* item)
{
    if (ChangeManager* manager = changeManagerDetail::senderFor(item))
    {
        std::lock_guard<std::recursive_mutex> guard(manager->impl->lock);
        manager->impl->dispatch(changeManagerDetail::itemEvent(ITEM_VALUE_CHANGED, item), item);
    }
}

void ChangeManager::sendNameChanged(NodeItem* item)
{
    if (ChangeManager* manager = changeManagerDetail::senderFor(item))
    {
        std::lock_guard<std::recursive_mutex> guard(manager->impl->lock);
        manager->impl->dispatch(changeManagerDetail::itemEvent(ITEM_NAME_CHANGED, item), item);
    }
}

void ChangeManager::sendItemMoved(NodeItem* item)
{
    if (ChangeManager* manager = changeManagerDetail::senderFor(item))
    {
        std::lock_guard<std::recursive_mutex> guard(manager->impl->lock);
        manager->impl->dispatch(changeManagerDetail::itemEvent(ITEM_MOVED, item), item);
    }
}

// Sent to the observers of the graph that holds the linker, while event.item names the linker. If
// the owner is missing or is a pin, the target is the null graph.
void ChangeManager::sendLinkerOrderChanged(NodeItem* linker)
{
    ChangeManager* manager = changeManagerDetail::senderFor(linker);
    if (!manager)
        return;
    std::lock_guard<std::recursive_mutex> guard(manager->impl->lock);
    ChangeEvent event = changeManagerDetail::itemEvent(LINKER_ORDER_CHANGED, linker);
    event.owner = linker->owner();
    NodeItemOwner* owner = linker->owner();
    NodeGraph* graph = owner && !owner->isPin ? static_cast<NodeGraph*>(owner) : &NullNodeGraph::instance();
    manager->impl->dispatch(event, graph);
}

void ChangeManager::update()
{
    ChangeManager* manager = changeManagerDetail::theChangeManager;
    if (!manager)
        return;
    Impl& m = *manager->impl;
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    // Walked over a copy: an observer may add or remove update observers while it runs.
    m.notifyAll(m.updatePool, m.updateObservers, [](UpdateObserver* o) { o->update(); });
}

namespace changeManagerDetail
{
// The holds the calling thread has through holdLock.
thread_local int holdsOfThisThread = 0;
} // namespace changeManagerDetail

// The mutex is locked by the initializer, so the count rises only once the lock is owned.
ChangeManager::LockHold::LockHold(std::recursive_mutex& mutex) : held(mutex)
{
    ++changeManagerDetail::holdsOfThisThread;
}

// A hold moves within its thread only (it is a scope's), so the count stays with the lock.
ChangeManager::LockHold& ChangeManager::LockHold::operator=(LockHold&& other) noexcept
{
    if (this != &other)
    {
        // Needed before the assignment: unique_lock's own move assignment would unlock a held
        // mutex without lowering the count. The moved-from hold owns nothing afterwards, so its
        // destructor leaves the count alone.
        release();
        held = std::move(other.held);
    }
    return *this;
}

ChangeManager::LockHold::~LockHold()
{
    release();
}

void ChangeManager::LockHold::release()
{
    // Makes a second release, or the destructor after an explicit one, do nothing.
    if (!held.owns_lock())
        return;
    held.unlock();
    --changeManagerDetail::holdsOfThisThread;
}

// Takes the lock again after release. If the hold already owns it or has no mutex, unique_lock
// throws before the count changes.
void ChangeManager::LockHold::lock()
{
    held.lock();
    ++changeManagerDetail::holdsOfThisThread;
}

// Without a manager the hold returned owns no lock, and its release does nothing.
ChangeManager::LockHold ChangeManager::holdLock()
{
    ChangeManager* manager = changeManagerDetail::theChangeManager;
    if (!manager)
        return LockHold();
    return LockHold(manager->impl->lock);
}

bool ChangeManager::lockHeldByThisThread()
{
    return changeManagerDetail::holdsOfThisThread > 0;
}

void ChangeManager::addTimeObserver(TimeObserver* observer)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->timeObservers.insert(observer);
}

void ChangeManager::removeTimeObserver(TimeObserver* observer)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->timeObservers.erase(observer);
    // Needed besides the erase, because a round already running walks its own copy of the set.
    changeManagerDetail::clearFromActive(impl->timePool, observer);
}

void ChangeManager::notifyTimeChanged(const TimeChange& change)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->notifyAll(impl->timePool, impl->timeObservers, [&change](TimeObserver* o) { o->timeChanged(change); });
}

void ChangeManager::addUpdateObserver(UpdateObserver* observer)
{
    if (!observer)
    {
        reportError("invalid UpdateObserver");
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->updateObservers.insert(observer);
}

void ChangeManager::removeUpdateObserver(UpdateObserver* observer)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->updateObservers.erase(observer);
    changeManagerDetail::clearFromActive(impl->updatePool, observer);
}

void ChangeManager::addSelectionObserver(SelectionObserver* observer)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->selectionObservers.insert(observer);
}

void ChangeManager::removeSelectionObserver(SelectionObserver* observer)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->selectionObservers.erase(observer);
    changeManagerDetail::clearFromActive(impl->selectionPool, observer);
}

bool ChangeManager::isSelected(const NodeItem* item)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    return impl->selection.isSelected(item);
}

bool ChangeManager::isPinSelected(const NodePin* pin)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    return impl->selection.isPinSelected(pin);
}

size_t ChangeManager::selectedItemCount()
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    return impl->selection.itemCount();
}

size_t ChangeManager::selectedPinCount()
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    return impl->selection.pinCount();
}

void ChangeManager::selectedItems(std::vector<NodeItem*>& items)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->selection.selectedItems(items);
}

void ChangeManager::selectedPins(std::vector<NodePin*>& pins)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->selection.selectedPins(pins);
}

void ChangeManager::clearSelection()
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    if (impl->selection.clear())
        impl->notifySelectionChanged(false);
}

// Replaces the whole selection with a single notification, sent even if the result equals the old
// selection. Null entries are skipped.
void ChangeManager::setSelection(const std::vector<NodeItem*>& items, const std::vector<NodePin*>& pins,
                                 bool withConnections, bool flag)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->selection.clear();
    for (NodePin* pin : pins)
        if (pin)
            impl->selection.addPin(pin, nullptr);
    for (NodeItem* item : items)
        if (item)
            impl->selection.addToSelection(item, withConnections);
    impl->notifySelectionChanged(flag);
}

// The count changes only after guard has been built from the manager's lock.
ChangeManager::SelectionBatch::SelectionBatch(ChangeManager& changes) : manager(changes), guard(changes.impl->lock)
{
    ++manager.impl->selectionBatches;
}

ChangeManager::SelectionBatch::~SelectionBatch()
{
    Impl& impl = *manager.impl;
    // Only the outermost batch goes on, and only if a change was held. Both held values are reset
    // as they are read, so the next batch starts clean; the count is zero by then, so the call
    // below notifies at once.
    if (--impl.selectionBatches > 0 || !std::exchange(impl.heldSelectionChange, false))
        return;
    impl.notifySelectionChanged(std::exchange(impl.heldSelectionFlag, false));
}

ChangeManager::EditBatch::EditBatch(ChangeManager& changes) : manager(changes), selection(changes)
{
    std::lock_guard<std::recursive_mutex> guard(manager.impl->lock);
    ++manager.impl->editBatches;
}

// The observers waiting are told when the outermost batch ends. The selection member is destroyed
// only after this body, so it lasts through their calls.
ChangeManager::EditBatch::~EditBatch()
{
    Impl& impl = *manager.impl;
    {
        // The count is read under the lock (deferUntilEditEnds), from whichever thread edits.
        std::lock_guard<std::recursive_mutex> guard(impl.lock);
        if (--impl.editBatches > 0)
            return;
    }
    // An observer may open a batch of its own here, or ask again: it then waits for that one.
    for (size_t i = 0; i < impl.editEndObservers.size(); ++i)
        if (EditEndObserver* observer = std::exchange(impl.editEndObservers[i], nullptr))
            observer->editEnded();
    impl.editEndObservers.clear();
}

// True means that editEnded will be called when the outermost batch ends, once however often the
// observer asks. False means that no batch is open or the observer is null, so the caller has to
// do its work now.
bool ChangeManager::deferUntilEditEnds(EditEndObserver* observer)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    if (impl->editBatches == 0 || observer == nullptr)
        return false;
    std::vector<EditEndObserver*>& waiting = impl->editEndObservers;
    if (std::find(waiting.begin(), waiting.end(), observer) == waiting.end())
        waiting.push_back(observer);
    return true;
}

void ChangeManager::removeEditEndObserver(EditEndObserver* observer)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    // Nulled instead of erased, so the indices of an EditBatch destructor walking this vector stay
    // right.
    for (EditEndObserver*& entry : impl->editEndObservers)
        if (entry == observer)
            entry = nullptr;
}

void ChangeManager::select(NodeItem* item, bool withConnections, bool flag)
{
    if (!item)
        return;
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    // Observers hear about it only if the selection reports a change. The caller's flag is passed
    // on to them unchanged.
    if (impl->selection.addToSelection(item, withConnections))
        impl->notifySelectionChanged(flag);
}

void ChangeManager::selectPin(NodePin* pin, bool alsoSource)
{
    if (!pin)
        return;
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    if (impl->selection.selectPin(pin, alsoSource))
        impl->notifySelectionChanged(false);
}

void ChangeManager::deselect(NodeItem* item)
{
    if (!item)
        return;
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    if (impl->selection.removeFromSelection(item))
        impl->notifySelectionChanged(true);
}

void ChangeManager::deselectPin(NodePin* pin)
{
    if (!pin)
        return;
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    if (impl->selection.removePin(pin))
        impl->notifySelectionChanged(false);
}

// Does nothing unless the old item was selected. Selection observers are normally told before the
// viewport, but inside a selection batch their notification is held back and the viewport hears
// first.
void ChangeManager::itemReplaced(NodeItem* oldItem, NodeItem* newItem)
{
    ChangeManager* manager = changeManagerDetail::theChangeManager;
    if (!manager || !oldItem || !newItem)
        return;
    Impl& m = *manager->impl;
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    if (m.selection.itemCount() == 0 || !m.selection.replaceItem(oldItem, newItem))
        return;
    m.notifySelectionChanged(false);
    if (ViewportLink* viewport = changeManagerDetail::viewportLink.load())
        viewport->itemReplaced(oldItem, newItem);
}

// There is one place for a project link, so a later registration takes over from the earlier one.
void ChangeManager::setProjectLink(ProjectLink* link)
{
    changeManagerDetail::projectLink.store(link);
}

void ChangeManager::removeProjectLink(ProjectLink* link)
{
    changeManagerDetail::removeLink(changeManagerDetail::projectLink, link);
}

void ChangeManager::setViewportLink(ViewportLink* link)
{
    changeManagerDetail::viewportLink.store(link);
}

void ChangeManager::removeViewportLink(ViewportLink* link)
{
    changeManagerDetail::removeLink(changeManagerDetail::viewportLink, link);
}

std::string changeEventTypeName(int type)
{
    // Indexed by bit number, so the order must follow the values of ChangeEventType: 32 is bit 5
    // and gives ITEM_VALUE_CHANGED. A combined value such as 3 matches no single bit and ends as
    // UNKNOWN_EVENT.
    static const char* const names[] = {"ITEM_ADDED",         "ITEM_DELETE",       "CONNECTION_CHANGED",
                                        "DESTINATION_ADDED",  "PINS_CHANGED",      "ITEM_VALUE_CHANGED",
                                        "ITEM_NAME_CHANGED",  "ITEM_MOVED",        "LINKER_ORDER_CHANGED"};
    for (int bit = 0; bit < 9; ++bit)
        if (type == (1 << bit))
            return names[bit];
    return "UNKNOWN_EVENT";
}

// For 34, which is 2 + 32, the text is "ITEM_DELETE  ITEM_VALUE_CHANGED". Bits above
// LINKER_ORDER_CHANGED are ignored, so a mask without known bits gives an empty text.
std::string changeEventMaskText(int mask)
{
    std::string text;
    for (int bit = 0; bit < 9; ++bit)
        if (mask & (1 << bit))
        {
            if (!text.empty())
                text += "  ";
            text += changeEventTypeName(1 << bit);
        }
    return text;
}
