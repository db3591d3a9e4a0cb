#pragma once
// The one-line editor of bool values: a toggle; a click is one undo step.

#include "ui/inspector/CompactValueComponent.h"

class CompactBoolComponent : public CompactValueComponent, public juce::Button::Listener
{
public:
    CompactBoolComponent(NodeItem* item, const juce::String& name);
    ~CompactBoolComponent() override;

    void itemChanged(const ChangeEvent& event) override;
    void buttonClicked(juce::Button* button) override;

    juce::ToggleButton& toggleButton() { return toggle; }

private:
    juce::ToggleButton toggle;
};
