/*
 * Carries out the client's graph calls: queries, copying, grouping, ungrouping and layout. A
 * changing call takes the edit lock, resolves its handles, checks who owns the items and only then
 * lets the engine's editing functions work, so a rejected list leaves the graph as it was. Copying
 * calls share an ItemCopyMap: its keys are the originals whose copies are wanted, the editing code
 * enters the copies, and fillCopies reads them back in the client's order. Queries take no lock
 * here and collect engine pointers that fill turns into handles.
 */
#include <string>
#include <vector>

#include "api/ApiEditLock.h"
#include "api/ApiPinAccess.h"
#include "api/zizuza.h"
#include "nodes/GraphEditing.h"
#include "nodes/GraphUnfoldLayout.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NullObjects.h"

using apiItemAccess::describeHandle;
using apiItemAccess::loggingWrites;
using apiPinAccess::toHandle;

namespace Zizuza
{
namespace apiNodeGraphDetail
{
// Gives a graph in either case: a null handle stands for the shared null graph. That suits
// reading; calls that edit an existing graph go through changeableGraph instead.
NodeGraph& graphOf(const ApiNodeGraph* handle)
{
    if (handle == nullptr)
        return nullNodeGraph();
    return asGraph(apiItemAccess::itemPointer(handle));
}

// The graph behind a handle that is about to change; null after the null graph's line, since
// the shared null graph must stay as it is.
NodeGraph* changeableGraph(const ApiNodeGraph* handle)
{
    NodeGraph& graph = graphOf(handle);
    return &graph == &NullNodeGraph::instance() ? nullptr : &graph;
}

template <typename Handle, typename Item>
void fill(ApiHandleArray<Handle>& out, const std::vector<Item*>& items)
{
    // Called for an empty list too, so the client's array is set up with 0 entries and does not
    // keep an earlier result.
    Handle** buffer = out.init(items.size());
    if (buffer == nullptr)
        return;
    // A handle is the address of the NodeItem part. The items arrive as nodes, graphs or plain
    // items, so they are converted to NodeItem first; casting straight to the handle type would
    // skip any address change this conversion makes.
    for (size_t i = 0; i < items.size(); ++i)
        buffer[i] = reinterpret_cast<Handle*>(static_cast<NodeItem*>(items[i]));
}

// The copies of the listed items, null where one was not copied.
void fillCopies(ApiItemArray* out, const ApiItem* const* items, size_t count, const ItemCopyMap& copies)
{
    if (out == nullptr)
        return;
    ApiItem** buffer = out->init(count);
    if (buffer == nullptr)
        return;
    // Positions are kept, with no gaps closed: if the second of three items was not copied, the
    // result is copy, null, copy. An item can be absent from the map or be a key that still holds
    // null, and both give null.
    for (size_t i = 0; i < count; ++i)
    {
        const auto found = copies.find(apiItemAccess::itemPointer(items[i]));
        buffer[i] = found != copies.end() ? toHandle(found->second) : nullptr;
    }
}

// Prepares the map before copying. A null array or a null entry adds nothing, and emplace leaves
// an existing key alone, so an item listed twice or in both lists of a call has one entry.
void enterKeys(ItemCopyMap& copies, const ApiItem* const* items, size_t count)
{
    for (size_t i = 0; items != nullptr && i < count; ++i)
        if (items[i] != nullptr)
            copies.emplace(apiItemAccess::itemPointer(items[i]), nullptr);
}

std::string ownerText(const NodeItem& item)
{
    return describeItemOwner(item.owner());
}
} // namespace apiNodeGraphDetail

using namespace apiNodeGraphDetail;

ApiNodeGraph* ApiNodeGraph::create(NodeGraphType type, ApiNodeGraph& owner)
{
    const auto edit = apiEditLock::hold();
    if (!NodeTypeRegistry::instance().isCreatableGraph(type))
    {
        Log::error("Cannot create graph of type %s (%d), because it's internal to Zizuza",
                   IdNameRegistry::instance().graphTypeName(type), int(type));
        return nullptr;
    }
    const ApiNodeGraph* ownerHandle = &owner;
    // Created with mode 0, whereas ApiNode::create passes 3 for a node.
    NodeGraph* graph = graphOf(ownerHandle).createGraph(type, 0, "", false, {0.0f, 0.0f});
    if (graph != nullptr)
        graph->markWithoutPlace();
    // Also written when the creation failed; the null graph pointer is then what gets described.
    ZIZUZA_API_WRITE_LINE("created %s in %s", describeItem(graph).c_str(), describeHandle(ownerHandle).c_str());
    return toHandle(graph);
}

const ApiNodeGraphInfo* ApiNodeGraph::info() const
{
    return apiGraphInfoOf(graphOf(this).info());
}

NodeGraphType ApiNodeGraph::type() const
{
    return graphOf(this).type();
}

void ApiNodeGraph::getOwnedItems(ApiItemArray& items) const
{
    std::vector<NodeItem*> owned;
    // The items are the keys of the owner's collection. They are gathered first because fill needs
    // the count and indexed access.
    for (const auto& entry : graphOf(this).ownedItems())
        owned.push_back(entry.first);
    fill(items, owned);
}

void ApiNodeGraph::getInputNodes(ApiNodeArray& nodes) const
{
    fill(nodes, graphOf(this).inputLinkers());
}

void ApiNodeGraph::getOutputNodes(ApiNodeArray& nodes) const
{
    fill(nodes, graphOf(this).outputLinkers());
}

void ApiNodeGraph::findNodes(NodeType type, ApiNodeArray& nodes, bool recursive) const
{
    std::vector<Node*> found;
    graphOf(this).findNodes(type, found, recursive);
    fill(nodes, found);
}

ApiNode* ApiNodeGraph::findFirstNode(NodeType type) const
{
    return toHandle(graphOf(this).findFirstNode(type));
}

ApiNode* ApiNodeGraph::findFirstOutputNode(NodePinType type) const
{
    return toHandle(graphOf(this).findFirstOutputNode(type));
}

void ApiNodeGraph::findItemsByName(const char* name, ApiItemArray& items, bool recursive) const
{
    std::vector<NodeItem*> found;
    // A null name matches nothing, but fill still runs, so the client gets an empty array and not
    // an untouched one.
    if (name != nullptr)
        graphOf(this).findItemsByName(name, found, recursive);
    fill(items, found);
}

void ApiNodeGraph::recenter(Vec2<float> center)
{
    const auto edit = apiEditLock::hold();
    ZIZUZA_API_WRITE_LINE("recentering %s to (%f, %f)", describeHandle(this).c_str(), double(center.x), double(center.y));
    // The line above is written even if the handle leads to the null graph. In that case the edit
    // is left out.
    if (NodeGraph* graph = changeableGraph(this))
        GraphEditing::recenter(*graph, center);
}

void ApiNodeGraph::clear()
{
    const auto edit = apiEditLock::hold();
    ZIZUZA_API_WRITE_LINE("clearing %s", describeHandle(this).c_str());
    if (NodeGraph* graph = changeableGraph(this))
        graph->clear(false);
}

void ApiNodeGraph::copyFrom(const ApiNodeGraph& source, const ApiItem* const* origItems, size_t origCount,
                            ApiItemArray* copiedItems)
{
    const auto edit = apiEditLock::hold();
    const ApiNodeGraph* sourceHandle = &source;
    ZIZUZA_API_WRITE_LINE("copying %llu items from %s into %s", static_cast<unsigned long long>(origCount),
            describeHandle(sourceHandle).c_str(), describeHandle(this).c_str());
    // The source is only read, so the null graph is acceptable here, while the target below must
    // be changeable.
    const NodeGraph& from = graphOf(sourceHandle);
    ItemCopyMap copies;
    // The whole list is checked before the target is touched. One item from another graph ends the
    // call with nothing copied and copiedItems left as the client passed it.
    for (size_t i = 0; origItems != nullptr && i < origCount; ++i)
    {
        const NodeItem& item = apiItemAccess::itemOf(origItems[i]);
        // Only direct ownership counts: an item inside a graph nested in the source has that
        // nested graph as its owner and is refused.
        if (item.owner() != static_cast<const NodeItemOwner*>(&from))
        {
            Log::error("item %s doesn't have source graph as owner, but %s", describeItem(&item).c_str(),
                       ownerText(item).c_str());
            return;
        }
        copies.emplace(&item, nullptr);
    }
    NodeGraph* target = changeableGraph(this);
    if (target == nullptr)
        return;
    // The editing call receives the source graph itself. The listed items serve only as keys that
    // tell whose copies to report.
    GraphEditing::copyFrom(*target, &from, nullptr, false, 0, &copies, false);
    fillCopies(copiedItems, origItems, origItems != nullptr ? origCount : 0, copies);
}

ApiItem* ApiNodeGraph::copyFrom(const ApiItem& item)
{
    const auto edit = apiEditLock::hold();
    const ApiItem* itemHandle = &item;
    ZIZUZA_API_WRITE_LINE("copying %s into %s", describeHandle(itemHandle).c_str(), describeHandle(this).c_str());
    const NodeItem& source = apiItemAccess::itemOf(itemHandle);
    // Refused before the target is resolved, so an item without an owner always gives this error.
    if (source.owner() == nullptr)
    {
        Log::error("item doesn't have an owner");
        return nullptr;
    }
    NodeGraph* target = changeableGraph(this);
    // A null target leaves the copy null, and both the line below and the returned handle carry
    // that null.
    NodeItem* copy = target != nullptr ? target->copyItem(&source, 0, nullptr, false) : nullptr;
    ZIZUZA_API_WRITE_LINE("copy is %s", describeItem(copy).c_str());
    return toHandle(copy);
}

ApiItem* ApiNodeGraph::copyItemTree(const ApiItem& rootItem)
{
    const auto edit = apiEditLock::hold();
    const ApiItem* rootHandle = &rootItem;
    ZIZUZA_API_WRITE_LINE("copying source tree of %s into %s", describeHandle(rootHandle).c_str(), describeHandle(this).c_str());
    const NodeItem& root = apiItemAccess::itemOf(rootHandle);
    if (root.owner() == nullptr)
    {
        Log::error("root item doesn't have an owner");
        return nullptr;
    }
    NodeGraph* target = changeableGraph(this);
    if (target == nullptr)
        return nullptr;
    // Only the root is entered as a key, because its copy is the one the caller gets back, however
    // many items of the tree are copied.
    ItemCopyMap copies{{&root, nullptr}};
    GraphEditing::copyItemTree(*target, &root, 0, &copies);
    // The key is there already, so the lookup adds nothing; it yields null if the root was not
    // copied.
    NodeItem* copy = copies[&root];
    ZIZUZA_API_WRITE_LINE("copy of root item is %s", describeItem(copy).c_str());
    return toHandle(copy);
}

void ApiNodeGraph::copyFrom(const ApiItem* const* sourceItems, size_t sourceCount, ApiItemArray* sourceCopies,
                            const ApiItem* const* origItems, size_t origCount, ApiItemArray* origCopies)
{
    const auto edit = apiEditLock::hold();
    if (sourceItems == nullptr)
        sourceCount = 0;
    ZIZUZA_API_WRITE_LINE("copying %u items into %s", unsigned(sourceCount), describeHandle(this).c_str());
    std::vector<NodeItem*> items;
    const NodeItemOwner* firstOwner = nullptr;
    for (size_t i = 0; i < sourceCount; ++i)
    {
        NodeItem& item = apiItemAccess::itemOf(sourceItems[i]);
        // Only the first item needs the null test. It makes firstOwner non-null, so a later item
        // without an owner fails the comparison below. With owners G, G and H the third item stops
        // the call before anything is copied.
        if (i == 0 && item.owner() == nullptr)
        {
            Log::error("source item %s doesn't have an owner", describeItem(&item).c_str());
            return;
        }
        if (i == 0)
            firstOwner = item.owner();
        else if (item.owner() != firstOwner)
        {
            Log::error("source item %s has different owner (%s) than the first item (%s)",
                       describeItem(&item).c_str(), ownerText(item).c_str(), describeItemOwner(firstOwner).c_str());
            return;
        }
        items.push_back(&item);
    }
    NodeGraph* target = changeableGraph(this);
    if (target == nullptr)
        return;
    // Keys are entered only for the result arrays the client passed. They must be in place before
    // copying, since the map tells the editing code which copies are asked for.
    ItemCopyMap copies;
    if (sourceCopies != nullptr)
        enterKeys(copies, sourceItems, sourceCount);
    if (origCount > 0 && origCopies != nullptr)
        enterKeys(copies, origItems, origCount);
    GraphEditing::copyItems(*target, items, nullptr, 0, &copies, false);
    // Both arrays are read from the same map, so an item in both lists reports the same copy. The
    // earlier returns skip this and leave the client's arrays alone.
    fillCopies(sourceCopies, sourceItems, sourceCount, copies);
    fillCopies(origCopies, origItems, origItems != nullptr ? origCount : 0, copies);
}

ApiNodeGraph* ApiNodeGraph::groupItems(ApiItem* const* items, size_t count, bool sendUpdate)
{
    const auto edit = apiEditLock::hold();
    if (items == nullptr)
        count = 0;
    ZIZUZA_API_WRITE_LINE("grouping %u items into new node graph inside %s", unsigned(count), describeHandle(this).c_str());
    NodeGraph* graph = changeableGraph(this);
    if (graph == nullptr)
        return nullptr;
    std::vector<NodeItem*> grouped;
    for (size_t i = 0; i < count; ++i)
    {
        NodeItem& item = apiItemAccess::itemOf(items[i]);
        // Grouping works on items that lie directly in this graph. All are checked before the
        // group is made, so a foreign item in last place still leaves everything ungrouped.
        if (item.owner() != static_cast<NodeItemOwner*>(graph))
        {
            Log::error("item %s doesn't have this node graph as owner, but %s", describeItem(&item).c_str(),
                       ownerText(item).c_str());
            return nullptr;
        }
        grouped.push_back(&item);
    }
    NodeGraph* group = GraphEditing::groupItems(*graph, grouped, sendUpdate);
    ZIZUZA_API_WRITE_LINE("grouped the items in %s", describeItem(group).c_str());
    return toHandle(group);
}

void ApiNodeGraph::ungroup(bool sendUpdate, ApiItemArray* ungrouped)
{
    const auto edit = apiEditLock::hold();
    ZIZUZA_API_WRITE_LINE("ungrouping %s", describeHandle(this).c_str());
    NodeGraph* graph = changeableGraph(this);
    if (graph == nullptr)
        return;
    NodeItemOwner* owner = graph->owner();
    // The cast to NodeGraph below depends on this test: an owner can also be a pin, and a graph
    // held by a pin has no surrounding graph to receive its items.
    if (owner == nullptr || owner->isPin)
    {
        Log::error("graph is not owned by a node graph, but %s", describeItemOwner(owner).c_str());
        return;
    }
    // The moved items are always collected, but turned into handles only if the client passed an
    // array for them.
    std::vector<NodeItem*> moved;
    GraphEditing::ungroup(static_cast<NodeGraph&>(*owner), graph, false, sendUpdate, &moved);
    if (ungrouped != nullptr)
        fill(*ungrouped, moved);
}

void ApiNodeGraph::unfold(bool recursive)
{
    const auto edit = apiEditLock::hold();
    NodeGraph* graph = changeableGraph(this);
    if (graph == nullptr)
        return;
    // The recursive form hands the graph to unfold, the other only lays out its items. Neither
    // writes a log line here.
    if (recursive)
        GraphUnfoldLayout::unfold(*graph);
    else
        GraphUnfoldLayout::layoutItems(*graph);
}
} // namespace Zizuza
