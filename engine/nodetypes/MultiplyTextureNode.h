#pragma once
// The multiply texture: scales one texture by another.

#include "nodes/Node.h"

class MultiplyTextureNode : public Node
{
public:
    using Node::Node;
};
