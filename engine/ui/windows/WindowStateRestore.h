#pragma once
// Puts a window back where the user left the last one of its kind (its stored state text). On X11
// the window manager's frame is known only once it has framed the new window, and the toolkit
// takes the stored size with or without the frame as it knows the frame or not yet: on a busy
// display the window could open smaller by its frame. The state is applied again once the frame
// is known, so the window opens at the stored place and size.
// A window without a stored state keeps the place it opens at the same way: a window manager that
// frames the window before it has taken the window's own size (seen on a loaded display) frames it
// at the corner at its minimum size, and the toolkit would adopt that.

#include <juce_gui_basics/juce_gui_basics.h>

class WindowStateRestore : private juce::Timer
{
public:
    WindowStateRestore(juce::ResizableWindow& restored, const juce::String& stateText)
        : window(restored), state(stateText)
    {
        if (state.isEmpty())
            return;
        window.restoreWindowStateFromString(state);
        startTimer(checkMilliseconds);
    }
    // Keeps the place and size the window has now, before it is shown (the window's own state
    // text holds its last shown place, which a window not yet shown has not got).
    explicit WindowStateRestore(juce::ResizableWindow& opened)
        : WindowStateRestore(opened, opened.getBounds().toString())
    {
    }
    ~WindowStateRestore() override { stopTimer(); }
    WindowStateRestore(const WindowStateRestore&) = delete;
    WindowStateRestore& operator=(const WindowStateRestore&) = delete;

private:
    static constexpr int checkMilliseconds = 20;
    // A window that the window manager never frames (none runs) keeps the first restore.
    static constexpr int checksAtMost = 3000;

    juce::ResizableWindow& window;
    juce::String state;
    int checks = 0;

    void timerCallback() override
    {
        juce::ComponentPeer* peer = window.getPeer();
        if (peer != nullptr && window.isShowing() && peer->getFrameSizeIfPresent())
        {
            stopTimer();
            window.restoreWindowStateFromString(state);
        }
        else if (++checks >= checksAtMost)
            stopTimer();
    }
};
