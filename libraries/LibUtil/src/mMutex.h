#pragma once
// Locks and waits of the base library: a recursive mutex, a condition variable and a
// manual-reset event.

#include <pthread.h>

#include <cstdint>

class mMutex
{
public:
    mMutex();
    ~mMutex();
    mMutex(const mMutex&) = delete;
    mMutex& operator=(const mMutex&) = delete;

    void lock();
    void unlock();
    bool tryLock();
    pthread_mutex_t* native() { return &mutex_; }

private:
    pthread_mutex_t mutex_;
};

// Holds an mMutex for one scope.
class mMutexLock
{
public:
    explicit mMutexLock(mMutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~mMutexLock() { mutex_.unlock(); }
    mMutexLock(const mMutexLock&) = delete;
    mMutexLock& operator=(const mMutexLock&) = delete;

private:
    mMutex& mutex_;
};

class mCondition
{
public:
    mCondition();
    ~mCondition();
    mCondition(const mCondition&) = delete;
    mCondition& operator=(const mCondition&) = delete;

    void signal();
    void broadcast();
    // The caller holds the mutex.
    void wait(mMutex& mutex);

private:
    pthread_cond_t condition_;
};

// Stays signalled from set until reset; set wakes every waiter.
class mEvent
{
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    mEvent();
    ~mEvent();
    mEvent(const mEvent&) = delete;
    mEvent& operator=(const mEvent&) = delete;

    void set();
    void reset();
    void wait();
    // True when the event was seen set before the time ran out.
    bool waitFor(uint32_t milliseconds);

private:
    int32_t signalled_ = 0;
    pthread_cond_t condition_;
    pthread_mutex_t mutex_;
};
