#pragma once
// The box of a node with a pin for every input (none on input linkers) and one for its output
// (none on output linkers and nodes without an output type).

#include "ui/grapheditor/NodeItemComponent.h"

class Node;

class NodeComponent : public NodeItemComponent
{
public:
    NodeComponent(NodeGraphEditorPanel& panel, Node* node);

    void createPins();
    // After the node's pins changed; the panel takes the wires down before and makes them after.
    void rebuildPins();
};
