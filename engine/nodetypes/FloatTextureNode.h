#pragma once
// The greyscale colour texture: one float in A_VALUE, the default node of texture pins whose
// default is not a colour.

#include "base/ApiRecords.h"
#include "nodes/Node.h"

class AttributeContainer;

// Clamps its value when it is created and evaluated; replacing an RGB texture, it takes over that
// texture's luminance.
class FloatTextureNode : public Node
{
public:
    FloatTextureNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins,
                     Vec2f position);

    bool onEvaluate() override;
    void copyFrom(const NodeItem& other) override;
};

// The value a float texture keeps is at most this (more than the 1 of its description).
constexpr float floatTextureMaximum = 100000.0f;

// Brings A_VALUE into 0..100000; NaN becomes 0. Writes only when the value changes.
void clampFloatTextureValue(AttributeContainer& attributes);

// The grey of a colour, as a float texture takes it over from the RGB texture it replaces.
float textureLuminance(const Zizuza::Vec3<float>& colour);
