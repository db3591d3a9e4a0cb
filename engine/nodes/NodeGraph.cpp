/*
 * Owns a graph's items, orders them by their connections and tells observers about changes to
 * them. The map of items is the record of ownership; two lists hold the linkers among them, and a
 * linker's map value is its index in its list, so a change to a list has to be followed by
 * renumbering. A new item comes from a factory, is adopted, is listed if it is a linker, and only
 * then is announced through ChangeManager. Deletion, of one item or of all, ends in destroyOwned.
 * Evaluation asks a LevelWalker for levels first, so that sources run before their readers.
 */
#include "nodes/NodeGraph.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "base/IconSet.h"
#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ChangeManager.h"
#include "nodes/GraphEditing.h"
#include "nodes/Node.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/NullObjects.h"

#include <juce_graphics/juce_graphics.h>

namespace nodeGraphDetail
{
const NodeGraphInfo standardGraphInfo(GT_STANDARD, PT_UNKNOWN, "|Node graph", "Node graph", 98, 0,
                                      &createStandardNodeGraph, nullptr, 0);

const IconSet& graphIconSet()
{
    // Built at the first request for an icon rather than at program start, and shared by the
    // graphs from then on.
    static const IconSet icons;
    return icons;
}

// The item a connection from source stands for: an output linker stands for its graph.
NodeItem* followedSource(Node* source)
{
    // A linker owned by a pin is returned as it is: only an owner that is not a pin may be cast to
    // NodeGraph.
    if (source && source->isOutputLinker() && source->owner() && !source->owner()->isPin)
        return static_cast<NodeGraph*>(source->owner());
    return source;
}

// Longest-path levels over a relation, memoised per item. Walks with an explicit stack and an
// in-progress mark, so a cycle that a scene file describes ends at its back edge.
class LevelWalker
{
public:
    using Neighbours = void (*)(NodeItem* item, std::vector<NodeItem*>& out);
    using IsRoot = bool (*)(const NodeItem* item);

    LevelWalker(Neighbours neighboursOf, IsRoot rootTest, std::vector<const NodeItem*>* cycleItemsOut = nullptr)
        : neighbours(neighboursOf), isRoot(rootTest), cycleItems(cycleItemsOut)
    {
    }

    // An item's level is 0 for a root or an item without neighbours, otherwise one more than the
    // highest level among its neighbours. If C reads B and B reads A, A gets 0, B 1 and C 2; a D
    // that reads both A and C gets 3. A walk ends with no frame left, so no in-progress mark
    // survives it and callers can take the result as an index.
    int level(NodeItem* start)
    {
        if (auto found = levels.find(start); found != levels.end())
            return found->second;
        push(start);
        int result = 0;
        while (depth > 0)
        {
            // This reference is good only until the next push, which may grow frames and move
            // them. That is why the loop starts over right after pushing.
            Frame& frame = frames[depth - 1];
            if (frame.index < frame.next.size())
            {
                NodeItem* next = frame.next[frame.index++];
                auto found = levels.find(next);
                if (found == levels.end())
                {
                    push(next);
                    continue;
                }
                // The neighbour is still on the stack, so this edge closes a cycle and adds
                // nothing to the level. If A and B read each other and the walk starts at A, B
                // meets A here and ends at level 0, and A becomes 1. Levels within a cycle thus
                // depend on where the walk enters it.
                if (found->second == inProgress)
                {
                    if (!cycleReported)
                        reportError("Graph walk met a cycle at %s", describeItem(next).c_str());
                    cycleReported = true;
                    // Collected for each back edge, while the error is reported once per walker;
                    // an item that several back edges lead to is listed several times.
                    if (cycleItems)
                        cycleItems->push_back(next);
                    continue;
                }
                frame.best = std::max(frame.best, found->second + 1);
                continue;
            }
            // All neighbours are settled, so the level is final. Writing it over the in-progress
            // mark lets later visits use it as a known level. The frame that finishes last is the
            // one of start, so result ends up as its level.
            result = frame.best;
            *frame.level = result;
            --depth;
            if (depth > 0)
                frames[depth - 1].best = std::max(frames[depth - 1].best, result + 1);
        }
        return result;
    }

    // Room for the items a walk will meet, so the map does not grow step by step.
    void reserve(size_t count) { levels.reserve(count); }

private:
    static constexpr int inProgress = -1;
    Neighbours neighbours;
    IsRoot isRoot;
    std::vector<const NodeItem*>* cycleItems;
    std::unordered_map<NodeItem*, int> levels;
    bool cycleReported = false;

    // The frame keeps its item's entry: entries of the node-based map stay where they are.
    struct Frame
    {
        int* level = nullptr;
        std::vector<NodeItem*> next;
        size_t index = 0;
        int best = 0;
    };
    // The frames of the walk in progress are frames[0..depth). They stay for the next walks with
    // the room of their lists: a graph's items are walked one after the other, most of them with
    // a frame or two, which would otherwise cost two allocations each.
    std::vector<Frame> frames;
    size_t depth = 0;

    void push(NodeItem* item)
    {
        // Marked before the neighbours are looked at, so that an item that reaches itself again is
        // recognised.
        int& level = levels[item];
        level = inProgress;
        if (depth == frames.size())
            frames.emplace_back();
        Frame& frame = frames[depth++];
        frame.level = &level;
        // Frames are reused, so what the last item left has to go; clear keeps the list's
        // capacity.
        frame.next.clear();
        frame.index = 0;
        frame.best = 0;
        // A root keeps an empty list and so gets level 0, whatever it is connected to. With input
        // linkers as roots, the walk does not leave the graph through them.
        if (!isRoot(item))
            neighbours(item, frame.next);
    }
};

void appendSourcesOfPins(Node& node, std::vector<NodeItem*>& out)
{
    for (uint32_t i = 0; i < node.pinCount(); ++i)
    {
        // A pin that has an item of its own is skipped, even if it is connected: only links
        // between separate items count for the order.
        NodePin* pin = node.pinByIndex(i);
        if (!pin->ownedItem() && pin->connectedItem())
            out.push_back(followedSource(pin->connectedItem()));
    }
}

void evaluationSources(NodeItem* item, std::vector<NodeItem*>& out)
{
    // A graph depends on whatever its input linkers read from outside. Only pin 0 of each linker
    // is looked at, after a check that the linker has pins at all.
    if (item->isNode())
        appendSourcesOfPins(static_cast<Node&>(*item), out);
    else
        for (Node* linker : static_cast<NodeGraph*>(item)->inputLinkers())
            if (linker->pinCount())
                if (NodePin* pin = linker->pinByIndex(0); !pin->ownedItem() && pin->connectedItem())
                    out.push_back(followedSource(pin->connectedItem()));
}

// The readers of an item; a reading input linker stands for its graph.
void appendReadersOf(const Node& node, std::vector<NodeItem*>& out)
{
    for (NodePin* pin : node.destinations())
    {
        Node* reader = pin->node();
        if (reader->isInputLinker() && reader->owner() && !reader->owner()->isPin)
            out.push_back(static_cast<NodeGraph*>(reader->owner()));
        else
            out.push_back(reader);
    }
}

// The counterpart of evaluationSources in the other direction: a graph is read through its output
// linkers, and a reader that is an input linker is again replaced by its graph.
void outputReaders(NodeItem* item, std::vector<NodeItem*>& out)
{
    if (item->isNode())
        appendReadersOf(static_cast<Node&>(*item), out);
    else
        for (Node* linker : static_cast<NodeGraph*>(item)->outputLinkers())
            appendReadersOf(*linker, out);
}

bool isInputLinkerItem(const NodeItem* item)
{
    return item->isInputLinker();
}

bool isOutputLinkerItem(const NodeItem* item)
{
    return item->isOutputLinker();
}

// Within a level the items keep the map's order, by id. Neighbours outside the map count towards a
// level too, so a level can be empty here if its only members belong elsewhere.
void bucketLevels(const NodeGraph::ItemMap& items, LevelWalker& walker, NodeGraph::Levels& out)
{
    out.clear();
    std::vector<std::vector<NodeItem*>> buckets;
    for (const auto& entry : items)
    {
        const size_t level = size_t(walker.level(entry.first));
        if (buckets.size() <= level)
            buckets.resize(level + 1);
        buckets[level].push_back(entry.first);
    }
    for (auto& bucket : buckets)
        out.push_back(std::move(bucket));
}
// The same order as the buckets flattened: by level, and by the map's order within a level.
void orderByLevel(const NodeGraph::ItemMap& items, LevelWalker& walker, std::vector<NodeItem*>& out)
{
    std::vector<std::pair<NodeItem*, size_t>> leveled;
    leveled.reserve(items.size());
    walker.reserve(items.size());
    size_t deepest = 0;
    for (const auto& entry : items)
    {
        leveled.emplace_back(entry.first, size_t(walker.level(entry.first)));
        deepest = std::max(deepest, leveled.back().second);
    }
    // A counting sort. For levels 0, 1, 0, 2 the counts, stored one place up, give 0, 2, 1, 1, and
    // the running sum gives 0, 2, 3, 4: the place where each level starts. The items then land at
    // 0, 2, 1 and 3. The extra entry at the end takes the count of the deepest level. With no
    // items the list stays empty.
    std::vector<size_t> starts(leveled.empty() ? 0 : deepest + 2, 0);
    for (const auto& member : leveled)
        ++starts[member.second + 1];
    for (size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
    out.assign(leveled.size(), nullptr);
    for (const auto& [item, level] : leveled)
        out[starts[level]++] = item;
}
} // namespace nodeGraphDetail

NodeGraph* createStandardNodeGraph(const NodeGraphInfo& info, NodeItemOwner* owner, const std::string& name, bool,
                                   Vec2f position)
{
    return new NodeGraph(info, owner, name, position);
}

// Only the address of info is kept, so it has to outlive the graph. An empty name is replaced by
// the type's default name; the constructor for graphs without an owner takes its name as given.
NodeGraph::NodeGraph(const NodeGraphInfo& info, NodeItemOwner* owner, const std::string& name, Vec2f position)
    : NodeItem(false, owner, name.empty() ? std::string(info.defaultName) : name, info.attributeInfos, position),
      NodeItemOwner(false), graphInfo(&info)
{
}

NodeGraph::NodeGraph(const NodeGraphInfo& info, const std::string& name, int32_t version)
    : NodeItem(false, info.attributeInfos, name, version), NodeItemOwner(false), graphInfo(&info)
{
}

NodeGraph::~NodeGraph()
{
    // Without an edit batch: its end would call the observers back while this graph is half
    // destroyed.
    destroyAllOwned();
}

uint32_t NodeGraph::colour() const
{
    return graphInfo->colour;
}

juce::Image NodeGraph::icon() const
{
    return nodeGraphDetail::graphIconSet().icon(graphInfo->iconId);
}

bool NodeGraph::isInspectable() const
{
    return graphInfo->isInspectable;
}

void NodeGraph::upgradeFromVersion(int32_t, const AttributeContainer&) {}

NodeGraphType NodeGraph::type() const
{
    return graphInfo->type;
}

NodePinType NodeGraph::outType() const
{
    return graphInfo->outType;
}

// Whatever is not an output linker gets the input list, so callers first make sure that the node
// is a linker.
std::vector<Node*>& NodeGraph::linkerList(const Node& linker)
{
    return linker.isOutputLinker() ? outputs : inputs;
}

// Renumbers from the first entry that moved to the end of the list. A linker without a map entry
// is passed over rather than given one: that would make it an owned item.
void NodeGraph::storeLinkerIndices(const std::vector<Node*>& list, size_t from)
{
    for (size_t i = from; i < list.size(); ++i)
        if (auto found = items.find(list[i]); found != items.end())
            found->second = uint32_t(i);
}

// The value is assigned after the insertion because emplace_hint leaves an existing entry as it
// was. A wrong hint costs time but does not affect the order.
void NodeGraph::adopt(NodeItem* item, uint32_t linkerIndex)
{
    // Items are mostly adopted as they are made, in id order: the end is the place to try first.
    items.emplace_hint(items.end(), item, linkerIndex)->second = linkerIndex;
}

// Places the linker before the first one whose x is not smaller. With linkers at 10, 20 and 30, a
// new one at 20 gets index 1, ahead of the old one at 20, and the two behind it move to 2 and 3.
// The node must not be in the list yet, or it would be there twice.
uint32_t NodeGraph::insertLinker(Node* node)
{
    std::vector<Node*>& list = linkerList(*node);
    auto at = std::find_if(list.begin(), list.end(),
                           [node](const Node* other) { return other->position().x >= node->position().x; });
    // Taken before the insertion, which makes the iterator invalid.
    const size_t index = size_t(at - list.begin());
    list.insert(at, node);
    items[node] = uint32_t(index);
    storeLinkerIndices(list, index);
    return uint32_t(index);
}

void NodeGraph::removeLinker(Node* node)
{
    auto found = items.find(node);
    if (found == items.end() || found->second == notALinker)
        return;
    std::vector<Node*>& list = linkerList(*node);
    // The stored index saves a search. It is used only if the list really has the node there;
    // otherwise the whole list is searched.
    const size_t index = found->second;
    if (index < list.size() && list[index] == node)
        list.erase(list.begin() + long(index));
    else
        list.erase(std::remove(list.begin(), list.end(), node), list.end());
    storeLinkerIndices(list, std::min(index, list.size()));
}

// To be called after the node's position has changed. It relies on the stored index being current.
// If the first of 10, 20 and 30 moves to 25, it is taken out and put back before 30, at index 1,
// and indices are renumbered from 0, the lower of the two places.
void NodeGraph::updateLinkerOrder(Node* node)
{
    auto found = items.find(node);
    if (found == items.end() || found->second == notALinker)
        return;
    std::vector<Node*>& list = linkerList(*node);
    const size_t oldIndex = found->second;
    list.erase(list.begin() + long(oldIndex));
    auto at = std::find_if(list.begin(), list.end(),
                           [node](const Node* other) { return other->position().x >= node->position().x; });
    const size_t newIndex = size_t(at - list.begin());
    list.insert(at, node);
    // Back in the same place, the list and its indices are as before, so there is nothing to store
    // or announce.
    if (newIndex == oldIndex)
        return;
    storeLinkerIndices(list, std::min(oldIndex, newIndex));
    ChangeManager::sendLinkerOrderChanged(node);
}

Node* NodeGraph::createNode(NodeType nodeType, EvaluationMode mode, const std::string& name, bool extra,
                            bool configurePins, Vec2f position)
{
    const NodeInfo* info = NodeTypeRegistry::instance().nodeInfo(nodeType);
    if (!info || !info->factory)
    {
        reportError("Node type %d is unknown", int(nodeType));
        return nullptr;
    }
    Node* node = info->factory(*info, this, name, extra, configurePins, position);
    if (!node)
        return nullptr;
    // Adopted first as an ordinary item; insertLinker then overwrites the value with the real
    // index. Observers hear of the node only after that, so they find it in its list.
    adopt(node, notALinker);
    if (info->isLinker)
        insertLinker(node);
    ChangeManager::sendItemAdded(node);
    if (mode == 4)
        ChangeManager::update();
    return node;
}

NodeGraph* NodeGraph::createGraph(NodeGraphType graphType, EvaluationMode mode, const std::string& name, bool extra,
                                  Vec2f position)
{
    const NodeGraphInfo* info = NodeTypeRegistry::instance().graphInfo(graphType);
    if (!info || !info->factory)
    {
        reportError("Graph type %d is unknown", int(graphType));
        return nullptr;
    }
    NodeGraph* graph = info->factory(*info, this, name, extra, position);
    if (!graph)
        return nullptr;
    adopt(graph, notALinker);
    ChangeManager::sendItemAdded(graph);
    if (mode == 4)
        ChangeManager::update();
    return graph;
}

// Makes the copy without adding it to the owner's items; copyItem adopts the result. Returns null
// if the type has no factory or the factory makes nothing.
NodeGraph* NodeGraph::copyInto(NodeItemOwner* owner, EvaluationMode mode, ItemCopyMap* copyMap, bool extra) const
{
    if (!graphInfo->factory)
        return nullptr;
    NodeGraph* copy = graphInfo->factory(*graphInfo, owner, name(), false, position());
    if (!copy)
        return nullptr;
    copy->copyAttributes(*this);
    // The contents are copied with a mode of at most 2, below those at which copyItem evaluates
    // and updates. For a copy made through copyItem, both then happen once, for the finished
    // graph, instead of for each inner item.
    copy->copyContentsFrom(*this, std::min(mode, 2), copyMap, extra);
    if (fileData())
        copy->setFileData(fileData());
    copy->copyInternalState(*this);
    return copy;
}

void NodeGraph::copyContentsFrom(const NodeGraph& source, EvaluationMode mode, ItemCopyMap* copyMap, bool extra)
{
    GraphEditing::copyFrom(*this, &source, nullptr, false, mode, copyMap, extra);
}

NodeItem* NodeGraph::copyItem(const NodeItem* item, EvaluationMode mode, ItemCopyMap* copyMap, bool extra)
{
    if (!item)
        item = &nullItem();
    NodeItem* copy = item->isNode()
                         ? static_cast<NodeItem*>(static_cast<const Node*>(item)->copy(this, mode, extra, copyMap))
                         : static_cast<const NodeGraph*>(item)->copyInto(this, mode, copyMap, extra);
    if (!copy)
        return nullptr;
    // A copied linker goes to the end of its list whatever its x, so linkers copied in list order
    // keep that order. No other index changes, hence no renumbering.
    uint32_t index = notALinker;
    if (copy->isLinker())
    {
        std::vector<Node*>& list = linkerList(static_cast<Node&>(*copy));
        index = uint32_t(list.size());
        list.push_back(static_cast<Node*>(copy));
    }
    // Only fills in entries that are already there: the caller decides beforehand which sources it
    // wants to follow to their copies.
    if (copyMap)
        if (auto found = copyMap->find(item); found != copyMap->end())
            found->second = copy;
    adopt(copy, index);
    ChangeManager::sendItemAdded(copy);
    if (mode >= 3)
        copy->evaluate(false);
    if (mode == 4)
        ChangeManager::update();
    return copy;
}

void NodeGraph::destroyItem(NodeItem* item, bool flush)
{
    if (!item)
    {
        nullItem();
        return;
    }
    // Deleting an item of another owner would leave that owner with a dangling pointer, so the
    // call is refused and reported.
    if (item->owner() != static_cast<NodeItemOwner*>(this))
    {
        reportError("Tried to destroy %s through %s, which does not own it", describeItem(item).c_str(),
                    describeItem(this).c_str());
        return;
    }
    destroyOwned(item, flush);
}

// Removes the item from the graph's own records first, then cuts its readers off, tells the
// observers and deletes it. Observers thus get a pointer to an item that still exists but is no
// longer listed here.
void NodeGraph::destroyOwned(NodeItem* item, bool flush, const ItemMap* takenFrom)
{
    item->markDestroyed();
    // While clearing, the map holds only items that observers created during the clear; an
    // observer may also destroy one the clear has yet to reach.
    if (item->isNode())
        removeLinker(static_cast<Node*>(item));
    // Comes after removeLinker, which finds the linker's index through this entry, and before the
    // delete, because the map compares items by their ids. Taking the item out of the pending
    // rounds as well keeps a running clear from deleting it a second time.
    items.erase(item);
    for (ItemMap* pending : pendingRounds)
        if (pending != takenFrom)
            pending->erase(item);
    // A copy, since dropping a connection may change the destinations it was taken from. The
    // readers of a graph are those of its output linkers.
    std::vector<NodePin*> readers;
    if (item->isNode())
        readers.assign(static_cast<Node*>(item)->destinations().begin(), static_cast<Node*>(item)->destinations().end());
    else
        for (Node* linker : static_cast<NodeGraph*>(item)->outputLinkers())
            readers.insert(readers.end(), linker->destinations().begin(), linker->destinations().end());
    for (NodePin* pin : readers)
        pin->dropConnection(!clearing);
    // Has to precede the delete, as the observers are handed the item itself.
    ChangeManager::sendItemDeleted(item);
    delete item;
    if (flush)
        ChangeManager::update();
}

// The inner block ends the edit batch before the update that flush asks for. Without a
// ChangeManager, or with nothing to delete, no batch is opened.
void NodeGraph::clear(bool flush)
{
    {
        // One edit for the observers: an editor tidies its lists once at the end, not once an item.
        std::optional<ChangeManager::EditBatch> batch;
        if (ChangeManager* changes = ChangeManager::instance(); changes != nullptr && !items.empty())
            batch.emplace(*changes);
        destroyAllOwned();
    }
    if (flush)
        ChangeManager::update();
}

void NodeGraph::destroyAllOwned()
{
    // Observers of the deletions may create items here; each round clears what the previous one
    // left, so no item is dropped while it still names this graph as its owner. An observer
    // that creates on every deletion would never let the graph empty.
    constexpr int maxRounds = 100;
    for (int round = 0; !items.empty(); ++round)
    {
        // Rounds 0 to 99 run; items still present after those hundred are reported and left in the
        // map.
        if (round == maxRounds)
        {
            reportError("Clearing %s: observers kept creating items in it; %zu items stay", describeItem(this).c_str(),
                        items.size());
            break;
        }
        destroyOwnedItemsOnce();
    }
}

// One round: cuts the nodes' connections, sets the present items aside and destroys them one by
// one. Items created meanwhile go into the emptied map and wait for the next round.
void NodeGraph::destroyOwnedItemsOnce()
{
    for (const auto& entry : items)
    {
        if (!entry.first->isNode())
            continue;
        Node& node = static_cast<Node&>(*entry.first);
        // Done for the whole graph before the first deletion, so that sources can go in any order.
        // Pins with an item of their own are left alone.
        for (uint32_t i = 0; i < node.pinCount(); ++i)
            if (NodePin* pin = node.pinByIndex(i); !pin->ownedItem())
                pin->detach();
    }
    // An observer may clear this graph again from inside a round: rounds nest.
    const bool wasClearing = clearing;
    clearing = true;
    ItemMap pending = std::move(items);
    // A moved-from map is valid but its contents are unspecified; clearing makes sure that it
    // starts empty for what observers add.
    items.clear();
    // The lists are emptied before the deletions, so that observers never read a linker that is
    // already gone; linkers created meanwhile are listed as usual.
    inputs.clear();
    outputs.clear();
    // Lets destroyOwned reach this local map when an observer destroys an item that is still
    // waiting. The pointer must be removed again before the function returns.
    pendingRounds.push_back(&pending);
    while (!pending.empty())
    {
        // Starts from the beginning each time, because the deletion of one item can take others
        // out of pending and would invalidate an iterator held across it.
        NodeItem* item = pending.begin()->first;
        pending.erase(pending.begin());
        destroyOwned(item, false, &pending);
    }
    pendingRounds.pop_back();
    // Restored rather than set to false: a nested round must not end the clearing state of the
    // round around it.
    clearing = wasClearing;
}

void NodeGraph::leakItems()
{
    items.clear();
    inputs.clear();
    outputs.clear();
}

// The maps name the wanted types, with null for each that is still to be found. The first item by
// id of such a type fills its entry; the others are destroyed. If type 7 is wanted and the items
// have types 7, 7 and 9, the first stays and the other two go. Entries still null afterwards show
// what the graph lacks.
void NodeGraph::keepRequiredItems(std::map<NodeType, Node*>& nodes, std::map<NodeGraphType, NodeGraph*>& graphs)
{
    // Collected first, since destroying an item changes the map being walked.
    std::vector<NodeItem*> unwanted;
    for (const auto& entry : items)
    {
        NodeItem* item = entry.first;
        if (item->isNode())
        {
            auto found = nodes.find(static_cast<Node*>(item)->type());
            if (found != nodes.end() && !found->second)
            {
                found->second = static_cast<Node*>(item);
                continue;
            }
        }
        else
        {
            auto found = graphs.find(static_cast<NodeGraph*>(item)->type());
            if (found != graphs.end() && !found->second)
            {
                found->second = static_cast<NodeGraph*>(item);
                continue;
            }
        }
        unwanted.push_back(item);
    }
    for (NodeItem* item : unwanted)
        destroyItem(item, false);
}

// Adds to out without clearing it. Matches come in id order, with those of a nested graph at that
// graph's place in the order.
void NodeGraph::findNodes(NodeType nodeType, std::vector<Node*>& out, bool recursive) const
{
    for (const auto& entry : items)
    {
        if (entry.first->isNode())
        {
            if (static_cast<Node*>(entry.first)->type() == nodeType)
                out.push_back(static_cast<Node*>(entry.first));
        }
        else if (recursive)
            static_cast<NodeGraph*>(entry.first)->findNodes(nodeType, out, true);
    }
}

Node* NodeGraph::findFirstNode(NodeType nodeType) const
{
    for (const auto& entry : items)
        if (entry.first->isNode() && static_cast<Node*>(entry.first)->type() == nodeType)
            return static_cast<Node*>(entry.first);
    return nullptr;
}

NodeGraph* NodeGraph::findFirstGraph(NodeGraphType graphType) const
{
    for (const auto& entry : items)
        if (entry.first->isGraph() && static_cast<NodeGraph*>(entry.first)->type() == graphType)
            return static_cast<NodeGraph*>(entry.first);
    return nullptr;
}

// Goes by the order of the output list, not by id, so with several linkers of the type the one
// listed first wins.
Node* NodeGraph::findFirstOutputNode(NodePinType pinType) const
{
    for (Node* linker : outputs)
        if (linker->outType() == pinType)
            return linker;
    return nullptr;
}

void NodeGraph::findItemsByName(const char* text, std::vector<NodeItem*>& out, bool recursive) const
{
    // Comparing a std::string with a null pointer is undefined, so null is replaced before the
    // search.
    if (!text)
        text = "";
    for (const auto& entry : items)
    {
        if (entry.first->name() == text)
            out.push_back(entry.first);
        if (recursive && entry.first->isGraph())
            static_cast<NodeGraph*>(entry.first)->findItemsByName(text, out, true);
    }
}

void NodeGraph::collectItemTree(const NodeItem* item, std::set<NodeItem*, ItemIdLess>& out)
{
    out.clear();
    if (!item)
        return;
    // An explicit stack, so a long chain of sources does not deepen the call stack. Input linkers
    // are not roots here: their pins are followed too, so the result can hold items from outside
    // the graph of the starting item.
    std::vector<NodeItem*> stack{const_cast<NodeItem*>(item)};
    std::vector<NodeItem*> sources;
    while (!stack.empty())
    {
        NodeItem* current = stack.back();
        stack.pop_back();
        // Expanding only what is new also ends walks around cycles.
        if (!out.insert(current).second)
            continue;
        sources.clear();
        nodeGraphDetail::evaluationSources(current, sources);
        // Leaves out sources owned by a pin and those without an owner. The starting item is
        // included whatever its owner.
        for (NodeItem* source : sources)
            if (source->owner() && !source->owner()->isPin)
                stack.push_back(source);
    }
}

// Level 0 holds the input linkers and the items that read nothing; each further item comes after
// its sources, except across the back edge of a cycle.
void NodeGraph::evaluationLevels(Levels& out, std::vector<const NodeItem*>* cycleItems) const
{
    nodeGraphDetail::LevelWalker walker(&nodeGraphDetail::evaluationSources, &nodeGraphDetail::isInputLinkerItem,
                                        cycleItems);
    nodeGraphDetail::bucketLevels(items, walker, out);
}

void NodeGraph::evaluationOrder(std::vector<NodeItem*>& out, std::vector<const NodeItem*>* cycleItems) const
{
    nodeGraphDetail::LevelWalker walker(&nodeGraphDetail::evaluationSources, &nodeGraphDetail::isInputLinkerItem,
                                        cycleItems);
    nodeGraphDetail::orderByLevel(items, walker, out);
}

// Level 0 holds the output linkers and the items nobody reads; the others are placed by their
// longest path to such an end.
void NodeGraph::outputDistanceLevels(Levels& out) const
{
    nodeGraphDetail::LevelWalker walker(&nodeGraphDetail::outputReaders, &nodeGraphDetail::isOutputLinkerItem);
    nodeGraphDetail::bucketLevels(items, walker, out);
}

// Below mode 2 nothing happens. Mode 2 evaluates the items, 3 also the graph itself, and 4 then
// updates the observers as well. Only the keys of filter matter: an item that is not among them is
// skipped.
void NodeGraph::evaluateItems(EvaluationMode mode, const std::map<NodeItem*, NodeItem*>* filter)
{
    if (mode < 2)
        return;
    // Worked out before anything is evaluated, so the order stays fixed during the run.
    Levels levels;
    evaluationLevels(levels);
    for (const auto& level : levels)
        for (NodeItem* item : level)
        {
            if (filter && !filter->count(item))
                continue;
            if (item->isNode())
                item->evaluate(false);
            else
                static_cast<NodeGraph*>(item)->evaluateItems(3, nullptr);
        }
    if (mode >= 3)
        evaluate(false);
    if (mode == 4)
        ChangeManager::update();
}

Node* NodeGraph::replaceItemWithNode(NodeItem* item, NodeType nodeType, bool flush, bool extra, bool copyValues)
{
    const NodeInfo* info = NodeTypeRegistry::instance().nodeInfo(nodeType);
    if (!info || !info->factory)
    {
        reportError("Node type %d is unknown", int(nodeType));
        return nullptr;
    }
    if (!item)
        item = &nullItem();
    // A name the user gave is kept, while a default name changes to that of the new type.
    const std::string name = item->hasDefaultName() ? std::string(info->defaultName) : item->name();
    Node* node = info->factory(*info, this, name, extra, false, item->position());
    if (!node)
        return nullptr;
    if (copyValues)
    {
        node->copyFrom(*item);
        node->configureEmptyPins(3);
    }
    adopt(node, notALinker);
    // A new linker has the x of the item it replaces and is put before it. If the middle one of
    // inputs at 10, 20 and 30 is replaced by another input, the new one gets index 1 and the old
    // one 2, and removing the old one leaves the new at 1.
    if (info->isLinker)
        insertLinker(node);
    // Gathered while the old item still has its connections, which its destruction drops. Readers
    // are carried over only if the output types match; for a graph, they are those of its first
    // output linker of the type.
    std::vector<NodePin*> readers;
    if (info->outType != PT_UNKNOWN)
    {
        if (item->isNode() && static_cast<Node*>(item)->outType() == info->outType)
            readers.assign(static_cast<Node*>(item)->destinations().begin(), static_cast<Node*>(item)->destinations().end());
        else if (item->isGraph())
            if (Node* output = static_cast<NodeGraph*>(item)->findFirstOutputNode(info->outType))
                readers.assign(output->destinations().begin(), output->destinations().end());
    }
    // Announced while both items exist; the old one is destroyed only afterwards.
    ChangeManager::itemReplaced(item, node);
    destroyItem(item, false);
    ChangeManager::sendItemAdded(node);
    for (NodePin* pin : readers)
        pin->connectTo(node, 3);
    if (flush)
        ChangeManager::update();
    return node;
}

NodeGraph* NodeGraph::replaceItemWithGraph(NodeItem* item, NodeGraphType graphType, bool flush, bool extra)
{
    const NodeGraphInfo* info = NodeTypeRegistry::instance().graphInfo(graphType);
    if (!info || !info->factory)
    {
        reportError("Node graph type %d is unknown", int(graphType));
        return nullptr;
    }
    if (!item)
        item = &nullItem();
    const std::string name = item->hasDefaultName() ? std::string(info->defaultName) : item->name();
    NodeGraph* graph = info->factory(*info, this, name, extra, item->position());
    if (!graph)
        return nullptr;
    adopt(graph, notALinker);
    std::vector<NodePin*> readers;
    if (info->outType != PT_UNKNOWN)
    {
        if (item->isNode() && static_cast<Node*>(item)->outType() == info->outType)
            readers.assign(static_cast<Node*>(item)->destinations().begin(), static_cast<Node*>(item)->destinations().end());
        else if (item->isGraph())
        {
            // Readers of a graph are taken over only if exactly one of its outputs has the type.
            // With two or more it would be unclear whose readers should move to the single output
            // chosen below, so none do.
            Node* only = nullptr;
            int count = 0;
            for (Node* output : static_cast<NodeGraph*>(item)->outputLinkers())
                if (output->outType() == info->outType)
                {
                    only = output;
                    ++count;
                }
            if (count == 1)
                readers.assign(only->destinations().begin(), only->destinations().end());
        }
    }
    ChangeManager::itemReplaced(item, graph);
    destroyItem(item, false);
    ChangeManager::sendItemAdded(graph);
    // The readers share one type, so the first one's decides which output of the new graph they
    // get. If it has no such output, they stay unconnected.
    if (!readers.empty())
        if (Node* output = graph->findFirstOutputNode(readers.front()->type()))
            for (NodePin* pin : readers)
                pin->connectTo(output, 3);
    if (flush)
        ChangeManager::update();
    return graph;
}
