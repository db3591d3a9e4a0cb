#pragma once
// The kernel that renders one information channel (normals, depth, ids, wireframe...) as the image.

#include "nodes/Node.h"

class InfoChannelKernelNode : public Node
{
public:
    using Node::Node;
};
