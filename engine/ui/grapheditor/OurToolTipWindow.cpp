/*
 * Sizes, places and shows a small desktop window for a tip, which it draws through the look and
 * feel.
 */
#include "ui/grapheditor/OurToolTipWindow.h"

OurToolTipWindow::OurToolTipWindow()
{
    setAlwaysOnTop(true);
    // Clicks pass through, so the tip cannot take the mouse from the drag.
    setInterceptsMouseClicks(false, false);
}

OurToolTipWindow::~OurToolTipWindow()
{
    hideTip();
}

void OurToolTipWindow::showTip(int x, int y, const juce::String& text)
{
    tipText = text;
    // Only the size is used; the large area keeps the text's bounds from being limited by a
    // screen.
    const juce::Rectangle<int> size = getLookAndFeel().getTooltipBounds(text, {0, 0}, {0, 0, 10000, 10000});
    const int w = size.getWidth();
    const int h = size.getHeight();
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint({x, y});
    // Without a display (a test off the screen) the tip only keeps its text.
    if (display == nullptr)
        return;
    const juce::Rectangle<int> area = display->totalArea;
    // On a display 1920 wide, a tip 100 wide for x = 1000 starts at 1000 - 112 = 888 and ends 12
    // pixels before the pointer.
    x = x > area.getCentreX() ? x - (w + 12) : x + 24;
    y = y > area.getCentreY() ? y - (h + 6) : y + 6;
    repaint();
    setBounds(x, y, w, h);
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow |
                     juce::ComponentPeer::windowIgnoresKeyPresses);
    setVisible(true);
    toFront(false);
}

void OurToolTipWindow::hideTip()
{
    if (isOnDesktop())
        removeFromDesktop();
    setVisible(false);
}

void OurToolTipWindow::paint(juce::Graphics& g)
{
    getLookAndFeel().drawTooltip(g, tipText, getWidth(), getHeight());
}
