#pragma once
// A stop that must run when the process ends while the library still runs, before the static
// data its threads use is destroyed. The process runs its exit handlers in the reverse order of
// their registration, and the destructors of statics built on first use are among them: so the
// stop is registered again whenever the library has just built data that its threads use.

namespace processExit
{
// Sets the stop and registers it; null forgets it. It runs at most once per setting.
void setStop(void (*stop)());
// Registers the stop once more, to run before everything built until now; nothing without one.
void rearm();
} // namespace processExit
