#pragma once
// The settings of one project, kept in its project settings graph: render priority, clay mode,
// subsampling, background image, which selected nodes are rendered, time and shutter.

#include "nodes/Node.h"

// Evaluation brings the subsampling to 1, 2 or 4 and the clay mode to 0, 1 or 2.
class ProjectSettingsNode : public Node
{
public:
    using Node::Node;

    bool onEvaluate() override;
};
