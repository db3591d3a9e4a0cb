/*
 * Keeps one millisecond time line that follows either the steady clock or a counter moved by hand,
 * and lets threads wait on it for a condition or a deadline. A virtual wait enters its deadline in
 * a shared sorted set and counts itself as waiting; once the waiting count reaches the participant
 * count, the counter jumps to the earliest deadline and the waiters are woken to test again. One
 * mutex guards the mode, the counts and the deadlines. Participant objects raise the participant
 * count while they live, and a per-thread depth keeps nested ones from counting twice.
 */
#include "HostClock.h"

#include <chrono>
#include <limits>

#include "HostGeneral.h"
#include "HostState.h"

namespace {
constexpr Int64 kNoDeadline = std::numeric_limits<Int64>::max();

Int64 steadyMs()
{
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return duration_cast<milliseconds>(steady_clock::now() - start).count();
}

thread_local bool tIsParticipant = false;
thread_local Int32 tParticipantDepth = 0;
} // namespace

HostClock& HostClock::get()
{
    static HostClock clock;
    return clock;
}

void HostClock::setVirtual(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (on == virtual_)
        return;
    // Each direction carries the current time over: if the steady clock reads 510 while virtual
    // time stands at 3500, the offset becomes 2990 and real mode goes on from 3500.
    if (on)
        virtualNow_ = steadyMs() + realOffset_;
    else
        realOffset_ = virtualNow_ - steadyMs();
    virtual_ = on;
    cv_.notify_all();
}

bool HostClock::isVirtual() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return virtual_;
}

Int64 HostClock::nowMs()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return virtual_ ? virtualNow_ : steadyMs() + realOffset_;
}

void HostClock::advanceIfAllWaiting()
{
    if (!virtual_ || waiting_ < participants_ || deadlines_.empty())
        return;
    const Int64 next = *deadlines_.begin();
    if (next != kNoDeadline && next > virtualNow_)
    {
        virtualNow_ = next;
        cv_.notify_all();
    }
}

bool HostClock::wait(std::unique_lock<std::mutex>& lock, const std::function<bool()>& pred, Int64 deadlineMs)
{
    const Int64 deadline = deadlineMs < 0 ? kNoDeadline : deadlineMs;
    if (!virtual_)
    {
        using namespace std::chrono;
        while (!pred())
        {
            const Int64 now = steadyMs() + realOffset_;
            if (deadline != kNoDeadline && now >= deadline)
                return false;
            if (virtual_)
                return wait(lock, pred, deadlineMs);
            if (deadline == kNoDeadline)
                cv_.wait(lock);
            else
                cv_.wait_for(lock, milliseconds(deadline - now));
        }
        return true;
    }
    // A thread without a Participant is counted as one for this wait; otherwise its waiting alone
    // could level the two counts while a host thread still runs.
    const bool guest = !tIsParticipant;
    if (guest)
        ++participants_;
    ++waiting_;
    const auto mark = deadlines_.insert(deadline);
    bool result = false;
    for (;;)
    {
        if (pred())
        {
            result = true;
            break;
        }
        if (!virtual_)
            break;
        if (deadline != kNoDeadline && virtualNow_ >= deadline)
            break;
        advanceIfAllWaiting();
        // The jump may have reached this very deadline. Its notification came before this thread
        // slept, so sleeping now could miss it.
        if (deadline != kNoDeadline && virtualNow_ >= deadline)
            continue;
        cv_.wait(lock);
    }
    deadlines_.erase(mark);
    --waiting_;
    if (guest)
        --participants_;
    cv_.notify_all();
    // Real mode was switched on meanwhile. The deadline still holds, because both modes share one
    // time line.
    if (!result && !virtual_)
        return wait(lock, pred, deadlineMs);
    return result;
}

void HostClock::notifyAll()
{
    cv_.notify_all();
}

void HostClock::sleep(Int64 ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const Int64 now = virtual_ ? virtualNow_ : steadyMs() + realOffset_;
    wait(lock, [] { return false; }, now + (ms < 0 ? 0 : ms));
}

HostClock::Participant::Participant()
{
    HostClock& c = HostClock::get();
    std::lock_guard<std::mutex> lock(c.mutex_);
    if (tParticipantDepth++ == 0)
    {
        tIsParticipant = true;
        ++c.participants_;
    }
}

HostClock::Participant::Participant(bool adoptReserved)
{
    HostClock& c = HostClock::get();
    std::lock_guard<std::mutex> lock(c.mutex_);
    // A reserved place was counted before the thread started, so the outermost object takes it
    // without adding; a nested one gives it back, since its thread is counted already.
    if (tParticipantDepth++ == 0)
    {
        tIsParticipant = true;
        if (!adoptReserved)
            ++c.participants_;
    }
    else if (adoptReserved)
        --c.participants_;
}

HostClock::Participant::~Participant()
{
    HostClock& c = HostClock::get();
    std::lock_guard<std::mutex> lock(c.mutex_);
    if (--tParticipantDepth == 0)
    {
        tIsParticipant = false;
        --c.participants_;
        // The leaving thread may have been the last one running, so the others may now all be
        // waiting for time to move.
        c.advanceIfAllWaiting();
        c.cv_.notify_all();
    }
}

Int32 HostClock::participants() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return participants_;
}

void GeSleep(Int32 milliseconds)
{
    HostClock::get().sleep(milliseconds);
}

Int32 GeGetTimer()
{
    // Wraps like the host's millisecond counter.
    return Int32(UInt32(UInt64(HostClock::get().nowMs())));
}

Float GeGetMilliSeconds()
{
    return Float(HostClock::get().nowMs());
}
