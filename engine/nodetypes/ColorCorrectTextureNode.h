#pragma once
// The colour correction: brightness, inversion, hue, saturation, gamma and contrast applied to
// one texture.

#include "nodes/Node.h"

// Items stored before this version scale their brightness by a pin of their own, which the
// upgrade folds into the value node feeding the brightness.
constexpr uint32_t colorCorrectionBrightnessScaleUntil = 2110000;

class ColorCorrectTextureNode : public Node
{
public:
    using Node::Node;

    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};

// Multiplies the value node that alone feeds the brightness pin by the stored brightness scale:
// a float texture, an RGB texture (only darkened), or the power of a spectrum or image texture
// when a float texture alone feeds it. A scale of 1 or one that is not finite changes nothing.
void foldBrightnessScale(Node& colourCorrection, float scale);
