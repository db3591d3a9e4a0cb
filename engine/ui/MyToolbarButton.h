#pragma once
// The square image button of the work pane and script editor toolbars. A toggle item that is
// off is drawn faded so that its state reads at a glance; alwaysOpaque items ignore the toggle.

#include <juce_gui_basics/juce_gui_basics.h>

class MyToolbarButton : public juce::ToolbarItemComponent
{
public:
    // The caller sets the tooltip and the listener.
    MyToolbarButton(int itemId, const juce::String& text, const juce::Image& normal, const juce::Image& toggled,
                    bool alwaysOpaque);
    ~MyToolbarButton() override;

    bool getToolbarItemSizes(int toolbarThickness, bool isToolbarVertical, int& preferredSize, int& minSize,
                             int& maxSize) override;
    void paintButtonArea(juce::Graphics& g, int width, int height, bool isMouseOver, bool isMouseDown) override;
    void contentAreaChanged(const juce::Rectangle<int>& newBounds) override;

    // The opacity the image is drawn with in the button's current state.
    float imageOpacity(bool isMouseOver) const;

private:
    bool alwaysOpaque;
    juce::Image normalImage;
    juce::Image toggledImage;
};
