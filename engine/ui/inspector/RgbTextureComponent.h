#pragma once
// The editor of RGB texture nodes: the colour in a swatch beside one numeric box per channel
// (red, green, blue, each 0 to 1). The swatch shows the stored colour as it is, the boxes within
// their range; an edit of any box stores all three. The picker's changes merge with each other
// within a second, never with the boxes' edits.

#include <array>
#include <memory>

#include "ui/ColorSwatch.h"
#include "ui/NumericBox.h"
#include "ui/inspector/ItemSubComponent.h"

class Node;

class RgbTextureComponent : public ItemSubComponent, public NumericBoxListener, public ColorSwatch::Listener
{
public:
    explicit RgbTextureComponent(Node* node);
    ~RgbTextureComponent() override;

    // Popup-menu clicks on the swatch come here and go on to the row.
    void mouseDown(const juce::MouseEvent& event) override;
    void resized() override;
    int getPreferredHeight() const override { return 54; }
    void itemChanged(const ChangeEvent& event) override;
    void numericBoxValueChanged(NumericBox* box) override;
    void numericBoxDragEnded(NumericBox* box) override;
    void swatchColourChanged(ColorSwatch* swatch) override;

    ColorSwatch& colourSwatch() const { return *swatch; }
    NumericBox& channelBox(int channel) const { return *boxes[size_t(channel)]; }

private:
    std::unique_ptr<ColorSwatch> swatch;
    std::array<std::unique_ptr<NumericBox>, 3> boxes;

    void showValue();
};
