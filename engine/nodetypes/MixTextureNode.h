#pragma once
// The mix texture: blends two textures by an amount.

#include "nodes/Node.h"

class MixTextureNode : public Node
{
public:
    using Node::Node;
};
