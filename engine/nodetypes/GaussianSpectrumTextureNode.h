#pragma once
// The Gaussian spectrum texture: a spectral colour given by mean wavelength, width and power.

#include "nodes/Node.h"

class GaussianSpectrumTextureNode : public Node
{
public:
    using Node::Node;
};
