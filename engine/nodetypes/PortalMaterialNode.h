#pragma once
// The portal material: marks geometry as a window through which the environment lights the
// scene.

#include "nodes/Node.h"

class PortalMaterialNode : public Node
{
public:
    using Node::Node;
};
