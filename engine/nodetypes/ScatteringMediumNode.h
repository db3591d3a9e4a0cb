#pragma once
// The scattering medium: absorbs, scatters by a phase function and may emit.

#include "nodes/Node.h"

class ScatteringMediumNode : public Node
{
public:
    using Node::Node;
};
