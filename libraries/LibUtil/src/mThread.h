#pragma once
// A thin wrapper over a POSIX thread: started explicitly, joined or detached by its owner.
// Priorities are kept as values only; no real-time scheduling policy is ever requested.

#include <pthread.h>

#include <cstdint>

class mThread
{
public:
    using Function = intptr_t (*)(void* userData);

    mThread();
    mThread(Function function, void* userData);
    // Neither stops nor joins a running thread.
    virtual ~mThread();
    mThread(const mThread&) = delete;
    mThread& operator=(const mThread&) = delete;

    virtual intptr_t run();

    void start();
    bool isStarted() const { return started_; }
    void setPriority(int32_t priority, bool fixed);
    void join();
    int32_t exitValue() const { return static_cast<int32_t>(exitValue_); }
    void detach();
    pthread_t nativeHandle() const { return handle_; }

    // The scheduling importance the priority maps to, and whether time sharing is off; kept so
    // that a platform with such policies could apply them.
    int32_t importance() const { return importance_; }
    bool isFixedPriority() const { return fixedPriority_; }
    static int32_t importanceFor(int32_t priority);

    static int32_t processorCount();
    static void sleepMs(int32_t milliseconds);
    static pthread_t currentThread();

private:
    static void* startRoutine(void* self);
    void applyPriority();

    pthread_t handle_{};
    bool started_ = false;
    bool joinable_ = false;
    intptr_t exitValue_ = 0;
    int32_t pendingPriority_ = 0;
    bool pendingFixed_ = false;
    bool priorityPending_ = false;
    int32_t importance_ = 0;
    bool fixedPriority_ = false;
    Function function_ = nullptr;
    void* userData_ = nullptr;
};
