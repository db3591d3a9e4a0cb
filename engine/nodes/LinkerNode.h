#pragma once
// The inputs and outputs of a graph: nodes of a dedicated type per pin type and direction, each
// with exactly one pin, P_INPUT, whose label is the linker's own name.

#include "nodes/Node.h"

class LinkerNode : public Node
{
public:
    static Node* create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool extra,
                        bool configurePins, Vec2f position);

    LinkerNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins,
               Vec2f position);
};

// The linker type of the given direction for a pin type (20000 + t inputs, 30000 + t outputs).
NodeType linkerType(bool outputLinker, NodePinType pinType);
