#pragma once
// The random colour texture: a random colour per object from a seed.

#include "nodes/Node.h"

class RandomColorTextureNode : public Node
{
public:
    using Node::Node;
};
