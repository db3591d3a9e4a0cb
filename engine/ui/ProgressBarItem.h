#pragma once
// A ready-made status bar item for work on another thread: a progress bar, a status text and
// an optional Cancel button. The worker reports through posted messages; the code that started
// the work waits in runModalWait, which keeps the message loop running so the messages arrive.
// Messages reach the item through a weak reference, so one still queued when the item is
// deleted is dropped. The worker must have stopped posting before the item is deleted.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/ProgressBarComponent.h"
#include "base/StatusBarItem.h"

class ProgressBarItemOwner;

class ProgressBarItem : public StatusBarItem, public juce::Button::Listener
{
public:
    static constexpr int stateRunning = 2;
    static constexpr int stateFinished = 0;

    // owner may be null: Cancel then does nothing.
    ProgressBarItem(bool determinate, bool cancellable, ProgressBarItemOwner* owner);
    ~ProgressBarItem() override;
    ProgressBarItem(const ProgressBarItem&) = delete;
    ProgressBarItem& operator=(const ProgressBarItem&) = delete;

    // Message thread. A negative progress shows the busy animation, any other a percentage.
    void setProgress(const juce::String& text, float progress);
    // Any thread.
    void postProgress(const juce::String& text, float progress);
    void postFinished();
    // Message thread: ends the wait with the result.
    void finish(int result);
    // Message thread: waits while the work runs; true when it finished (state 0). When the
    // message loop quits meanwhile it waits for the owner's work to end instead.
    bool runModalWait();

    // What a posted message does, on the message thread.
    void handleMessage(int type, const juce::String& text, float progress);

    bool isDeterminate() const { return determinate; }
    int getState() const { return state; }
    const ProgressBarComponent& getBar() const { return bar; }
    juce::String getStatusText() const { return statusLabel.getText(); }
    juce::TextButton* getCancelButton() const { return cancelButton.get(); }

    void parentHierarchyChanged() override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    bool determinate;
    bool cancellable;
    int state = stateFinished;
    ProgressBarItemOwner* owner;
    ProgressBarComponent bar;
    juce::Label statusLabel;
    std::unique_ptr<juce::TextButton> cancelButton;
    // Made here on the message thread: workers copy it and never create the anchor themselves.
    const juce::WeakReference<juce::Component> self;

    void showGlobalProgress() const;
    void post(int type, const juce::String& text, float progress) const;
};
