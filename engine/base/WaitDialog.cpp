/*
 * Runs a modal count-down on a worker thread. run passes countDown two callbacks, one that polls
 * the exit flag and one that formats and posts the status, so the loop itself needs no window and
 * can be driven without one. The seconds left come from the clock, not from counting polls.
 */
#include "base/WaitDialog.h"

namespace waitDialogDetail {

constexpr int pollMs = 200;
// The window's stop of its worker: a negative time waits for it to end (it looks at the exit
// flag every poll), where a positive one would kill a worker that missed it.
constexpr int cancelTimeoutMs = -1;

bool isIntegerConversion(juce::juce_wchar c) { return c == 'd' || c == 'i' || c == 'u'; }

} // namespace waitDialogDetail

WaitDialog::WaitDialog(const juce::String& statusFormat, int seconds)
    : juce::ThreadWithProgressWindow(juce::String(), false, true, waitDialogDetail::cancelTimeoutMs),
      mStatusFormat(statusFormat), mSeconds(seconds)
{
}

void WaitDialog::run()
{
    countDown(
        mSeconds,
        [this] {
            wait(waitDialogDetail::pollMs);
            return threadShouldExit();
        },
        [this](int secondsLeft) { setStatusMessage(statusText(mStatusFormat, secondsLeft)); });
}

void WaitDialog::countDown(int seconds, const std::function<bool()>& waitOrExit, const std::function<void(int)>& show)
{
    const juce::uint32 start = juce::Time::getMillisecondCounter();
    while (!waitOrExit())
    {
        // The unsigned subtraction stays right when the millisecond counter wraps. Division drops
        // the fraction, so 1999 ms counts as 1 second.
        const auto elapsedSeconds = static_cast<juce::int64>((juce::Time::getMillisecondCounter() - start) / 1000);
        // Strictly greater, so 0 stays on show for its own second: a limit of 3 ends at 4000 ms.
        if (elapsedSeconds > seconds)
            break;
        show(static_cast<int>(seconds - elapsedSeconds));
    }
}

juce::String WaitDialog::statusText(const juce::String& statusFormat, int secondsLeft)
{
    juce::String text;
    bool filled = false;
    for (auto c = statusFormat.getCharPointer(); !c.isEmpty(); ++c)
    {
        // At the last character this reads the terminator, so a lone trailing '%' is copied as it
        // stands.
        const juce::juce_wchar next = *(c + 1);
        if (*c == '%' && next == '%')
        {
            text << '%';
            ++c;
        }
        else if (*c == '%' && !filled && waitDialogDetail::isIntegerConversion(next))
        {
            text << secondsLeft;
            filled = true;
            ++c;
        }
        else
            text << juce::String::charToString(*c);
    }
    return text;
}
