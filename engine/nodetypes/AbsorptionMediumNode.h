#pragma once
// The absorption medium: the inside of a transmissive material that only absorbs.

#include "nodes/Node.h"
#include "nodes/NodePinInfo.h"

class AbsorptionMediumNode : public Node
{
public:
    using Node::Node;
};

// Pins both medium types declare: the absorption colour and the scale of the cross sections.
NodePinInfo makeAbsorptionPin();
NodePinInfo makeMediumScalePin();
