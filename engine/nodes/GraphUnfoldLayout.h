#pragma once
// Automatic layout of a graph from its connections, so that a graph built by a program reads
// well in the graph editor: data flows from top to bottom, the graph's outputs in the bottom
// row and its inputs in the top row.

class NodeGraph;

namespace GraphUnfoldLayout
{
// New positions for the owned items of the graph; sub-graphs are single boxes. Graphs that are
// not inspectable and empty graphs are left alone. With a row width (graph units), the bottom
// row, which holds the items that feed nothing, wraps into rows no wider than that below it
// (a row holds one box at least): first what takes part in connections, then the items that
// take part in none. Without one it is a single row however long.
void layoutItems(NodeGraph& graph, float rowWidth = 0.0f);
// Lays out every owned graph (recursively), then the graph itself.
void unfold(NodeGraph& graph);
// Gives the owned items that have no place of their own (NodeItem::hasPlace), in this graph and
// every inspectable graph inside it, places where they can be seen: a graph whose items all
// lack one is laid out as layoutItems does; otherwise those items go in rows wrapped to the
// row width below the others. Items with a place stay where they are.
void placeItemsWithoutPlace(NodeGraph& graph, float rowWidth);
} // namespace GraphUnfoldLayout
