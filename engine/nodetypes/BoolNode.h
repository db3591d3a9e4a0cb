#pragma once
// The bool value node: A_VALUE holds the bool that the pins it feeds read.

#include "nodes/Node.h"

class BoolNode : public Node
{
public:
    using Node::Node;
};
