#include "ui/inspector/NodeStackLayout.h"

#include <algorithm>
#include <cmath>

int nodeStackLayout::pinLabelWidth(double pinNatural, double nameNatural, int available)
{
    const double total = pinNatural + nameNatural;
    const double share = total > 0.0 ? std::clamp(double(available) / total, 0.71, 1.0) : 1.0;
    // The share is a decimal fraction: a product one rounding short of a whole pixel counts as it.
    const int width = int(std::floor(pinNatural * share + 1e-9));
    return std::max(0, std::min(width, available));
}

juce::Path nodeStackLayout::disclosureTriangle(juce::Rectangle<float> box, bool open)
{
    juce::Path triangle;
    if (open)
        triangle.addTriangle(box.getTopLeft(), box.getTopRight(), {box.getCentreX(), box.getBottom()});
    else
        triangle.addTriangle(box.getTopLeft(), {box.getRight(), box.getCentreY()}, box.getBottomLeft());
    return triangle;
}
