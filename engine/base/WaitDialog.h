#pragma once
// A modal count-down window: its worker thread shows the seconds left and ends the window
// about one second after the count reached 0, or when the user cancels.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class WaitDialog : public juce::ThreadWithProgressWindow
{
public:
    // statusFormat holds one integer conversion ("%d") for the seconds left.
    WaitDialog(const juce::String& statusFormat, int seconds);

    void run() override;

    // The status text for a number of seconds left: only the integer conversion and "%%" are
    // filled in, so a stray conversion in the format cannot read arguments that do not exist.
    static juce::String statusText(const juce::String& statusFormat, int secondsLeft);

    // The worker's loop: waitOrExit waits one poll period and answers whether to stop early;
    // show gets the whole seconds left after each poll until the limit has passed.
    static void countDown(int seconds, const std::function<bool()>& waitOrExit, const std::function<void(int)>& show);

private:
    juce::String mStatusFormat;
    int mSeconds;
};
