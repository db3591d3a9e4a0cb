#pragma once
// A render target follows each of its settings nodes (camera, environment, kernel, resolution,
// imager, post-processing, render passes, render layer) through a settings object: it follows
// the node through linkers, reads its pins into a small record, watches every item it read, and
// publishes the record to the render threads as an immutable, reference-counted snapshot with the
// change level at which it last changed.
//
// A published record is never changed: a writer changes the record in place only while it holds
// the only reference, otherwise it installs a copy.

#include <cstdint>
#include <memory>
#include <mutex>

#include "nodes/ChangeEvent.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NullObjects.h"
#include "nodes/RefCounter.h"
#include "nodes/RootNodeGraph.h"

namespace renderSettings
{
// What a settings object watches: the node it reads for additions, deletion, connections and
// values, the linkers on the way for the first three.
constexpr int nodeEventMask = ITEM_ADDED | ITEM_DELETE | CONNECTION_CHANGED | ITEM_VALUE_CHANGED;
constexpr int linkerEventMask = ITEM_ADDED | ITEM_DELETE | CONNECTION_CHANGED;
} // namespace renderSettings

template <typename Data>
class RenderSettings : public NodeItemObserver
{
public:
    using Record = Data;

    // The record starts as the built-in values; kinds with a default node read theirs from it.
    RenderSettings() : stampSource(&localStamp), data(new Data) {}
    RenderSettings(const RenderSettings&) = delete;
    RenderSettings& operator=(const RenderSettings&) = delete;
    virtual ~RenderSettings() { stopObserving(); }

    void notify(const ChangeEvent& event, void*) override { itemChanged(event); }

    // Never re-reads here: the next update does.
    virtual void itemChanged(const ChangeEvent& event)
    {
        if (event.type == ITEM_DELETE)
        {
            if (event.item == node)
                node = nullptr;
            if (event.item == item)
                node = item = nullptr;
        }
        changed = true;
    }

    // The node connected to the render target's pin (possibly a linker); a new one, or the first
    // call ever, marks the object changed.
    void setItem(Node* newItem)
    {
        if (newItem != item || localStamp == 0)
        {
            item = newItem;
            changed = true;
        }
    }

    // Re-reads when something watched changed since the last update; the record then carries the
    // level when (and only when) its values changed.
    void update(uint64_t level)
    {
        if (!changed)
            return;
        // Reading the node watches what it reads, under this object's lock: the change
        // manager's lock comes first, as in a flush.
        const ChangeManager::LockHold changesHeld = ChangeManager::holdLock();
        changed = false;
        stopObserving();
        node = follow(item);
        std::lock_guard<std::recursive_mutex> guard(lock);
        localStamp = level;
        if (node)
            readNode();
        else
        {
            makeWritable().assignFrom(defaults);
            onDefaults();
        }
    }

    void get(RefPtr<Data>& record, uint64_t& stamp)
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        record = data;
        stamp = changeStamp;
    }

    Node* followedItem() const { return item; }
    Node* followedNode() const { return node; }
    bool isChanged() const { return changed; }
    const Data& defaultRecord() const { return defaults; }

protected:
    virtual void readNode() = 0;
    // After the record was set to the defaults because no node is followed.
    virtual void onDefaults() {}

    // Reads a freshly created node of the type to get the defaults, watching nothing of it.
    void initDefaults(NodeType type)
    {
        {
            RootNodeGraph graph;
            node = graph.createNode(type, 0, "", false, true, {0, 0});
            if (node)
                readNode();
            node = nullptr;
            defaults.assignFrom(*data);
            stopObserving();
        }
        changeStamp = 0;
    }

    // The followed node's pin (the null pin, after the invalid id line, when it has none); its
    // input is watched from now on.
    NodePin& pin(PinId id)
    {
        Node& target = node ? *node : nullNode();
        NodePin* found = target.pinById(id);
        if (!found)
            return nullNodePin();
        if (Node* input = found->connectedItem())
            follow(input);
        else if (found->ownedItem() && found->ownedItem()->isNode())
            follow(static_cast<Node*>(found->ownedItem()));
        return *found;
    }

    // The film filter's radius in pixels: the filter size pin holds its width.
    float filterRadius() { return pin(P_FILTERSIZE).readFloat() * 0.5f; }

    // Copy-on-write: the record to change, stamped with the current level. Call with lock held.
    Data& makeWritable()
    {
        if (!data || !data->isOnlyReference())
        {
            RefPtr<Data> copy(new Data);
            if (data)
                copy->assignFrom(*data);
            data = copy;
        }
        changeStamp = *stampSource;
        return *data;
    }

    void installBuiltInIfNone()
    {
        if (!data)
            data = RefPtr<Data>(new Data);
    }

    // The compared records' step: nothing changes (the stamp stays) while the fresh values equal
    // the current ones.
    template <typename Equal, typename Store>
    void storeIfDifferent(Equal equalsCurrent, Store store)
    {
        installBuiltInIfNone();
        if (equalsCurrent(*data) && changeStamp != 0)
            return;
        store(makeWritable());
    }

    Data defaults;
    std::recursive_mutex lock;
    uint64_t localStamp = 0;
    uint64_t* stampSource;
    RefPtr<Data> data;
    uint64_t changeStamp = 0;
    Node* item = nullptr;
    Node* node = nullptr;
    bool changed = false;

private:
    Node* follow(Node* start)
    {
        ChangeManager* changes = ChangeManager::instance();
        if (!changes)
        {
            if (!start || !start->isLinker())
                return start;
            return start->pinCount() ? start->pinByIndex(0)->inputNode() : nullptr;
        }
        NodeItem* reached = nullptr;
        changes->observeThroughLinkers(start, reached, this, renderSettings::nodeEventMask, nullptr, this,
                                       renderSettings::linkerEventMask, nullptr);
        return static_cast<Node*>(reached);
    }

    void stopObserving()
    {
        if (ChangeManager* changes = ChangeManager::instance())
            changes->stopObserving(this);
    }
};
