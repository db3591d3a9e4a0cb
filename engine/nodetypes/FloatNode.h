#pragma once
// The float value node: A_VALUE holds three floats, of which one-, two- and three-component
// float pins read the first one, two or three. Requested under its older ids (_NT_FLOAT2,
// _NT_FLOAT3) it is always built as NT_FLOAT.

#include "nodes/Node.h"

class FloatNode : public Node
{
public:
    using Node::Node;
};
