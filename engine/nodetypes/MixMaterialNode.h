#pragma once
// The mix material: blends two materials by an amount texture.

#include "nodes/Node.h"

class MixMaterialNode : public Node
{
public:
    using Node::Node;
};
