/*
 * Runs worker threads and re-entrant locks whose waits go through HostClock. The clock's one mutex
 * guards the set of running threads, the changes of running_ and each lock's owner and depth, and
 * a change that can end a wait is followed by notifyAll. Start marks the thread as running before
 * it launches run, and run clears the mark once Main has returned, which is what Wait looks for
 * before it joins.
 */
#include "C4DThread.h"

#include <algorithm>
#include <set>

#include "HostClock.h"

namespace {
std::set<C4DThread*>& runningThreads()
{
    static std::set<C4DThread*> threads;
    return threads;
}
} // namespace

C4DThread::C4DThread() : handle_(this) {}

C4DThread::~C4DThread()
{
    End(true);
}

void C4DThread::run()
{
    HostClock::Participant participant(true);
    Main();
    HostClock& c = HostClock::get();
    std::lock_guard<std::mutex> lock(c.mutex());
    running_ = false;
    runningThreads().erase(this);
    c.notifyAll();
}

Bool C4DThread::Start(THREADMODE mode, THREADPRIORITY priority)
{
    HostClock& c = HostClock::get();
    {
        std::lock_guard<std::mutex> lock(c.mutex());
        if (running_)
            return false;
        running_ = true;
        break_ = false;
        runningThreads().insert(this);
    }
    // A finished thread stays joinable until it is joined, and assigning to a joinable std::thread
    // terminates the process, so a restart first collects the earlier one.
    if (thread_.joinable())
        thread_.join();
    if (mode != THREADMODE_SYNCHRONOUS)
    {
        std::lock_guard<std::mutex> lock(c.mutex());
        c.reserveParticipantLocked();
    }
    if (mode == THREADMODE_SYNCHRONOUS)
    {
        Main();
        std::lock_guard<std::mutex> lock(c.mutex());
        running_ = false;
        runningThreads().erase(this);
        c.notifyAll();
        return true;
    }
    // The new thread counts as a host thread from before it starts, so that a virtual clock
    // cannot jump ahead of its first step.
    thread_ = std::thread([this] {
        run();
    });
    return true;
}

void C4DThread::End(Bool wait)
{
    break_ = true;
    HostClock::get().notifyAll();
    if (wait)
        Wait(false);
}

void C4DThread::Wait(Bool checkevents)
{
    // A thread cannot join itself, so End or Wait called from Main on its own started thread
    // returns at once.
    if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id())
        return;
    HostClock& c = HostClock::get();
    {
        std::unique_lock<std::mutex> lock(c.mutex());
        c.wait(lock, [this] { return !running_; }, -1);
    }
    // running_ turns false while run still has steps left; only the join proves that the thread
    // has ended.
    if (thread_.joinable())
        thread_.join();
}

Bool C4DThread::TestBreak()
{
    return break_ || TestDBreak();
}

Bool C4DThread::IsRunning() const
{
    return running_;
}

std::vector<std::string> RunningHostThreads()
{
    HostClock& c = HostClock::get();
    std::lock_guard<std::mutex> lock(c.mutex());
    std::vector<std::string> names;
    for (C4DThread* t : runningThreads())
        names.push_back(t->GetThreadName());
    return names;
}

void AutoLock::Lock()
{
    HostClock& c = HostClock::get();
    std::unique_lock<std::mutex> lock(c.mutex());
    const std::thread::id me = std::this_thread::get_id();
    // The owner passes at once: locking twice gives depth 2, and two Unlock calls are then needed
    // before another thread gets in.
    c.wait(lock, [&] { return depth_ == 0 || owner_ == me; }, -1);
    owner_ = me;
    ++depth_;
}

Bool AutoLock::TryLock()
{
    HostClock& c = HostClock::get();
    std::lock_guard<std::mutex> lock(c.mutex());
    const std::thread::id me = std::this_thread::get_id();
    if (depth_ != 0 && owner_ != me)
        return false;
    owner_ = me;
    ++depth_;
    return true;
}

void AutoLock::Unlock()
{
    HostClock& c = HostClock::get();
    std::lock_guard<std::mutex> lock(c.mutex());
    if (depth_ == 0 || owner_ != std::this_thread::get_id())
        return;
    if (--depth_ == 0)
    {
        owner_ = std::thread::id();
        c.notifyAll();
    }
}

Bool AutoLock::IsLockedByMe() const
{
    HostClock& c = HostClock::get();
    std::lock_guard<std::mutex> lock(c.mutex());
    return depth_ != 0 && owner_ == std::this_thread::get_id();
}

// Only the calling thread can make itself the owner, so the answer cannot go stale before Lock. A
// null lock_ tells the destructor to leave the release to the outer holder.
AutoLocker::AutoLocker(AutoLock& lock) : lock_(lock.IsLockedByMe() ? nullptr : &lock)
{
    if (lock_)
        lock_->Lock();
}

AutoLocker::~AutoLocker()
{
    if (lock_)
        lock_->Unlock();
}
