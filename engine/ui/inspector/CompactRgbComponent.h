#pragma once
// The one-line editor of RGB textures: a swatch whose picker's changes within a second of each
// other are one undo step. A popup-menu click on the swatch opens no picker.

#include "ui/ColorSwatch.h"
#include "ui/inspector/CompactValueComponent.h"

class CompactRgbComponent : public CompactValueComponent, public ColorSwatch::Listener
{
public:
    CompactRgbComponent(NodeItem* item, const juce::String& name);
    ~CompactRgbComponent() override;

    void itemChanged(const ChangeEvent& event) override;
    void swatchColourChanged(ColorSwatch* swatch) override;

    ColorSwatch& colourSwatch() { return swatch; }

private:
    ColorSwatch swatch{true};
};
