#pragma once
// What is rendered and how: the camera, resolution, environment, geometry, kernel, render layer,
// render passes, imager and post-processing of one rendering, gathered through nine pins. The
// render engine reads the pins; the node itself computes nothing.

#include <string>

#include "nodes/Node.h"

class NodeGraph;

// The name a new render target node gets: the requested one when no render target of the tree it
// joins carries it, else the requested name without its trailing " (n)" groups (the default name
// when nothing is left), followed by " (2)", " (3)" and so on until the name is free. A node
// created inside a pin has no tree to share names with and keeps the requested name (or the
// default name when none is requested).
std::string uniqueRenderTargetName(NodeItemOwner* owner, const std::string& requested);

// True when a render target node anywhere in the graph (sub-graphs included) has exactly the name.
bool isRenderTargetNameUsed(const NodeGraph& graph, const std::string& name);

class RenderTargetNode : public Node
{
public:
    using Node::Node;

    // The registered factory: the node is named through uniqueRenderTargetName.
    static Node* create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool extra,
                        bool configurePins, Vec2f position);
};
