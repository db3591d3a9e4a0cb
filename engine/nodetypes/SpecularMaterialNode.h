#pragma once
// The specular material: reflection and refraction through a dielectric surface, with
// dispersion, a medium inside and an optional thin film.

#include "nodes/Node.h"

// Replacing a diffuse material, it transmits what was the diffuse channel; replacing a glossy
// material, it reflects what was the specular channel and keeps its own index of refraction.
class SpecularMaterialNode : public Node
{
public:
    using Node::Node;

    void copyFrom(const NodeItem& other) override;
};
