#pragma once
// Bloom, glare and spectral dispersion applied to the beauty pass.

#include "nodes/Node.h"

class PostprocNode : public Node
{
public:
    using Node::Node;
};
