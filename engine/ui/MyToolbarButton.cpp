/*
 * Draws a toolbar item as one image whose opacity tells its state: paintButtonArea picks the image
 * by the toggle state and imageOpacity gives its strength.
 */
#include "ui/MyToolbarButton.h"

namespace
{
constexpr float fadedOpacity = 0.33f;
constexpr float hoverOpacity = 0.75f;
constexpr float disabledOpacity = 0.15f;
} // namespace

MyToolbarButton::MyToolbarButton(int itemId, const juce::String& text, const juce::Image& normal,
                                 const juce::Image& toggled, bool alwaysOpaqueIn)
    : juce::ToolbarItemComponent(itemId, text, true), alwaysOpaque(alwaysOpaqueIn), normalImage(normal),
      toggledImage(toggled)
{
}

MyToolbarButton::~MyToolbarButton() = default;

bool MyToolbarButton::getToolbarItemSizes(int toolbarThickness, bool, int& preferredSize, int& minSize,
                                          int& maxSize)
{
    preferredSize = minSize = maxSize = toolbarThickness;
    return true;
}

float MyToolbarButton::imageOpacity(bool isMouseOver) const
{
    // The order sets the priority: disabled beats hover and hover beats the toggle, so a disabled
    // button under the mouse gets 0.15 and a toggled one 0.75.
    if (!isEnabled())
        return disabledOpacity;
    if (isMouseOver)
        return hoverOpacity;
    return (alwaysOpaque || getToggleState()) ? 1.0f : fadedOpacity;
}

void MyToolbarButton::paintButtonArea(juce::Graphics& g, int width, int height, bool isMouseOver, bool)
{
    const juce::Image& image = getToggleState() ? toggledImage : normalImage;
    g.setOpacity(imageOpacity(isMouseOver));
    // A null image leaves the area empty, and a small one keeps its size, as the placement only
    // shrinks.
    if (image.isValid())
        g.drawImageWithin(image, 0, 0, width, height,
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
    g.setOpacity(1.0f);
}

// Nothing is laid out here, since the image is placed at paint time.
void MyToolbarButton::contentAreaChanged(const juce::Rectangle<int>&)
{
}
