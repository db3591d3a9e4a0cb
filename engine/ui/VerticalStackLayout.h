#pragma once
// Places its visible children one below the other at their own heights, each inset by its
// margin, and makes itself exactly as tall as they are. It owns every child.

#include <map>

#include <juce_gui_basics/juce_gui_basics.h>

class VerticalStackLayout : public juce::Component
{
public:
    ~VerticalStackLayout() override;

    // Appends a visible child that the layout owns; an existing margin entry is overwritten.
    void addChild(juce::Component* child, int margin);
    int getMargin(juce::Component* child) const;

    void resized() override;
    void childBoundsChanged(juce::Component* child) override;

private:
    std::map<juce::Component*, int> margins;
};
