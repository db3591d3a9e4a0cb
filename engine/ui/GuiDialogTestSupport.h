#pragma once
// Test support for modal dialogs on the virtual display: a modal dialog runs its own message
// loop on the test's thread, so what a user does to it is scheduled beforehand on timers that
// fire inside that loop, and the clicks and keys run in the background through xdotool.

#include <cstdlib>
#include <functional>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/GuiTestSupport.h"

namespace guiTest
{

// Runs the shell command in the background: the message thread must go on to see its effects.
inline void runInBackground(const std::string& command)
{
    std::system(("(" + command + ") >/dev/null 2>&1 &").c_str());
}

// After the delay, and then every 100 ms for a while until the condition holds, runs the action
// (on the message thread, also inside a modal loop).
inline void actWhenLater(int delay, std::function<bool()> ready, std::function<void()> action, int attempts = 100)
{
    juce::Timer::callAfterDelay(delay, [ready, action, attempts] {
        if (ready())
            action();
        else if (attempts > 0)
            actWhenLater(100, ready, action, attempts - 1);
    });
}

// The same for a modal dialog of type Dialog on the screen: the action gets the dialog.
template <typename Dialog>
void actOnDialogLater(int delay, std::function<void(Dialog&)> action, int attempts = 100)
{
    // A dialog that was just closed may still be on the desktop for a moment.
    const auto shownDialog = [] {
        auto* dialog = findOnDesktop<Dialog>();
        return dialog != nullptr && dialog->isShowing() && dialog->isCurrentlyModal(false) ? dialog : nullptr;
    };
    actWhenLater(
        delay, [shownDialog] { return shownDialog() != nullptr; },
        [shownDialog, action] {
            if (Dialog* dialog = shownDialog())
                action(*dialog);
        },
        attempts);
}

inline std::string clickCommand(juce::Component& part)
{
    return "xdotool mousemove " + screenPoint(part, part.getLocalBounds().getCentre()) + " click 1";
}

inline juce::TextButton* buttonOf(juce::Component& dialog, const juce::String& text)
{
    for (juce::Component* child : dialog.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*>(child); button != nullptr && button->getButtonText() == text)
            return button;
        if (juce::TextButton* deeper = buttonOf(*child, text))
            return deeper;
    }
    return nullptr;
}

// Clicks the dialog's button of the text, and again every two seconds while the same dialog is
// still on the screen: on a loaded display a window manager may still move a new dialog when
// the first click arrives, and a modal dialog left open would stop the test for good. The last
// look comes two seconds after the dialog closed: a test pumps that long before it ends, or the
// pending look is reported as a leak.
template <typename Dialog>
void clickDialogButtonUntilClosed(juce::Component::SafePointer<Dialog> dialog, const juce::String& text,
                                  int attempts = 15)
{
    if (dialog == nullptr || !dialog->isShowing() || attempts <= 0)
        return;
    if (juce::TextButton* button = buttonOf(*dialog, text))
        runInBackground(clickCommand(*button));
    juce::Timer::callAfterDelay(2000, [dialog, text, attempts] {
        clickDialogButtonUntilClosed<Dialog>(dialog, text, attempts - 1);
    });
}

// Ends every modal loop still running when the time is up, so that a dialog nobody answered
// fails the test instead of hanging it. A timer of its own: nothing is left pending after it.
class ModalWatchdog : private juce::Timer
{
public:
    explicit ModalWatchdog(int milliseconds) { startTimer(milliseconds); }
    ~ModalWatchdog() override { stopTimer(); }
    ModalWatchdog(const ModalWatchdog&) = delete;
    ModalWatchdog& operator=(const ModalWatchdog&) = delete;

private:
    void timerCallback() override
    {
        stopTimer();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    }
};

} // namespace guiTest
