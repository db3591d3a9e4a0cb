#pragma once
// The file name value node: A_VALUE holds a file name and feeds string pins.

#include "nodes/Node.h"

class FileNode : public Node
{
public:
    using Node::Node;
};
