#pragma once
// Displacement of a material's surface by a height texture, sampled into a square map.

#include "nodes/Node.h"

class DisplacementNode : public Node
{
public:
    using Node::Node;
};
