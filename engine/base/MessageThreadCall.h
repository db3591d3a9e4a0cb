#pragma once
// Work that must run on the engine's message thread, handed over from any thread with a wait
// that never hangs: when the message thread does not take the call (its loop is not running, or
// it waits for the calling thread itself) the call is given up after a bounded time or as soon as
// the calling thread is asked to stop, and a call given up never runs later. Once the message
// thread has taken it, the call is waited for however long it runs (a modal window runs until
// its user closes it). Used by the exported interface and the archive loader alike.

#include <functional>

namespace messageThreadCall
{
// What happens where no message manager exists (before the start, after the stop).
enum class WithoutMessageManager
{
    runHere,
    refuse
};

// Runs work on the message thread and waits for it; true once it ran. On the message thread and
// on a thread that holds the message manager's lock the work runs at once in the calling thread;
// so it does without a message manager unless told to refuse. False when the call was refused or
// given up: the work never runs then.
bool call(const std::function<void()>& work,
          WithoutMessageManager without = WithoutMessageManager::runHere);

// How long a call waits for the message thread to take it at most; tests shorten it.
int waitLimitMilliseconds();
void setWaitLimitMilliseconds(int milliseconds);
} // namespace messageThreadCall
