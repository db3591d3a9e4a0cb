#pragma once
// The tooltip that follows a wire drag and names the pin the wire would connect to. It sits
// beside the pointer, on the side of the screen centre, as a window that never takes the keys.

#include <juce_gui_basics/juce_gui_basics.h>

class OurToolTipWindow : public juce::Component
{
public:
    OurToolTipWindow();
    ~OurToolTipWindow() override;

    // At the screen point (pixels), moved off the pointer towards the centre of its display; with
    // no display it only keeps the text.
    void showTip(int x, int y, const juce::String& text);
    void hideTip();
    const juce::String& getTipText() const { return tipText; }

    void paint(juce::Graphics& g) override;

private:
    juce::String tipText;
};
