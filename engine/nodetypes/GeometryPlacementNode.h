#pragma once
// Places its geometry with one transform.

#include "nodes/Node.h"

class GeometryPlacementNode : public Node
{
public:
    GeometryPlacementNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins,
                          Vec2f position);

    // Items stored before 1.21 composed their transformation as scale after rotation after
    // translation; the stored pin values are recomputed into the current form.
    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
