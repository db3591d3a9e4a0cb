#pragma once
// The kernel of material and texture previews; created by type only, offered in no menu.

#include "nodes/Node.h"

class MatPreviewKernelNode : public Node
{
public:
    using Node::Node;
};
