#pragma once
// Measures of the inspector entries' header that are pure arithmetic.

#include <juce_graphics/juce_graphics.h>

namespace nodeStackLayout
{
// The open (pointing down) or closed (pointing right) triangle of an entry or a pin group within
// the box: its top left corner, the top or left edge's other end, and the middle of the far side.
juce::Path disclosureTriangle(juce::Rectangle<float> box, bool open);

// The pin label's width when it shares `available` pixels with the name label left of the type
// selector: both shrink together when space runs out, the pin label never below 71 % of its
// natural width (nor beyond the space).
int pinLabelWidth(double pinNatural, double nameNatural, int available);
} // namespace nodeStackLayout
