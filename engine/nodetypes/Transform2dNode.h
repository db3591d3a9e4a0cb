#pragma once
// The 2D transform of texture coordinates: one angle in degrees, a scale and a translation.

#include "nodes/Node.h"

class Transform2dNode : public Node
{
public:
    using Node::Node;
};
