#pragma once
// The editors of inspector entries, by the type of the node or graph shown. The value editors
// are a table in which each editor names the node types it serves and how it is made: for a pin
// of an ordinary node (reading the pin's own ranges and keeping its flags) and for a node shown
// without such a pin (within the settings merged from every pin it feeds). A type no entry names
// gets no editor. The one-line editors of closed entries are chosen the same way among the
// simple values.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class Node;
class NodeGraph;
class NodePin;
class NsNodeData;

// With a pin the pin-aware form where the type has one, else the merged form of the row.
std::unique_ptr<juce::Component> createInspectorEditor(NodePin* pin, Node& node, const NsNodeData& row);
std::unique_ptr<juce::Component> createInspectorGraphEditor(NodeGraph& graph);
// pinAware: the pin of an ordinary node whose info gives the ranges, or null for the row's
// merged settings; rowPin: the pin the row stands for (it keeps the aspect lock), or null.
std::unique_ptr<juce::Component> createCompactInspectorEditor(NodePin* pinAware, NodePin* rowPin, Node& node,
                                                              const juce::String& label, const NsNodeData& row);
