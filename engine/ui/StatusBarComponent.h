#pragma once
// The one-line status bar at the foot of the main window: a transient message in the middle and
// small items at its left and right ends, kept apart by separators. The bar does not own its
// items; whoever adds one removes it before the bar goes.

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

class StatusBarComponent : public juce::Component, private juce::Timer
{
public:
    static constexpr int barHeight = 20;
    // Between neighbouring items and between an item and the message; the separator sits in
    // its middle.
    static constexpr int itemGap = 15;

    StatusBarComponent();
    ~StatusBarComponent() override;
    StatusBarComponent(const StatusBarComponent&) = delete;
    StatusBarComponent& operator=(const StatusBarComponent&) = delete;

    // An item already on the bar (or none) is refused with an error line.
    void addItem(juce::Component* item, bool alignLeft);
    bool containsItem(const juce::Component* item) const;
    // Takes the item off the bar without deleting it; an absent item is reported.
    void removeItem(juce::Component* item);
    // An empty text clears the message at once; any other text is cleared after the time.
    void showMessage(const juce::String& text, int milliseconds);
    juce::String getMessage() const { return messageLabel.getText(); }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged(juce::Component* child) override;

private:
    struct Entry
    {
        juce::Component* item;
        bool alignLeft;
    };

    std::vector<Entry> items;
    juce::Label messageLabel;
    bool layingOut = false;

    void timerCallback() override;
};
