#pragma once
// Pins that a node adds and removes at run time (gradient control points, group inputs,
// material slots, script inputs). Their names are their own and unique within the node; the
// node operations that manage them are declared with Node.

#include <string>

#include "nodes/NodePin.h"

class DynamicNodePin : public NodePin
{
public:
    // Name and label are the pin's own copy of the name.
    DynamicNodePin(const NodePinInfo& info, const std::string& name, Node& node, bool createInitial)
        : NodePin(info, node, name, createInitial)
    {
    }
};
