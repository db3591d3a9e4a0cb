#pragma once
// The mesh UV projection: texture coordinates from one of the mesh's UV sets.

#include <cstdint>

#include "nodes/Node.h"

// Items stored before this version always used the first UV set.
constexpr uint32_t uvSetPinSince = 2200000;

class UvwProjectionNode : public Node
{
public:
    using Node::Node;
};
