#pragma once
// The editor of bool value nodes (and of bool pins): one "Enabled" toggle, placed where the
// other editors start their value boxes. A click is one undo step.

#include "ui/inspector/ItemSubComponent.h"

class Node;

class BoolComponent : public ItemSubComponent, public juce::Button::Listener
{
public:
    explicit BoolComponent(Node* node);
    ~BoolComponent() override;

    void resized() override;
    int getPreferredHeight() const override { return 16; }
    void itemChanged(const ChangeEvent& event) override;
    void buttonClicked(juce::Button* button) override;

    juce::ToggleButton& toggleButton() { return toggle; }

private:
    juce::ToggleButton toggle{"Enabled"};
};
