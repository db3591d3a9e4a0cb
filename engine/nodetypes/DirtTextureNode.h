#pragma once
// The dirt texture: dark in creases and corners, set by strength, detail and search radius.

#include "nodes/Node.h"

class DirtTextureNode : public Node
{
public:
    using Node::Node;
};
