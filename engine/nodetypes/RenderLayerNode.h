#pragma once
// The render layer settings of a render target: the active layer and how the others are treated.

#include "nodes/Node.h"

class RenderLayerNode : public Node
{
public:
    using Node::Node;
};
