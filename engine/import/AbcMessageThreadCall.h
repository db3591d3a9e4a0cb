#pragma once
// Node changes of an archive load run on the message thread, and the loading thread waits for
// them. A wait must never hang: when the message thread does not answer (its loop is not
// running, or it waits for the loading thread itself) the call is given up after a bounded
// time or as soon as the loading thread is asked to stop, and a call given up never runs later.

#include <functional>

namespace abcMessageThread
{
// Runs work on the message thread and waits for it; true once it ran. On the message thread,
// on a thread that holds the message manager's lock and when no message manager exists, the
// work runs at once in the calling thread. False when the call was given up: the work never
// runs then.
bool call(const std::function<void()>& work);

// How long a call waits for the message thread at most; tests shorten it.
int waitLimitMilliseconds();
void setWaitLimitMilliseconds(int milliseconds);
} // namespace abcMessageThread
