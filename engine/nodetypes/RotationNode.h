#pragma once
// The 3D rotation transform: a rotation order and three angles in degrees.

#include "nodes/Node.h"

class RotationNode : public Node
{
public:
    using Node::Node;
};
