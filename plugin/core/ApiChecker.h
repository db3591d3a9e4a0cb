// Checks of stored engine handles before use. The engine can destroy items behind the
// plug-in's back (a reset, a loaded scene, an edit in its own windows): a stored handle is only
// compared with what the engine holds now, never dereferenced before it is found there. A kept
// item (KeptItem.h) found there must also still have its kept id, since a new item may have
// taken a deleted one's address.
#pragma once

#include <vector>

#include "api/zizuza.h"
#include "c4d.h"
#include "core/KeptItem.h"

// A snapshot of the items the root graph owns, taken once and asked many times. The snapshot
// is taken when it is first asked after collectApiNodes: a scan that asks nothing of it (one
// move in a big scene) does not copy every item the engine holds.
class ApiChecker
{
public:
    ApiChecker() = default;
    ApiChecker(const ApiChecker&) = delete;
    ApiChecker& operator=(const ApiChecker&) = delete;

    // Replaces the snapshot; caller names who asks (for the reader of the code only).
    void collectApiNodes(String caller);
    // In the snapshot: a handle deleted since still answers true until the next snapshot.
    bool isValid(Zizuza::ApiItem* item) const;
    // In the snapshot with the kept id; the snapshot's own ids are compared, so an item deleted
    // since is never read.
    template <typename Handle>
    bool isValid(const KeptItem<Handle>& item) const
    {
        return holds(item.get(), item.id());
    }
    Zizuza::ApiItem** getApiNodes()
    {
        takeSnapshot();
        return items_.items();
    }
    size_t getNodeCount() const
    {
        takeSnapshot();
        return items_.size();
    }

private:
    bool holds(const Zizuza::ApiItem* item, int32_t id) const;
    void takeSnapshot() const;

    mutable Zizuza::ApiItemArray items_;
    // The items' ids when the snapshot was taken, in the same order.
    mutable std::vector<int32_t> ids_;
    mutable bool due_ = false;
};

// Among the nodes of the type that the graph (null: the root graph) owns directly.
bool nodeIsValid(Zizuza::ApiNodeGraph* graph, Zizuza::ApiNode* node, NodeType type);
// Anywhere in the graph (null: the root graph) or in the graphs nested in it.
bool itemIsValid(Zizuza::ApiNodeGraph* graph, Zizuza::ApiItem* item);
bool itemIsValid(Zizuza::ApiItemArray& items, Zizuza::ApiItem* item);
// The same for a kept item: the address is found first, so the id is read from a live item only
// (for the array form: an array taken after the last deletion).
template <typename Handle>
bool nodeIsValid(Zizuza::ApiNodeGraph* graph, const KeptItem<Handle>& node, NodeType type)
{
    return nodeIsValid(graph, node.get(), type) && node.names(node.get());
}
template <typename Handle>
bool itemIsValid(Zizuza::ApiNodeGraph* graph, const KeptItem<Handle>& item)
{
    return itemIsValid(graph, item.get()) && item.names(item.get());
}
template <typename Handle>
bool itemIsValid(Zizuza::ApiItemArray& items, const KeptItem<Handle>& item)
{
    return itemIsValid(items, item.get()) && item.names(item.get());
}
// The first node of the type the graph owns directly; null when there is none.
Zizuza::ApiNode* findNode(Zizuza::ApiRootNodeGraph* graph, NodeType type);
// The mesh nodes that feed the node through scatters, object layer maps, placements and groups,
// in pin order; a mesh reached twice is listed twice.
void collectZizuzaMeshes(Zizuza::ApiNode* node, std::vector<Zizuza::ApiNode*>& meshes);
