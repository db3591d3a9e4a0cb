#pragma once
// A small image button of node previews, inspector editors and toolbars; with a toggled image,
// every click toggles it.

#include <juce_gui_basics/juce_gui_basics.h>

class MiniIconButton : public juce::Button
{
public:
    // An invalid toggled image shows the normal image in both states.
    MiniIconButton(const juce::Image& normal, const juce::Image& toggled);

    void paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    juce::Image normalImage;
    juce::Image toggledImage;
};
