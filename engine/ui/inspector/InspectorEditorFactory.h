#pragma once
// The value editors of inspector entries, by the type of the node or graph shown: a table in
// which each editor names the node types it serves and how it is made, for a pin of an ordinary
// node (reading the pin's own ranges and keeping its flags) and for a node shown without such a
// pin (within the settings merged from every pin it feeds). A type no entry names gets no
// editor; the table grows with the editors.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class Node;
class NodeGraph;
class NodePin;
class NsNodeData;

// With a pin the pin-aware form where the type has one, else the merged form of the row.
std::unique_ptr<juce::Component> createInspectorEditor(NodePin* pin, Node& node, const NsNodeData& row);
std::unique_ptr<juce::Component> createInspectorGraphEditor(NodeGraph& graph);
