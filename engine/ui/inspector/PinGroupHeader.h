#pragma once
// The bar over the child entries of one pin group: a triangle and the group's name; a click
// opens or closes the group and the node remembers the state under the group's name.

#include <juce_gui_basics/juce_gui_basics.h>

class NodeStackItemComponent;

class PinGroupHeader : public juce::Component
{
public:
    // Opens unless the entry's node remembers the group closed.
    PinGroupHeader(NodeStackItemComponent& owner, const juce::String& name);

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    bool isGroupExpanded() const { return expanded; }
    // Opens or closes the bar without remembering it (collapse and expand all).
    void setExpanded(bool open) { expanded = open; repaint(); }
    const juce::String& groupName() const { return name; }

private:
    NodeStackItemComponent& owner;
    juce::String name;
    bool expanded;
    bool hovered = false;
};
