#pragma once
// The enum value node: A_VALUE holds an enum item's value (not its index) for the pins it feeds.

#include "nodes/Node.h"

class EnumNode : public Node
{
public:
    using Node::Node;
};
