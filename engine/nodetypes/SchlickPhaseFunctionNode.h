#pragma once
// The Schlick phase function: how a scattering medium sends light forwards or backwards.

#include "nodes/Node.h"

class SchlickPhaseFunctionNode : public Node
{
public:
    using Node::Node;
};
