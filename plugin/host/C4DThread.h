// Threads and locks of the layer. Their waits go through the host's clock, so a virtual clock
// jumps only when every host thread waits.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HostTypes.h"

class BaseThread
{
public:
    virtual ~BaseThread() = default;
    virtual Bool TestBreak() { return false; }
};

class C4DThread
{
public:
    C4DThread();
    // Ends the thread and waits for it: a derived class must stop its thread before its own
    // destructor ends, or its Main runs on a destroyed object.
    virtual ~C4DThread();
    C4DThread(const C4DThread&) = delete;
    C4DThread& operator=(const C4DThread&) = delete;

    virtual Bool TestDBreak() { return false; }
    virtual void Main() = 0;
    virtual const Char* GetThreadName() { return "C4DThread"; }

    // False while the thread runs. The synchronous mode runs Main in the caller's thread.
    Bool Start(THREADMODE mode = THREADMODE_ASYNC, THREADPRIORITY priority = THREADPRIORITY_NORMAL);
    // Asks the thread to stop; with wait, waits until Main has returned.
    void End(Bool wait = true);
    void Wait(Bool checkevents = false);
    Bool TestBreak();
    Bool IsRunning() const;
    BaseThread* Get() { return &handle_; }

private:
    class Handle : public BaseThread
    {
    public:
        explicit Handle(C4DThread* owner) : owner_(owner) {}
        Bool TestBreak() override { return owner_->TestBreak(); }

    private:
        C4DThread* owner_;
    };
    void run();

    Handle handle_;
    std::thread thread_;
    std::atomic<bool> running_ {false};
    std::atomic<bool> break_ {false};
};

// Names of the layer's threads that still run, for the check after the end of activity.
std::vector<std::string> RunningHostThreads();

// A lock that a thread may take again while it holds it; its waits go through the clock.
class AutoLock
{
public:
    void Lock();
    void Unlock();
    Bool TryLock();
    Bool IsLockedByMe() const;

private:
    std::thread::id owner_;
    Int32 depth_ = 0;
};

// Takes the lock for its lifetime; when the thread holds the lock already it neither takes nor
// releases it.
class AutoLocker
{
public:
    explicit AutoLocker(AutoLock& lock);
    ~AutoLocker();
    AutoLocker(const AutoLocker&) = delete;
    AutoLocker& operator=(const AutoLocker&) = delete;

private:
    AutoLock* lock_;
};
