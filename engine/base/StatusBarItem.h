#pragma once
// The common base of everything placed on a status bar. An item decides its own width; the
// bar only moves it, so an item that changes its width moves its neighbours and the message.

#include <juce_gui_basics/juce_gui_basics.h>

class StatusBarItem : public juce::Component
{
};
