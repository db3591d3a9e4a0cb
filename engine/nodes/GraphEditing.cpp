/*
 * Edits several items of a graph at once, with copying as the base of nearly all of it.
 * copyItemsWithConnections makes the copies and then links them to each other; copying, grouping
 * and ungrouping call it and add the connections that cross the border of the copied set. Grouping
 * and ungrouping then redirect the outside readers, report the moved items and destroy the
 * originals, in that order, since the earlier steps still read the originals. Two maps run through
 * the code: remap leads from a source node to its copy, copies from a copy back to its source.
 */
#include "nodes/GraphEditing.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_set>

#include "base/Log.h"
#include "nodes/ChangeManager.h"
#include "nodes/LinkerNode.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/UndoManager.h"
#include "nodes/NullObjects.h"
#include "nodes/NodeBoxMeasure.h"

namespace graphEditingDetail
{
using GraphEditing::ItemPinMap;
using GraphEditing::ItemRemap;

// Same entries, but ordered by pointer instead of by ItemIdLess, which is the map type passed to
// evaluateItems.
std::map<NodeItem*, NodeItem*> evaluationFilter(const ItemRemap& copies)
{
    return std::map<NodeItem*, NodeItem*>(copies.begin(), copies.end());
}

std::vector<NodeItem*> keysOf(const ItemRemap& copies)
{
    std::vector<NodeItem*> keys;
    for (const auto& entry : copies)
        keys.push_back(entry.first);
    return keys;
}

void selectOnly(const std::vector<NodeItem*>& items)
{
    if (ChangeManager* manager = ChangeManager::instance())
        manager->setSelection(items, {}, false, false);
}

// The list must not be empty, as the sum is divided by its size; callers test for that first.
Vec2f meanPosition(const std::vector<NodeItem*>& items)
{
    Vec2f sum{0.0f, 0.0f};
    for (const NodeItem* item : items)
    {
        sum.x += item->position().x;
        sum.y += item->position().y;
    }
    const float count = float(items.size());
    return Vec2f{sum.x / count, sum.y / count};
}

void moveBy(NodeItem& item, Vec2f offset)
{
    item.setPosition(Vec2f{item.position().x + offset.x, item.position().y + offset.y});
}

std::vector<NodeItem*> ownedItemList(const NodeGraph& graph, bool withLinkers)
{
    std::vector<NodeItem*> items;
    for (const auto& entry : graph.ownedItems())
        if (withLinkers || !entry.first->isLinker())
            items.push_back(entry.first);
    return items;
}

// The x used to order connections. An output linker counts by its slot on its graph's box, not by
// its position inside the graph: slot k of n lies at k / (n + 1) of the width. With the box
// centred at x 100, width 90 and two outputs, the slots are at 85 and 115.
float sourcePlace(const NodeItem* item)
{
    if (!item->isOutputLinker() || item->owner() == nullptr || item->owner()->isPin)
        return item->position().x;
    const NodeGraph& graph = static_cast<const NodeGraph&>(*item->owner());
    const auto& outputs = graph.outputLinkers();
    const auto found = std::find(outputs.begin(), outputs.end(), item);
    const float k = found == outputs.end() ? 1.0f : float(found - outputs.begin()) + 1.0f;
    const float width = nodeBoxSize(&graph).x;
    return graph.position().x - width / 2.0f + k * width / (float(outputs.size()) + 1.0f);
}

NodePin& linkerInput(Node& linker)
{
    return linker.pin(P_INPUT);
}

// One listener for the whole program; setting another replaces it, and null turns the reporting
// off.
GraphEditing::MovedItemsListener movedItemsListener = nullptr;

// The copy map to fill while items move: every item of their trees, or nothing without a
// listener.
ItemCopyMap movedItemKeys(const std::vector<NodeItem*>& items)
{
    ItemCopyMap keys;
    if (movedItemsListener == nullptr)
        return keys;
    std::vector<const NodeItem*> tree;
    for (const NodeItem* item : items)
        GraphEditing::collectOwnedTree(*item, tree);
    // Each item starts with a null copy; the map then travels through copyItemsWithConnections to
    // copyItem.
    for (const NodeItem* member : tree)
        keys.emplace(member, nullptr);
    return keys;
}

void reportMoved(const ItemCopyMap& moved)
{
    if (movedItemsListener != nullptr && !moved.empty())
        movedItemsListener(moved);
}
} // namespace graphEditingDetail

// Appends to out without clearing it, an owner before the items it holds. Graphs pass on their
// owned items, nodes the items held by their static and dynamic pins.
void GraphEditing::collectOwnedTree(const NodeItem& item, std::vector<const NodeItem*>& out)
{
    out.push_back(&item);
    if (item.isGraph())
    {
        for (const auto& entry : static_cast<const NodeGraph&>(item).ownedItems())
            collectOwnedTree(*entry.first, out);
        return;
    }
    const Node& node = static_cast<const Node&>(item);
    std::vector<const NodePin*> pins;
    for (uint32_t i = 0; i < node.staticPinCount(); ++i)
        pins.push_back(&node.staticPinArray()[i]);
    pins.insert(pins.end(), node.dynamicPinList().begin(), node.dynamicPinList().end());
    for (const NodePin* pin : pins)
        if (const NodeItem* owned = pin->ownedItem())
            collectOwnedTree(*owned, out);
}

void GraphEditing::setMovedItemsListener(MovedItemsListener listener)
{
    graphEditingDetail::movedItemsListener = listener;
}

// Graphs appear in copies but not in remap, because connections run between nodes: a copied graph
// is represented in remap by its linkers. Items that copyItem returns null for are in neither map,
// so connections to them are treated as connections to the outside.
void GraphEditing::copyItemsWithConnections(NodeGraph& target, const std::vector<NodeItem*>& items,
                                            ItemPinMap* outside, ItemRemap* remapOut, ItemRemap* copiesOut,
                                            EvaluationMode mode, ItemCopyMap* copyMap, bool extra)
{
    if (items.empty())
        return;
    // The first item's owner stands for all, so the list has to come from one graph.
    const NodeItemOwner* source = items.front()->owner();
    ItemRemap remap;
    ItemRemap copies;
    for (NodeItem* item : items)
    {
        NodeItem* copy = target.copyItem(item, mode != 0 ? 1 : 0, copyMap, extra);
        if (copy == nullptr)
            continue;
        copies[copy] = item;
        if (item->isNode())
        {
            remap[item] = copy;
            continue;
        }
        const NodeGraph& from = static_cast<const NodeGraph&>(*item);
        const NodeGraph& to = static_cast<const NodeGraph&>(*copy);
        // Linkers are paired by their place in the lists, which relies on the copy keeping their
        // order.
        for (size_t i = 0; i < from.outputLinkers().size() && i < to.outputLinkers().size(); ++i)
            remap[from.outputLinkers()[i]] = to.outputLinkers()[i];
        for (size_t i = 0; i < from.inputLinkers().size() && i < to.inputLinkers().size(); ++i)
            remap[from.inputLinkers()[i]] = to.inputLinkers()[i];
    }
    // Links are made in a second pass because a source may come later in the list than its reader;
    // only now is remap complete.
    for (const auto& [item, copy] : remap)
    {
        // An output linker inside a copied sub-graph was connected with its graph; an input
        // linker of the source graph reads from outside it.
        if (item->isOutputLinker() && item->owner() != source)
            continue;
        if (item->isInputLinker() && item->owner() == source)
            continue;
        Node& from = static_cast<Node&>(*item);
        Node& to = static_cast<Node&>(*copy);
        for (uint32_t i = 0; i < from.pinCount() && i < to.pinCount(); ++i)
        {
            const NodePin* pin = from.pinByIndex(i);
            Node* sourceItem = pin->connectedItem();
            // A pin that holds its own item has no link to restore, nor has one without a source.
            if (pin->ownedItem() != nullptr || sourceItem == nullptr)
                continue;
            NodePin* copiedPin = to.pinByIndex(i);
            if (auto found = remap.find(sourceItem); found != remap.end())
                copiedPin->connectTo(static_cast<Node*>(found->second), 0);
            else if (outside != nullptr)
            {
                // A multimap, so a source read by three copied pins gets three entries.
                outside->emplace(sourceItem, copiedPin);
                copiedPin->markChanged();
            }
        }
    }
    if (remapOut != nullptr)
        *remapOut = std::move(remap);
    if (copiesOut != nullptr)
        *copiesOut = std::move(copies);
}

void GraphEditing::copyFrom(NodeGraph& target, const NodeGraph* source, const ItemPinMap* pinConnections,
                            bool select, EvaluationMode mode, ItemCopyMap* copyMap, bool extra)
{
    if (source == nullptr)
        source = &nullNodeGraph();
    // Linkers go first and in list order, so that the copies are created in that order; the
    // remaining items are then listed without linkers to avoid copying those twice.
    std::vector<NodeItem*> items(source->inputLinkers().begin(), source->inputLinkers().end());
    items.insert(items.end(), source->outputLinkers().begin(), source->outputLinkers().end());
    const std::vector<NodeItem*> others = graphEditingDetail::ownedItemList(*source, false);
    items.insert(items.end(), others.begin(), others.end());
    ItemRemap remap;
    ItemRemap copies;
    copyItemsWithConnections(target, items, nullptr, &remap, &copies, mode, copyMap, extra);
    if (pinConnections != nullptr)
        for (const auto& [item, pin] : *pinConnections)
        {
            // The pin belongs to the source graph; its counterpart is found through the copy of
            // its node and the same pin index. Pins of nodes that were not copied are passed over.
            auto copy = remap.find(pin->node());
            if (copy == remap.end() || item == nullptr || !item->isNode())
                continue;
            if (NodePin* copiedPin = static_cast<Node*>(copy->second)->pinByIndex(uint32_t(pin->index())))
                copiedPin->connectTo(static_cast<Node*>(item), 0);
        }
    if (select)
        graphEditingDetail::selectOnly(graphEditingDetail::keysOf(copies));
    // Evaluation waits until the given pin connections are made too, and is limited to the new
    // copies.
    const auto filter = graphEditingDetail::evaluationFilter(copies);
    target.evaluateItems(mode, &filter);
}

void GraphEditing::copyItems(NodeGraph& target, const std::vector<NodeItem*>& items, ItemPinMap* outside,
                             EvaluationMode mode, ItemCopyMap* copyMap, bool extra)
{
    ItemRemap copies;
    copyItemsWithConnections(target, items, outside, nullptr, &copies, mode, copyMap, extra);
    const auto filter = graphEditingDetail::evaluationFilter(copies);
    target.evaluateItems(mode, &filter);
}

void GraphEditing::copyItemTree(NodeGraph& target, const NodeItem* root, EvaluationMode mode, ItemCopyMap* copyMap)
{
    // The set drops repeated items and gives the copies a fixed order by id.
    std::set<NodeItem*, ItemIdLess> tree;
    NodeGraph::collectItemTree(root, tree);
    copyItemsWithConnections(target, std::vector<NodeItem*>(tree.begin(), tree.end()), nullptr, nullptr, nullptr,
                             mode, copyMap, false);
}

void GraphEditing::sortConnectionsBySourcePosition(const ItemPinMap& connections,
                                                   std::vector<std::pair<NodeItem*, NodePin*>>& out)
{
    std::vector<std::pair<float, std::pair<NodeItem*, NodePin*>>> keyed;
    for (const auto& entry : connections)
        keyed.emplace_back(graphEditingDetail::sourcePlace(entry.first), entry);
    // Stable, so that entries with equal x keep the order of the multimap.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.clear();
    for (const auto& entry : keyed)
        out.push_back(entry.second);
}

NodeGraph* GraphEditing::groupItems(NodeGraph& graph, const std::vector<NodeItem*>& items, bool flush)
{
    using namespace graphEditingDetail;
    // Removes duplicates as well as nulls and linkers, and later answers whether a reader is
    // itself being grouped.
    std::set<NodeItem*, ItemIdLess> grouped;
    for (NodeItem* item : items)
        if (item != nullptr && !item->isLinker())
            grouped.insert(item);
    // Nothing to group has no centre: no graph is made.
    if (grouped.empty())
        return nullptr;
    const std::vector<NodeItem*> groupedList(grouped.begin(), grouped.end());
    NodeGraph* group = graph.createGraph(GT_STANDARD, 3, "", false, meanPosition(groupedList));
    if (group == nullptr)
        return nullptr;
    ItemPinMap outsideSources;
    ItemRemap remap;
    ItemRemap copies;
    ItemCopyMap movedCopies = movedItemKeys(groupedList);
    copyItemsWithConnections(*group, groupedList, &outsideSources, &remap, &copies, 3, &movedCopies, false);

    const std::vector<NodeItem*> copied = ownedItemList(*group, true);
    // Start values beyond any real position, so the first item replaces them. The copies are
    // shifted to put their mean at the origin, and low and high then bound the shifted positions
    // for placing the linkers.
    Vec2f low{1e30f, 1e30f};
    Vec2f high{-1e30f, -1e30f};
    if (!copied.empty())
    {
        const Vec2f mean = meanPosition(copied);
        for (NodeItem* item : copied)
        {
            moveBy(*item, Vec2f{-mean.x, -mean.y});
            low = Vec2f{std::min(low.x, item->position().x), std::min(low.y, item->position().y)};
            high = Vec2f{std::max(high.x, item->position().x), std::max(high.y, item->position().y)};
        }
    }

    // Collected while the originals still have their destinations, and keyed by the copy that is
    // to feed each reader.
    ItemPinMap readersOutside;
    for (NodeItem* item : groupedList)
    {
        std::vector<Node*> exposed;
        if (item->isNode())
            exposed.push_back(static_cast<Node*>(item));
        else
            exposed = static_cast<NodeGraph*>(item)->outputLinkers();
        for (Node* node : exposed)
            for (NodePin* pin : node->destinations())
            {
                NodeItem* reader = pin->node();
                // An input linker reads on behalf of its graph, so the graph is what gets tested:
                // if it is grouped too, the connection is internal and needs no output linker.
                if (reader->isInputLinker() && reader->owner() != nullptr && !reader->owner()->isPin)
                    reader = static_cast<NodeGraph*>(reader->owner());
                if (grouped.count(reader) != 0)
                    continue;
                if (auto copy = remap.find(node); copy != remap.end())
                    readersOutside.emplace(copy->second, pin);
            }
    }

    std::vector<std::pair<NodeItem*, NodePin*>> ordered;
    sortConnectionsBySourcePosition(outsideSources, ordered);
    // One input linker per source. If two grouped pins read the same node, the first in sorted
    // order creates the linker and gives it its label, and the second connects to the same one.
    std::map<NodeItem*, Node*, ItemIdLess> inputFor;
    // Input linkers form a row 100 above the topmost copy, 150 apart; the output linkers get a
    // like row 100 below the lowest.
    Vec2f place{low.x, low.y - 100.0f};
    for (const auto& [source, pin] : ordered)
    {
        Node*& linker = inputFor[source];
        if (linker == nullptr)
        {
            Node& sourceNode = static_cast<Node&>(*source);
            linker = group->createNode(linkerType(false, sourceNode.outType()), 0, pin->label(), false, true, place);
            if (linker == nullptr)
                continue;
            linkerInput(*linker).connectTo(&sourceNode, 0);
            place.x += 150.0f;
        }
        pin->connectTo(linker, 0);
    }
    // The inputs are connected by now, so the copies are evaluated with their sources in place
    // before outside readers are attached.
    const auto filter = evaluationFilter(copies);
    group->evaluateItems(3, &filter);

    sortConnectionsBySourcePosition(readersOutside, ordered);
    std::map<NodeItem*, Node*, ItemIdLess> outputFor;
    place = Vec2f{low.x, high.y + 100.0f};
    for (const auto& [inner, pin] : ordered)
    {
        Node*& linker = outputFor[inner];
        if (linker == nullptr)
        {
            Node& innerNode = static_cast<Node&>(*inner);
            linker = group->createNode(linkerType(true, innerNode.outType()), 3, inner->name(), false, true, place);
            if (linker == nullptr)
                continue;
            linkerInput(*linker).connectTo(&innerNode, 3);
            place.x += 150.0f;
        }
        // This takes the outside reader away from the original item, which is destroyed below.
        pin->connectTo(linker, 3);
    }

    // Must come before the destruction, because the keys of the map are the originals and the
    // listener may still look at them.
    reportMoved(movedCopies);
    for (NodeItem* item : groupedList)
        if (item->owner() != nullptr)
            item->owner()->destroyItem(item, false);
    if (flush)
        ChangeManager::update();
    return group;
}

void GraphEditing::ungroup(NodeGraph& graph, NodeGraph* subGraph, bool select, bool flush,
                           std::vector<NodeItem*>* moved)
{
    using namespace graphEditingDetail;
    if (subGraph == nullptr || subGraph->owner() != static_cast<NodeItemOwner*>(&graph))
    {
        reportError("Can't ungroup %s in %s, which does not own it", describeItem(subGraph).c_str(),
                    describeItem(&graph).c_str());
        return;
    }
    // Pairs what feeds each input linker, its internal value if it has one or else its connected
    // node, with the pins inside that read the linker. Linkers without either add nothing.
    ItemPinMap inputs;
    for (Node* linker : subGraph->inputLinkers())
    {
        NodePin& input = linkerInput(*linker);
        NodeItem* source = input.ownedItem() != nullptr ? input.ownedItem() : input.connectedItem();
        if (source != nullptr)
            for (NodePin* reader : linker->destinations())
                inputs.emplace(source, reader);
    }
    // A list instead of a map keyed by source, since the source may be null: readers of an
    // unconnected output linker are kept so that they can be disconnected below.
    std::vector<std::pair<Node*, NodePin*>> outputs;
    for (Node* linker : subGraph->outputLinkers())
        for (NodePin* reader : linker->destinations())
            outputs.emplace_back(linkerInput(*linker).connectedItem(), reader);

    const std::vector<NodeItem*> inner = ownedItemList(*subGraph, false);
    if (!inner.empty())
    {
        const Vec2f mean = meanPosition(inner);
        // Puts the mean of the items at the place of the graph's box: with mean (10, 0) and the
        // box at (300, 200), each moves by (290, 200). Nothing moves the copies later, so the
        // originals are shifted before copying.
        const Vec2f offset{subGraph->position().x - mean.x, subGraph->position().y - mean.y};
        for (NodeItem* item : inner)
            moveBy(*item, offset);
    }
    ItemRemap remap;
    ItemRemap copies;
    ItemCopyMap movedCopies = movedItemKeys(inner);
    copyItemsWithConnections(graph, inner, nullptr, &remap, &copies, 3, &movedCopies, false);
    if (select)
        selectOnly(keysOf(copies));

    for (const auto& [source, reader] : inputs)
    {
        // The reader is a pin of an original; the pin with the same index on the copy takes over
        // its connection. Readers that were not copied, such as the sub-graph's own output
        // linkers, are skipped.
        auto copy = remap.find(reader->node());
        if (copy == remap.end())
            continue;
        NodePin* pin = static_cast<Node*>(copy->second)->pinByIndex(uint32_t(reader->index()));
        if (pin == nullptr)
            continue;
        // An internal value of the linker becomes a value of each pin that read it.
        if (source->owner() != nullptr && source->owner()->isPin)
            pin->copyItem(source, 0, nullptr, false);
        else
            pin->connectTo(static_cast<Node*>(source), 0);
    }
    const auto filter = evaluationFilter(copies);
    graph.evaluateItems(3, &filter);

    for (const auto& [source, reader] : outputs)
    {
        auto copy = source != nullptr ? remap.find(source) : remap.end();
        // Moves each outside reader from the linker to the copy of the node behind it; without
        // such a copy the reader is left unconnected.
        reader->connectTo(copy != remap.end() ? static_cast<Node*>(copy->second) : nullptr, 3);
    }
    reportMoved(movedCopies);
    graph.destroyItem(subGraph, false);
    if (flush)
        ChangeManager::update();
    // Only the keys may be used here: they are the copies, while the values point to originals
    // destroyed with the sub-graph.
    if (moved != nullptr)
        for (const auto& entry : copies)
            moved->push_back(entry.first);
}

namespace graphEditingDetail
{
// One step up the ownership chain: a pin leads to its node, a graph is an item itself. Null means
// the top has been reached.
const NodeItem* ownerItem(const NodeItem& item)
{
    const NodeItemOwner* owner = item.owner();
    if (owner == nullptr)
        return nullptr;
    if (owner->isPin)
        return static_cast<const NodePin*>(owner)->node();
    return static_cast<const NodeGraph*>(owner);
}

// The listed items that no other listed item holds at any depth: deleting those deletes the
// others, whose pointers would dangle by their turn.
std::vector<NodeItem*> outermostItems(const std::vector<NodeItem*>& items)
{
    const std::unordered_set<const NodeItem*> listed(items.begin(), items.end());
    std::vector<NodeItem*> outermost;
    std::unordered_set<const NodeItem*> taken;
    for (NodeItem* item : items)
    {
        // The set of taken items drops repeats, as a second deletion of the same item would use a
        // dead pointer.
        if (item == nullptr || !taken.insert(item).second)
            continue;
        const NodeItem* above = ownerItem(*item);
        // Climbs until a listed holder or the top is found. With a graph and a node two levels
        // inside it both listed, the climb from the node stops at the graph, so only the graph is
        // kept.
        while (above != nullptr && listed.count(above) == 0)
            above = ownerItem(*above);
        if (above == nullptr)
            outermost.push_back(item);
    }
    return outermost;
}
} // namespace graphEditingDetail

void GraphEditing::deleteItems(const std::vector<NodeItem*>& items, bool flush)
{
    const std::vector<NodeItem*> doomed = graphEditingDetail::outermostItems(items);
    if (doomed.empty())
        return;
    {
        // Optional because there may be no change manager. The batch lasts to the end of this
        // block, past the end of the transaction, and is closed before the flush below.
        std::optional<ChangeManager::EditBatch> batch;
        if (ChangeManager* changes = ChangeManager::instance())
            batch.emplace(*changes);
        // Each record saves the item with the connections it still has when its turn comes, so
        // undo, replaying backwards, re-creates every item before the records that connect to it.
        UndoManager::beginTransaction(0);
        for (NodeItem* item : doomed)
        {
            // Recording has to precede destroyItem, as it needs the living item.
            UndoManager::recordItemDeleted(item, 0);
            if (NodeItemOwner* owner = item->owner())
                owner->destroyItem(item, false);
        }
        UndoManager::endTransaction(0);
    }
    if (flush)
        ChangeManager::update();
}

void GraphEditing::recenter(NodeGraph& graph, Vec2f point)
{
    const std::vector<NodeItem*> items = graphEditingDetail::ownedItemList(graph, true);
    if (items.empty())
        return;
    // The mean is taken once, before anything moves. For items at x 0 and 10 and a point at x 20,
    // both move by 15, to 15 and 25, so their distances stay as they were.
    const Vec2f mean = graphEditingDetail::meanPosition(items);
    for (NodeItem* item : items)
        graphEditingDetail::moveBy(*item, Vec2f{point.x - mean.x, point.y - mean.y});
}
