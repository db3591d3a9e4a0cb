#pragma once
// The status bar's sign that an image is being saved in the background: the "Save render"
// picture, with the file's name in its tooltip. The save queue puts one up when it queues a save
// and takes it down when the save has ended. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/StatusBarItem.h"

class ImageSavingIcon : public StatusBarItem, public juce::SettableTooltipClient
{
public:
    static constexpr int iconWidth = 16;
    static constexpr int iconHeight = 20;
    // The resource slot of the picture (the one of the "Save render" toolbar button).
    static constexpr int imageSlot = 99;

    explicit ImageSavingIcon(const juce::String& fileName);

    void paint(juce::Graphics& g) override;
};
