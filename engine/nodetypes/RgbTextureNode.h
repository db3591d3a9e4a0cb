#pragma once
// The RGB colour texture: three floats in A_VALUE, the default node of texture pins whose
// default is a colour.

#include "nodes/Node.h"

class AttributeContainer;

// Clamps its value when it is created and evaluated; replacing a float texture, it takes over
// that texture's value as a grey.
class RgbTextureNode : public Node
{
public:
    RgbTextureNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins,
                   Vec2f position);

    bool onEvaluate() override;
    void copyFrom(const NodeItem& other) override;
};

// Brings each component of A_VALUE into 0..1; NaN becomes 0. Writes only when a component changes.
void clampRgbTextureValue(AttributeContainer& attributes);
