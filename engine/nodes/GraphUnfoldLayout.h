#pragma once
// Automatic layout of a graph from its connections, so that a graph built by a program reads
// well in the graph editor: data flows from top to bottom, the graph's outputs in the bottom
// row and its inputs in the top row.

class NodeGraph;

namespace GraphUnfoldLayout
{
// New positions for the owned items of the graph; sub-graphs are single boxes. Graphs that are
// not inspectable and empty graphs are left alone.
void layoutItems(NodeGraph& graph);
// Lays out every owned graph (recursively), then the graph itself.
void unfold(NodeGraph& graph);
} // namespace GraphUnfoldLayout
