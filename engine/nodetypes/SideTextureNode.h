#pragma once
// The polygon side texture: white on the front side of a polygon and black on its back, or the reverse.

#include "nodes/Node.h"

class SideTextureNode : public Node
{
public:
    using Node::Node;
};
