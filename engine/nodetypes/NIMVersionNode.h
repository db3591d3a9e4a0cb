#pragma once
// The identifiers of a scene version on the render-cloud service, written when an upload of the
// scene finishes.

#include "nodes/Node.h"

// Evaluation reports a change only when all three identifiers are known.
class NIMVersionNode : public Node
{
public:
    using Node::Node;

    bool onEvaluate() override;
};
