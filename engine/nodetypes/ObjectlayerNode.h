#pragma once
// The render layer id, visibility and random colour seed of a piece of geometry.

#include "nodes/Node.h"

class ObjectlayerNode : public Node
{
public:
    using Node::Node;
};
