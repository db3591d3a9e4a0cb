#include "ui/MiniIconButton.h"

#include <algorithm>

#include "ui/AppLookAndFeel.h"

MiniIconButton::MiniIconButton(const juce::Image& normal, const juce::Image& toggled)
    : juce::Button(juce::String()), normalImage(normal), toggledImage(toggled.isValid() ? toggled : normal)
{
    if (toggled.isValid())
        setClickingTogglesState(true);
}

void MiniIconButton::paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    AppLookAndFeel::get().drawButtonBackground(g, *this, findColour(juce::TextButton::buttonColourId),
                                               isMouseOverButton, isButtonDown);
    g.setOpacity(isEnabled() ? 1.0f : 0.5f);
    const juce::Image& image = getToggleState() ? toggledImage : normalImage;
    if (image.isValid())
        g.drawImageWithin(image, 1, 1, std::max(0, getWidth() - 2), std::max(0, getHeight() - 2),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
    g.setOpacity(1.0f);
}
