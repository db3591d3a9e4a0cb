#pragma once
// The application's look and feel: the toolkit's dark scheme with the engine's colours. The
// application installs it as the toolkit's default while it runs.

#include <juce_gui_basics/juce_gui_basics.h>

class AppLookAndFeel : public juce::LookAndFeel_V4
{
public:
    AppLookAndFeel();
};
