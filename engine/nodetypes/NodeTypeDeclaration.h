#pragma once
// What every node type unit of the catalogue shares: the node class, the factory that its type
// record registers, and the records its static initialiser builds (pin and attribute tables,
// then the NodeInfo, whose construction registers the type).

#include <iterator>
#include <string>

#include "nodes/AttributeInfo.h"
#include "nodes/Node.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePinInfo.h"

// The factory of a node class that needs nothing beyond the node construction. The extra flag
// only matters to the factories that ask the user for a file.
template <class NodeClass>
Node* createNodeOfClass(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool /*extra*/,
                        bool configurePins, Vec2f position)
{
    return new NodeClass(info, owner, name, configurePins, position);
}
