#include "ui/ColorSwatch.h"

#include <memory>

#include "nodes/ColorRGBA.h"

ColorSwatch::ColorSwatch(bool isEditable) : editable(isEditable)
{
    picker.setSize(260, 418);
}

ColorSwatch::~ColorSwatch()
{
    picker.removeChangeListener(this);
    // An open call-out box holds the picker as a child; it leaves that holder before it goes.
    if (juce::Component* holder = picker.getParentComponent())
        holder->removeChildComponent(&picker);
}

void ColorSwatch::setColour(float red, float green, float blue, float alpha)
{
    colour[0] = red, colour[1] = green, colour[2] = blue, colour[3] = alpha;
    repaint();
}

void ColorSwatch::getColour(float& red, float& green, float& blue, float& alpha) const
{
    red = colour[0], green = colour[1], blue = colour[2], alpha = colour[3];
}

juce::Colour ColorSwatch::displayColour() const
{
    const juce::Colour shown = ColorRGBA(colour[0], colour[1], colour[2], colour[3]).toJuceColourGamma(0.4545455f);
    return isEnabled() ? shown : shown.darker(0.4f);
}

void ColorSwatch::paint(juce::Graphics& g)
{
    const juce::Rectangle<float> area(0.5f, 0.5f, float(getWidth() - 1), float(getHeight() - 1));
    g.setColour(displayColour());
    g.fillRoundedRectangle(area, 2.0f);
    g.setColour(juce::Colour(0xffacacac));
    g.drawRoundedRectangle(area, 2.0f, 1.0f);
}

void ColorSwatch::mouseDown(const juce::MouseEvent& event)
{
    // The toolkit's popup click: the right button here, since Ctrl is the command modifier.
    if (event.mods.isPopupMenu())
    {
        if (modifierClickTarget != nullptr)
            modifierClickTarget->mouseDown(event.getEventRelativeTo(modifierClickTarget));
        return;
    }
    if (!editable || !isEnabled())
        return;
    // The picker tells its listeners synchronously: showing the swatch's own colour is no change.
    picker.removeChangeListener(this);
    picker.setLinearRgb(colour[0], colour[1], colour[2]);
    picker.addChangeListener(this);
    auto holder = std::make_unique<juce::Component>();
    holder->setSize(picker.getWidth(), picker.getHeight());
    holder->addAndMakeVisible(picker);
    juce::CallOutBox::launchAsynchronously(std::move(holder), getScreenBounds(), nullptr);
}

void ColorSwatch::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source != &picker)
        return;
    picker.getLinearRgb(colour[0], colour[1], colour[2]);
    if (listener != nullptr)
        listener->swatchColourChanged(this);
    repaint();
}
