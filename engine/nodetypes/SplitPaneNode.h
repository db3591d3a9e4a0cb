#pragma once
// An inner node of a window layout: divides its area between two child panes (split panes or
// work panes), side by side or one above the other, at a split position.

#include "nodes/Node.h"

class SplitPaneNode : public Node
{
public:
    using Node::Node;
};
