#pragma once
// A colour field that opens the colour picker in a call-out box when clicked. Its colour is
// linear RGB with alpha; every change made in the picker reaches its one listener.

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/ColorPicker2Component.h"

class ColorSwatch : public juce::Component, public juce::ChangeListener
{
public:
    class Listener
    {
    public:
        virtual void swatchColourChanged(ColorSwatch* swatch) = 0;

    protected:
        ~Listener() = default;
    };

    explicit ColorSwatch(bool editable);
    ~ColorSwatch() override;

    // Not owned; null removes it.
    void setListener(Listener* newListener) { listener = newListener; }
    // Receives the swatch's pop-up clicks (ctrl or right button); not owned.
    void setModifierClickTarget(juce::Component* target) { modifierClickTarget = target; }
    // The listener is not told.
    void setColour(float red, float green, float blue, float alpha);
    void getColour(float& red, float& green, float& blue, float& alpha) const;
    juce::Colour displayColour() const;
    ColorPicker2Component& getPicker() { return picker; }

    void mouseDown(const juce::MouseEvent& event) override;
    void enablementChanged() override { repaint(); }
    void paint(juce::Graphics& g) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

private:
    ColorPicker2Component picker;
    bool editable;
    float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    Listener* listener = nullptr;
    juce::Component* modifierClickTarget = nullptr;
};
