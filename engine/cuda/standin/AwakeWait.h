#pragma once
// How a thread of the worker pool waits, on its core, for what it expects within a moment: the
// next launch of a render's passes, the last blocks of a launch.

#include <chrono>

namespace cudaStandIn {

inline void relaxCore()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Asks ready() until it answers true or the window has passed; true when it did. The thread
// keeps its core meanwhile: on a machine that others load, one that gives it away waits a time
// slice of theirs to get it back. But once the thread finds that it lost its core while it asked
// (the clock moved on by far more than a round of asking: the system ran others in its place),
// it stops and answers false, so that its caller sleeps: on a core others want, a sleeper that a
// launch wakes is run again ahead of them, while one that keeps asking has used up its turn and
// waits behind them, holding up the launch it waited for.
template <typename Clock = std::chrono::steady_clock, typename Ready>
bool stayAwakeUntil(const Ready& ready, std::chrono::microseconds window)
{
    constexpr std::chrono::microseconds lostCore{50};
    auto asked = Clock::now();
    const auto end = asked + window;
    for (unsigned round = 1;; ++round)
    {
        if (ready())
            return true;
        relaxCore();
        if (round % 64 != 0)
            continue;
        const auto now = Clock::now();
        if (now >= end || now - asked > lostCore)
            return false;
        asked = now;
    }
}

} // namespace cudaStandIn
