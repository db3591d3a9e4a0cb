#pragma once
// A note in the graph editor: free text in a box of a given size and colour.

#include <cstdint>

#include "base/ApiRecords.h"
#include "nodes/Node.h"

// Items older than this kept their text Base64-encoded in A_TEXT.
constexpr uint32_t annotationTextInValueSince = 1210000;

// The 8-bit ARGB the graph editor draws a note colour in: each channel clamped into 0..1 (NaN
// as 0) before the display gamma, so no colour a file or script stores can reach the power
// function out of its domain.
uint32_t annotationDisplayColour(const Zizuza::Vec3<float>& linearColour);

class AnnotationNode : public Node
{
public:
    using Node::Node;

    uint32_t colour() const override;
    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext& context) override;
};
