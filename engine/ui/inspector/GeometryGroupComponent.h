#pragma once
// The editor of geometry group nodes: buttons that add an input at the end and remove the last
// one. It changes only the node's input count; the node adds or removes its pins to match when
// it is evaluated, and the inspector rebuilds the node's rows from the pins' change.

#include <memory>

#include "ui/inspector/ItemSubComponent.h"

class Node;

class GeometryGroupComponent : public ItemSubComponent, public juce::Button::Listener
{
public:
    explicit GeometryGroupComponent(Node* node);
    ~GeometryGroupComponent() override;

    int getPreferredHeight() const override { return 16; }
    void itemChanged(const ChangeEvent&) override {}
    void buttonClicked(juce::Button* button) override;

    juce::TextButton& addButton() const { return *add; }
    juce::TextButton& removeButton() const { return *remove; }

private:
    std::unique_ptr<juce::TextButton> add;
    std::unique_ptr<juce::TextButton> remove;
};
