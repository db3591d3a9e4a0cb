#pragma once
// Edits of a node graph that touch several items at once: copying items or whole graphs with
// their connections, copying an item tree, grouping items into a new sub-graph with linker
// nodes for the connections that cross its border, ungrouping, and recentring.

#include <map>
#include <utility>
#include <vector>

#include "nodes/NodeGraph.h"

class NodePin;

namespace GraphEditing
{
// An item and a pin: a source outside the copied set and the copied pin that read it, or
// (for copyFrom) an item and the pin of the source graph whose copy is to be connected to it.
using ItemPinMap = std::multimap<NodeItem*, NodePin*, ItemIdLess>;
// Source item to copy, or copy to source item.
using ItemRemap = std::map<NodeItem*, NodeItem*, ItemIdLess>;

// The two-pass copy of items of one graph into target: copies first, then the connections
// between copies. A connection to an item outside the list is recorded in outside (and the
// copied pin marked changed) when it is given, else dropped.
void copyItemsWithConnections(NodeGraph& target, const std::vector<NodeItem*>& items, ItemPinMap* outside,
                              ItemRemap* remap, ItemRemap* copies, EvaluationMode mode, ItemCopyMap* copyMap,
                              bool extra);
// Copies every item of source into target, with the same linker order.
void copyFrom(NodeGraph& target, const NodeGraph* source, const ItemPinMap* pinConnections, bool select,
              EvaluationMode mode, ItemCopyMap* copyMap, bool extra);
void copyItems(NodeGraph& target, const std::vector<NodeItem*>& items, ItemPinMap* outside, EvaluationMode mode,
               ItemCopyMap* copyMap, bool extra);
// The item with everything upstream of it; nothing is evaluated.
void copyItemTree(NodeGraph& target, const NodeItem* root, EvaluationMode mode, ItemCopyMap* copyMap);

// Moves the listed items (linker nodes are ignored) into a new standard graph of graph, with an
// input linker per outside source and an output linker per grouped item read outside. Null
// when nothing is left to group.
NodeGraph* groupItems(NodeGraph& graph, const std::vector<NodeItem*>& items, bool flush);
// Moves the items of subGraph, a graph owned by graph, back into graph and deletes subGraph.
void ungroup(NodeGraph& graph, NodeGraph* subGraph, bool select, bool flush, std::vector<NodeItem*>* moved);
// Deletes the items as one undo step and one edit batch of the change manager: the selection
// observers hear of it once, and editors that wait for the batch's end redraw once. An item that
// lies inside another listed one goes with it. The update observers are flushed once when flush
// is set.
void deleteItems(const std::vector<NodeItem*>& items, bool flush);
// Moves all items of the graph so that the mean of their positions is the point.
void recenter(NodeGraph& graph, Vec2f point);

// The item and every item it owns at any depth: the items of graphs and the items pins hold.
void collectOwnedTree(const NodeItem& item, std::vector<const NodeItem*>& out);

// Grouping and ungrouping replace items by copies. Before the sources die, the listener learns
// which copy stands for each moved item and for every item it owns; the undo manager listens, so
// that edits recorded before a group or an ungroup still find their items.
using MovedItemsListener = void (*)(const ItemCopyMap& moved);
void setMovedItemsListener(MovedItemsListener listener);

// The entries ordered by the horizontal place of their items (for an output linker its place on
// its graph's box), keeping the map order among equal places.
void sortConnectionsBySourcePosition(const ItemPinMap& connections, std::vector<std::pair<NodeItem*, NodePin*>>& out);
} // namespace GraphEditing
