// The one clock of the host. Sleeps, timers, the main loop's waits and the layer's thread
// waits all go through it. In real mode it is the steady clock. In virtual mode time stands
// still while any host thread runs and jumps to the next deadline once all of them wait, so a
// test's sleeps and timers take no real time; threads that are not the host's (an engine's)
// do not hold it back.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>

#include "HostTypes.h"

class HostClock
{
public:
    static HostClock& get();

    // Switching modes keeps the current time.
    void setVirtual(bool on);
    bool isVirtual() const;
    Int64 nowMs();

    std::mutex& mutex() { return mutex_; }
    // Under lock: waits until pred holds (true) or the deadline in clock milliseconds passes
    // (false); deadline -1 waits without one. Waits of threads that are not host threads
    // count as host waits while they last.
    bool wait(std::unique_lock<std::mutex>& lock, const std::function<bool()>& pred, Int64 deadlineMs);
    // Wakes every waiter to test its condition; call after changing what a condition reads.
    void notifyAll();
    void sleep(Int64 ms);

    // A host thread: while it runs, virtual time stands still.
    class Participant
    {
    public:
        Participant();
        // Takes over a place reserved with reserveParticipantLocked by the thread that started
        // this one.
        explicit Participant(bool adoptReserved);
        ~Participant();
        Participant(const Participant&) = delete;
        Participant& operator=(const Participant&) = delete;
    };
    Int32 participants() const;
    // Under lock: counts a thread that is about to start as a running host thread.
    void reserveParticipantLocked() { ++participants_; }

private:
    HostClock() = default;
    void advanceIfAllWaiting();

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool virtual_ = false;
    Int64 virtualNow_ = 0;
    Int64 realOffset_ = 0;
    Int32 participants_ = 0;
    Int32 waiting_ = 0;
    std::multiset<Int64> deadlines_;
};
