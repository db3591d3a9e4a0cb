#pragma once
// The engine-wide registry of observations of node items, of time, update and selection
// observers, and of the scene's one selection. Edits announce themselves here synchronously,
// on the editing thread, under one recursive lock; observers may call back in. The send
// operations and the flush work on the one instance and do nothing while none exists. The
// project layer and the viewport are reached only through the links of ChangeLinks.h.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "nodes/ChangeEvent.h"
#include "nodes/ChangeLinks.h"

class Node;
class NodeItem;
class NodePin;

class ChangeManager
{
public:
    // Null before the application start created the manager and after the stop destroyed it.
    static ChangeManager* instance();
    static void createInstance();
    static void deleteInstance();

    ChangeManager();
    ChangeManager(const ChangeManager&) = delete;
    ChangeManager& operator=(const ChangeManager&) = delete;
    ~ChangeManager();

    // Observing the same item with the same observer again replaces mask and user data.
    void observe(NodeItem* item, NodeItemObserver* observer, int eventMask, void* userData);
    // Observes start and, through the first pins of linker nodes, the nodes that feed it, up to
    // the first node that is not a linker, which is returned in reached (null when the chain
    // ends first). A null observer skips that kind of registration.
    void observeThroughLinkers(Node* start, NodeItem*& reached, NodeItemObserver* nodeObserver, int nodeMask,
                               void* nodeUserData, NodeItemObserver* linkerObserver, int linkerMask,
                               void* linkerUserData);
    void stopObserving(const NodeItem* item, NodeItemObserver* observer);
    void stopObserving(NodeItemObserver* observer);
    bool isObserving(NodeItemObserver* observer);

    // Event senders (the node system calls them after or before its edits).
    static void sendItemAdded(NodeItem* item);
    static void sendItemDeleted(NodeItem* item);
    static void sendConnectionChanged(NodePin* pin, NodeItem* newItem);
    static void sendPinsChanged(Node* node);
    static void sendValueChanged(NodeItem* item);
    static void sendNameChanged(NodeItem* item);
    static void sendItemMoved(NodeItem* item);
    static void sendLinkerOrderChanged(NodeItem* linker);
    // The flush after edits: calls every update observer.
    static void update();
    // The manager's lock for the caller's scope (an empty lock while no manager exists). The
    // flush and the event deliveries call observers under it, so code that registers or drops
    // observations while it holds a lock of its own takes this one first: every thread then
    // takes the two in the same order.
    class LockHold;
    [[nodiscard]] static LockHold holdLock();
    // True while the calling thread holds the lock through holdLock: work it would hand to
    // another thread that takes the lock too must run here instead, or both wait for good.
    static bool lockHeldByThisThread();

    void addTimeObserver(TimeObserver* observer);
    void removeTimeObserver(TimeObserver* observer);
    void notifyTimeChanged(const TimeChange& change);
    void addUpdateObserver(UpdateObserver* observer);
    void removeUpdateObserver(UpdateObserver* observer);

    // The selection of items (ordered by item id) and of connections, named by their input pin.
    void addSelectionObserver(SelectionObserver* observer);
    void removeSelectionObserver(SelectionObserver* observer);
    bool isSelected(const NodeItem* item);
    bool isPinSelected(const NodePin* pin);
    size_t selectedItemCount();
    size_t selectedPinCount();
    void selectedItems(std::vector<NodeItem*>& items);
    void selectedPins(std::vector<NodePin*>& pins);
    void clearSelection();
    void setSelection(const std::vector<NodeItem*>& items, const std::vector<NodePin*>& pins, bool withConnections,
                      bool flag);
    void select(NodeItem* item, bool withConnections, bool flag);
    void selectPin(NodePin* pin, bool alsoSource);
    void deselect(NodeItem* item);
    void deselectPin(NodePin* pin);
    // Holds the selection observers back while it lives: the selection edits made meanwhile reach
    // them as one change when the outermost batch ends, if any of them changed the selection (the
    // flag is true when any edit's was). A gesture that selects item by item, as the graph
    // editor's lasso does, so costs every observer one answer instead of one per item. The batch
    // holds the change manager's lock, so no other thread's edits land inside it.
    class SelectionBatch
    {
    public:
        explicit SelectionBatch(ChangeManager& manager);
        ~SelectionBatch();
        SelectionBatch(const SelectionBatch&) = delete;
        SelectionBatch& operator=(const SelectionBatch&) = delete;

    private:
        ChangeManager& manager;
        std::unique_lock<std::recursive_mutex> guard;
    };

    // Held over one edit of many items (the deletion of a selection): the selection observers
    // hear of it once, as in a SelectionBatch, and the observers that deferred their work to its
    // end (deferUntilEditEnds) are called once when the outermost batch ends, before the held
    // selection change. Their per-item events still arrive as the edit goes.
    class EditBatch
    {
    public:
        explicit EditBatch(ChangeManager& manager);
        ~EditBatch();
        EditBatch(const EditBatch&) = delete;
        EditBatch& operator=(const EditBatch&) = delete;

    private:
        ChangeManager& manager;
        SelectionBatch selection;
    };
    // While an edit batch is open: the observer is called once at its end (however often it
    // asks) and true is returned. While none is open nothing is kept and the answer is false, so
    // the caller does its work now.
    bool deferUntilEditEnds(EditEndObserver* observer);
    // An observer that goes away before the batch ends.
    void removeEditEndObserver(EditEndObserver* observer);

    // Called by owners after they replaced an item by a node or graph of another type.
    static void itemReplaced(NodeItem* oldItem, NodeItem* newItem);

    // The links to the project layer and the viewport (one each, process-wide, kept across
    // change manager instances). Setting replaces the link; removing clears it only while it is
    // still the given one, so a later registration survives an earlier one's removal.
    static void setProjectLink(ProjectLink* link);
    static void removeProjectLink(ProjectLink* link);
    static void setViewportLink(ViewportLink* link);
    static void removeViewportLink(ViewportLink* link);

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};


// The manager's lock held for a scope, counted for the holding thread.
class [[nodiscard]] ChangeManager::LockHold
{
public:
    LockHold() = default;
    explicit LockHold(std::recursive_mutex& mutex);
    LockHold(LockHold&& other) noexcept = default;
    LockHold& operator=(LockHold&& other) noexcept;
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;
    ~LockHold();

    bool owns_lock() const { return held.owns_lock(); }
    // For a scope that lets the lock go for a while (a modal loop) and takes it again.
    void unlock() { release(); }
    void lock();

private:
    void release();

    std::unique_lock<std::recursive_mutex> held;
};
