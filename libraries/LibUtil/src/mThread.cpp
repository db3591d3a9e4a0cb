/*
 * Runs a function or an overridden run() on a POSIX thread. start() creates the thread, which
 * enters startRoutine() with the object as its argument and calls run() from there; join() or
 * detach() then gives up the handle. A priority set before start() is held back and recorded once
 * the thread exists. The new thread uses the object itself, so the object must stay alive until
 * run() returns.
 */
#include "LibUtil/src/mThread.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

mThread::mThread() = default;

mThread::mThread(Function function, void* userData) : function_(function), userData_(userData) {}

mThread::~mThread() = default;

intptr_t mThread::run() { return function_ ? function_(userData_) : 0; }

void* mThread::startRoutine(void* self)
{
    static_cast<mThread*>(self)->run();
    return nullptr;
}

void mThread::start()
{
    // started_ is never reset, so one object starts at most one thread, even after join().
    if (started_)
        return;
    // On failure the flags stay unset, so start() can be called again and join() does nothing.
    if (pthread_create(&handle_, nullptr, &mThread::startRoutine, this) != 0)
        return;
    started_ = true;
    joinable_ = true;
    if (priorityPending_)
    {
        applyPriority();
        priorityPending_ = false;
    }
}

// Priority 0 maps to 32 and -2 to 16; from -4 downwards the result stays at 0.
int32_t mThread::importanceFor(int32_t priority) { return std::max(0, 8 * priority + 32); }

void mThread::setPriority(int32_t priority, bool fixed)
{
    pendingPriority_ = priority;
    pendingFixed_ = fixed;
    if (started_)
        applyPriority();
    else
        priorityPending_ = true;
}

void mThread::applyPriority()
{
    importance_ = importanceFor(pendingPriority_);
    fixedPriority_ = pendingFixed_;
}

void mThread::join()
{
    if (!joinable_)
        return;
    void* value = nullptr;
    if (pthread_join(handle_, &value) == 0)
        exitValue_ = reinterpret_cast<intptr_t>(value);
    joinable_ = false;
}

void mThread::detach()
{
    if (joinable_)
        pthread_detach(handle_);
    // A detached handle may no longer be joined; clearing the flag turns a later join() into a
    // no-op.
    joinable_ = false;
}

int32_t mThread::processorCount()
{
    // sysconf returns -1 on failure, so the result falls back to one processor.
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int32_t>(count) : 1;
}

void mThread::sleepMs(int32_t milliseconds)
{
    if (milliseconds <= 0)
    {
        sched_yield();
        return;
    }
    // 1500 ms becomes 1 s and 500000000 ns; nanosleep requires the nanosecond part to stay below
    // one second.
    timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep writes the remaining time back into wait, so
    // the next round sleeps only for the rest.
    while (nanosleep(&wait, &wait) != 0)
    {
    }
}

pthread_t mThread::currentThread() { return pthread_self(); }
