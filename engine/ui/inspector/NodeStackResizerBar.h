#pragma once
// A small drag handle that changes the height of the component it sits in (an entry's inline
// preview), within limits, and then lays the enclosing inspector entry's stack out again.

#include <juce_gui_basics/juce_gui_basics.h>

class NodeStackResizerBar : public juce::Component
{
public:
    NodeStackResizerBar();

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    void setHeightLimits(int minimum, int maximum);

private:
    int startHeight = 0;
    int minHeight = 0;
    int maxHeight = 2147483647;
};
