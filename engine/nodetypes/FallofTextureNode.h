#pragma once
// The falloff map: a value between normal incidence and grazing angles, shaped by a skew factor.

#include "nodes/Node.h"

class FallofTextureNode : public Node
{
public:
    using Node::Node;
};
