#pragma once
// Keeps the calling thread on one of the processors it may use, as a process started under
// `taskset -c N` is, and gives it back its whole mask on leaving the scope.

#include <sched.h>

namespace oneCpuTest
{

class PinnedToOneCpu
{
public:
    PinnedToOneCpu()
    {
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return;
        int first = 0;
        while (!CPU_ISSET(first, &allowed))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~PinnedToOneCpu()
    {
        if (pinned)
            sched_setaffinity(0, sizeof allowed, &allowed);
    }
    PinnedToOneCpu(const PinnedToOneCpu&) = delete;
    PinnedToOneCpu& operator=(const PinnedToOneCpu&) = delete;

    bool isPinned() const { return pinned; }
    // The processors the thread had before, and has again afterwards.
    int allowedCount() const { return CPU_COUNT(&allowed); }

private:
    cpu_set_t allowed;
    bool pinned = false;
};

} // namespace oneCpuTest
