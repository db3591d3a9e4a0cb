#pragma once
// The glossy material: a diffuse base under a specular coating with an optional thin film.

#include "nodes/Node.h"

// Replacing a specular material, it takes the reflection as its specular channel and keeps its
// own index of refraction.
class GlossyMaterialNode : public Node
{
public:
    using Node::Node;

    void copyFrom(const NodeItem& other) override;
};
