#pragma once
// The invert texture: inverts one texture.

#include "nodes/Node.h"

class InvertTextureNode : public Node
{
public:
    using Node::Node;
};
