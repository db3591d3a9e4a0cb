#pragma once
// The diffuse material: a diffuse reflection with optional diffuse transmission, bump, normal,
// displacement, opacity, emission and medium.

#include "nodes/Node.h"

// Replacing a specular material, it takes the specular transmission as its diffuse channel.
class DiffuseMaterialNode : public Node
{
public:
    using Node::Node;

    void copyFrom(const NodeItem& other) override;
};
