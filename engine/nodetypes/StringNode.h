#pragma once
// The string value node: A_VALUE holds the text that the pins it feeds read.

#include "nodes/Node.h"

class StringNode : public Node
{
public:
    using Node::Node;
};
