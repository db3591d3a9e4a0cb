#pragma once
// Material maps and object layer maps: one input pin per material (object) name of the mesh
// below the map, so that materials (object layers) are assigned from outside the mesh. The
// node's type says which kind an instance is.

#include "nodes/Node.h"

class MeshPropertyMapMapNode : public Node
{
public:
    MeshPropertyMapMapNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins,
                           Vec2f position);

    // Follows the names of the mesh below when the geometry input changed.
    bool onEvaluate() override;
    // Pins of the map's own kind only, with the name given.
    NodePin* createDynamicPin(NodePinType type, const std::string& name) override;

    bool isMaterialMap() const { return type() == NT_MAT_MAP; }
};

// The item below a geometry pin, passing through maps and geometry linkers; null for an empty
// input. A chain that loops back is logged once and ends at the item where it closes.
NodeItem* geometryBelowMaps(const NodePin& geometryPin);
