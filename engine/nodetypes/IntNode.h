#pragma once
// The int value node: A_VALUE holds three ints, of which int pins read as many as they have.
// Requested under its older id (_NT_INT2) it is always built as NT_INT.

#include "nodes/Node.h"

class IntNode : public Node
{
public:
    using Node::Node;
};
