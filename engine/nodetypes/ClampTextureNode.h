#pragma once
// The clamp texture: limits a texture between a minimum and a maximum texture.

#include "nodes/Node.h"

class ClampTextureNode : public Node
{
public:
    using Node::Node;
};
