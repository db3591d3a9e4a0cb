#pragma once
// The box of a nested graph. Its pins follow the graph's linker nodes: an input pin for each
// input linker's pin, an output pin for each output linker, in the graph's linker order.

#include "nodes/ChangeEvent.h"
#include "ui/grapheditor/NodeItemComponent.h"

class Node;
class NodeGraph;

class GraphComponent : public NodeItemComponent, public NodeItemObserver
{
public:
    GraphComponent(NodeGraphEditorPanel& panel, NodeGraph* graph);
    ~GraphComponent() override;

    void notify(const ChangeEvent& event, void* userData) override;

private:
    NodeGraph& graph() const;
    void addLinkerPin(Node* linker, bool atLinkerIndex);
    void removeLinkerPin(Node* linker);
    void moveLinkerPin(Node* linker);
    // Size, pin places and wires after the pins changed.
    void relayout();
};
