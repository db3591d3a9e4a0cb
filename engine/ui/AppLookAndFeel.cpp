#include "ui/AppLookAndFeel.h"

AppLookAndFeel::AppLookAndFeel() : juce::LookAndFeel_V4(juce::LookAndFeel_V4::getDarkColourScheme())
{
    setColour(juce::ResizableWindow::backgroundColourId, juce::Colour(0xff2b2b2b));
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xff3c3c3c));
}
