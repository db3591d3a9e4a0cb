#include "nodes/ChangeManager.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <set>

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index_container.hpp>

#include "base/Log.h"
#include "nodes/Node.h"
#include "nodes/NodeBlockAllocator.h"
#include "nodes/NodeGraph.h"
#include "nodes/NullObjects.h"
#include "nodes/Selection.h"

namespace changeManagerDetail
{
namespace mi = boost::multi_index;

struct Observation
{
    const NodeItem* item;
    NodeItemObserver* observer;
    // Not part of any index key: changed in place, since a modify would re-link the element in
    // every index, and the one by observer holds all of a scene graph's observations in one group.
    mutable int eventMask;
    mutable void* userData;
};

struct ByItem {};
struct ByObserver {};

// An item has a few observers at most, so one pair is found among its item's: an index by pair
// would cost each observation (two an object of a large scene) a node link and buckets more.
// The nodes come from the node system's pool, at their own size.
using ObservationSet = mi::multi_index_container<
    Observation,
    mi::indexed_by<
        mi::hashed_non_unique<mi::tag<ByItem>, mi::member<Observation, const NodeItem*, &Observation::item>>,
        mi::hashed_non_unique<mi::tag<ByObserver>,
                              mi::member<Observation, NodeItemObserver*, &Observation::observer>>>,
    NodeBlockAllocator<Observation>>;

// The observation of the pair (at most one: observe changes an existing one in place), or end.
ObservationSet::index<ByItem>::type::iterator findObservation(ObservationSet& observations, const NodeItem* item,
                                                              const NodeItemObserver* observer)
{
    auto& byItem = observations.get<ByItem>();
    auto range = byItem.equal_range(item);
    for (auto it = range.first; it != range.second; ++it)
        if (it->observer == observer)
            return it;
    return byItem.end();
}

struct Recipient
{
    NodeItemObserver* observer;
    void* userData;
};

// The observers collected for one delivery; entries are cleared when an observer is removed
// while the delivery runs, so it is not called afterwards.
struct Delivery
{
    const NodeItem* target = nullptr;
    std::vector<Recipient> recipients;
};

// Reusable arrays per nesting depth: once grown, deliveries allocate nothing. A deque keeps
// the arrays of outer deliveries in place when a nested one adds a level.
template <typename Array>
class ScratchPool
{
public:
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
        --depth;
    }

    // The arrays of deliveries now running.
    template <typename Visit>
    void forActive(Visit visit)
    {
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
    slot.compare_exchange_strong(link, nullptr);
}
} // namespace changeManagerDetail

struct ChangeManager::Impl
{
    std::recursive_mutex lock;
    changeManagerDetail::ObservationSet observations;
    changeManagerDetail::ScratchPool<changeManagerDetail::Delivery> eventPool;
    changeManagerDetail::ScratchPool<std::vector<SelectionObserver*>> selectionPool;
    changeManagerDetail::ScratchPool<std::vector<TimeObserver*>> timePool;
    changeManagerDetail::ScratchPool<std::vector<UpdateObserver*>> updatePool;
    std::set<TimeObserver*> timeObservers;
    std::set<UpdateObserver*> updateObservers;
    std::set<SelectionObserver*> selectionObservers;
    Selection selection;
    // Open selection batches, and what the changes they hold back will tell the observers.
    int selectionBatches = 0;
    bool heldSelectionChange = false;
    bool heldSelectionFlag = false;
    // Open edit batches and the observers waiting for the outermost one's end (few: the open
    // editors), in the order they asked; a removed one's entry is cleared.
    int editBatches = 0;
    std::vector<EditEndObserver*> editEndObservers;

    // Observers are few (scene graphs, shader systems, views) and each holds many observations,
    // which the index by observer keeps in one group: its buckets follow the observations
    // (a load factor of one gives a bucket to each, 8 to 16 bytes of each of a large scene's two
    // observations an object), while the groups they serve are a handful.
    static constexpr float observationsPerObserverBucket = 1024.0f;

    Impl()
    {
        observations.get<changeManagerDetail::ByObserver>().max_load_factor(observationsPerObserverBucket);
    }

    void dispatch(const ChangeEvent& event, NodeItem* target);
    void notifySelectionChanged(bool flag);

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

void ChangeManager::Impl::dispatch(const ChangeEvent& event, NodeItem* target)
{
    ProjectLink* project = changeManagerDetail::projectLink.load();
    if (!project)
        return;
    project->itemChanged(target);

    changeManagerDetail::Delivery& delivery = eventPool.acquire();
    delivery.target = target;
    delivery.recipients.clear();
    auto range = observations.get<changeManagerDetail::ByItem>().equal_range(target);
    for (auto it = range.first; it != range.second; ++it)
        if (it->eventMask & event.type)
            delivery.recipients.push_back({it->observer, it->userData});
    for (size_t i = 0; i < delivery.recipients.size(); ++i)
        if (NodeItemObserver* observer = delivery.recipients[i].observer)
            observer->notify(event, delivery.recipients[i].userData);
    eventPool.release();
}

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

void ChangeManager::createInstance()
{
    if (!changeManagerDetail::theChangeManager)
        changeManagerDetail::theChangeManager = new ChangeManager();
}

void ChangeManager::deleteInstance()
{
    delete std::exchange(changeManagerDetail::theChangeManager, nullptr);
}

ChangeManager::ChangeManager() : impl(std::make_unique<Impl>()) {}

ChangeManager::~ChangeManager() = default;

void ChangeManager::observe(NodeItem* item, NodeItemObserver* observer, int eventMask, void* userData)
{
    if (!item)
    {
        reportError("Tried to observe an invalid item handle");
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    const auto found = changeManagerDetail::findObservation(impl->observations, item, observer);
    if (found != impl->observations.get<changeManagerDetail::ByItem>().end())
    {
        found->eventMask = eventMask;
        found->userData = userData;
    }
    else
        impl->observations.insert({item, observer, eventMask, userData});
}

void ChangeManager::observeThroughLinkers(Node* start, NodeItem*& reached, NodeItemObserver* nodeObserver,
                                          int nodeMask, void* nodeUserData, NodeItemObserver* linkerObserver,
                                          int linkerMask, void* linkerUserData)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    // A chain of linkers that a scene file closed into a loop ends where it repeats.
    std::set<const Node*> visited;
    Node* node = start;
    reached = node;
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
    auto& byItem = impl->observations.get<changeManagerDetail::ByItem>();
    const auto found = changeManagerDetail::findObservation(impl->observations, item, observer);
    if (found != byItem.end())
        byItem.erase(found);
    impl->eventPool.forActive([&](changeManagerDetail::Delivery& delivery) {
        if (delivery.target == item)
            for (auto& recipient : delivery.recipients)
                if (recipient.observer == observer)
                    recipient.observer = nullptr;
    });
}

void ChangeManager::stopObserving(NodeItemObserver* observer)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->observations.get<changeManagerDetail::ByObserver>().erase(observer);
    impl->eventPool.forActive([&](changeManagerDetail::Delivery& delivery) {
        for (auto& recipient : delivery.recipients)
            if (recipient.observer == observer)
                recipient.observer = nullptr;
    });
}

bool ChangeManager::isObserving(NodeItemObserver* observer)
{
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    return impl->observations.get<changeManagerDetail::ByObserver>().count(observer) != 0;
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
    if (owner->isPin)
    {
        event.pin = static_cast<NodePin*>(owner);
        target = event.pin->node();
    }
    else
        target = static_cast<NodeGraph*>(owner);
    manager->impl->dispatch(event, target);
}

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
    m.observations.get<changeManagerDetail::ByItem>().erase(item);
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
    if (newItem)
    {
        ChangeEvent added;
        added.type = DESTINATION_ADDED;
        added.item = newItem;
        m.dispatch(added, newItem);
    }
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

ChangeManager::LockHold::LockHold(std::recursive_mutex& mutex) : held(mutex)
{
    ++changeManagerDetail::holdsOfThisThread;
}

// A hold moves within its thread only (it is a scope's), so the count stays with the lock.
ChangeManager::LockHold& ChangeManager::LockHold::operator=(LockHold&& other) noexcept
{
    if (this != &other)
    {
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
    if (!held.owns_lock())
        return;
    held.unlock();
    --changeManagerDetail::holdsOfThisThread;
}

void ChangeManager::LockHold::lock()
{
    held.lock();
    ++changeManagerDetail::holdsOfThisThread;
}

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

ChangeManager::SelectionBatch::SelectionBatch(ChangeManager& changes) : manager(changes), guard(changes.impl->lock)
{
    ++manager.impl->selectionBatches;
}

ChangeManager::SelectionBatch::~SelectionBatch()
{
    Impl& impl = *manager.impl;
    if (--impl.selectionBatches > 0 || !std::exchange(impl.heldSelectionChange, false))
        return;
    impl.notifySelectionChanged(std::exchange(impl.heldSelectionFlag, false));
}

ChangeManager::EditBatch::EditBatch(ChangeManager& changes) : manager(changes), selection(changes)
{
    std::lock_guard<std::recursive_mutex> guard(manager.impl->lock);
    ++manager.impl->editBatches;
}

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
    for (EditEndObserver*& entry : impl->editEndObservers)
        if (entry == observer)
            entry = nullptr;
}

void ChangeManager::select(NodeItem* item, bool withConnections, bool flag)
{
    if (!item)
        return;
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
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
    static const char* const names[] = {"ITEM_ADDED",         "ITEM_DELETE",       "CONNECTION_CHANGED",
                                        "DESTINATION_ADDED",  "PINS_CHANGED",      "ITEM_VALUE_CHANGED",
                                        "ITEM_NAME_CHANGED",  "ITEM_MOVED",        "LINKER_ORDER_CHANGED"};
    for (int bit = 0; bit < 9; ++bit)
        if (type == (1 << bit))
            return names[bit];
    return "UNKNOWN_EVENT";
}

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
