#pragma once
// Counting semaphores over POSIX named semaphores. Names get the leading '/' the platform asks
// for; the private semaphore of mSemaphore is unlinked at once, so nothing stays behind.

#include <semaphore.h>

#include <cstdint>
#include <ctime>

#include "LibUtil/src/mString.h"

// Takes the count before the absolute deadline (time of day since 1970). Returns 0, or -1 with
// errno EINVAL (nanoseconds above one second) or ETIMEDOUT.
int mSemTimedWait(sem_t* semaphore, const timespec& deadline);

class mSemaphoreHandle
{
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    mSemaphoreHandle(const mString& name, unsigned initialCount, bool unlinkAtOnce);
    ~mSemaphoreHandle();
    mSemaphoreHandle(const mSemaphoreHandle&) = delete;
    mSemaphoreHandle& operator=(const mSemaphoreHandle&) = delete;

    bool isOpen() const { return semaphore_ != SEM_FAILED; }
    const mString& platformName() const { return platformName_; }
    void post(int32_t times);
    bool tryWait();
    void wait();
    bool waitFor(uint32_t milliseconds);

private:
    mString platformName_;
    sem_t* semaphore_;
};

class mNamedMutex
{
public:
    explicit mNamedMutex(const mString& name) : handle_(name, 1, false) {}
    void lock() { handle_.wait(); }
    bool tryLock() { return handle_.tryWait(); }
    void unlock() { handle_.post(1); }

private:
    mSemaphoreHandle handle_;
};

class mNamedSemaphore
{
public:
    explicit mNamedSemaphore(const mString& name) : handle_(name, 0, false) {}
    void post(int32_t times = 1) { handle_.post(times); }
    bool tryWait() { return handle_.tryWait(); }
    void wait() { handle_.wait(); }
    bool waitFor(uint32_t milliseconds) { return handle_.waitFor(milliseconds); }

private:
    mSemaphoreHandle handle_;
};

// A private semaphore, named by a fresh UUID.
class mSemaphore
{
public:
    mSemaphore();
    bool isOpen() const { return handle_.isOpen(); }
    void post(int32_t times = 1) { handle_.post(times); }
    bool tryWait() { return handle_.tryWait(); }
    void wait() { handle_.wait(); }
    bool waitFor(uint32_t milliseconds) { return handle_.waitFor(milliseconds); }
    const mString& platformName() const { return handle_.platformName(); }

private:
    mSemaphoreHandle handle_;
};
