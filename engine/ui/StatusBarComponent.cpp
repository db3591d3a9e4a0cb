#include "ui/StatusBarComponent.h"

#include <algorithm>

#include "base/Log.h"
#include "ui/AppLookAndFeel.h"

StatusBarComponent::StatusBarComponent() : messageLabel("status", {})
{
    addAndMakeVisible(messageLabel);
}

StatusBarComponent::~StatusBarComponent()
{
    if (!items.empty())
        reportError("Not all items are removed from the status bar.");
}

void StatusBarComponent::addItem(juce::Component* item, bool alignLeft)
{
    if (item == nullptr)
    {
        reportError("Adding no item on status bar.");
        return;
    }
    if (containsItem(item))
    {
        reportError("Adding duplicate item on status bar.");
        return;
    }
    items.push_back({item, alignLeft});
    addAndMakeVisible(item);
    resized();
}

bool StatusBarComponent::containsItem(const juce::Component* item) const
{
    return std::any_of(items.begin(), items.end(), [item](const Entry& entry) { return entry.item == item; });
}

void StatusBarComponent::removeItem(juce::Component* item)
{
    const auto found =
        std::find_if(items.begin(), items.end(), [item](const Entry& entry) { return entry.item == item; });
    if (found == items.end())
    {
        reportError("Trying to remove non-existing item from status bar.");
        return;
    }
    items.erase(found);
    removeChildComponent(item);
    resized();
}

void StatusBarComponent::showMessage(const juce::String& text, int milliseconds)
{
    stopTimer();
    messageLabel.setText(text, juce::dontSendNotification);
    if (text.isNotEmpty())
        startTimer(milliseconds);
}

void StatusBarComponent::timerCallback()
{
    // The timer keeps running on the empty text until the next message restarts it.
    messageLabel.setText({}, juce::dontSendNotification);
}

void StatusBarComponent::paint(juce::Graphics& g)
{
    const juce::Colour background = AppLookAndFeel::get().darkBackgroundColour;
    g.fillAll(background);
    g.setColour(background.brighter(0.1f));
    const float height = float(getHeight());
    for (const Entry& entry : items)
    {
        const juce::Rectangle<int> bounds = entry.item->getBounds();
        if (bounds.getWidth() == 0)
            continue;
        const int x = entry.alignLeft ? bounds.getRight() + itemGap / 2 : bounds.getX() - itemGap / 2;
        g.drawVerticalLine(x, 0.0f, height);
    }
}

void StatusBarComponent::resized()
{
    // Placing an item reports its move back to the bar; that is this layout already.
    const juce::ScopedValueSetter<bool> busy(layingOut, true);
    int left = 0;
    int right = getWidth();
    for (const Entry& entry : items)
    {
        const int width = entry.item->getWidth();
        if (width == 0)
            continue;
        if (entry.alignLeft)
        {
            entry.item->setTopLeftPosition(left, 0);
            left += width + itemGap;
        }
        else
        {
            entry.item->setTopLeftPosition(right - width, 0);
            right -= width + itemGap;
        }
    }
    messageLabel.setBounds(left, 0, std::max(0, right - left), barHeight);
    setSize(getWidth(), barHeight);
}

void StatusBarComponent::childBoundsChanged(juce::Component*)
{
    if (layingOut)
        return;
    resized();
    repaint();
}
