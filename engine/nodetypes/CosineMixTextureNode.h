#pragma once
// The cosine mix texture: blends two textures by an amount along a cosine curve.

#include "nodes/Node.h"

class CosineMixTextureNode : public Node
{
public:
    using Node::Node;
};
