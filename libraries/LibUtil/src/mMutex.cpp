/*
 * Wraps the pthread mutex and condition variable, and builds from them an event that stays set
 * until reset. The event guards its flag with its own plain mutex, so waiters test the flag and go
 * to sleep without missing a set in between.
 */
#include "LibUtil/src/mMutex.h"

#include "LibUtil/src/mTime.h"

mMutex::mMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // A thread may lock again what it already holds, and must unlock as many times; the logger's
    // destructor depends on this.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

mMutex::~mMutex() { pthread_mutex_destroy(&mutex_); }
void mMutex::lock() { pthread_mutex_lock(&mutex_); }
void mMutex::unlock() { pthread_mutex_unlock(&mutex_); }
bool mMutex::tryLock() { return pthread_mutex_trylock(&mutex_) == 0; }

mCondition::mCondition() { pthread_cond_init(&condition_, nullptr); }
mCondition::~mCondition() { pthread_cond_destroy(&condition_); }
void mCondition::signal() { pthread_cond_signal(&condition_); }
void mCondition::broadcast() { pthread_cond_broadcast(&condition_); }
// The mutex must be held exactly once, since waiting gives up one level of a recursive lock.
// Wakeups can be spurious, so callers test their condition in a loop.
void mCondition::wait(mMutex& mutex) { pthread_cond_wait(&condition_, mutex.native()); }

mEvent::mEvent()
{
    pthread_cond_init(&condition_, nullptr);
    pthread_mutex_init(&mutex_, nullptr);
}

mEvent::~mEvent()
{
    pthread_cond_destroy(&condition_);
    pthread_mutex_destroy(&mutex_);
}

void mEvent::set()
{
    pthread_mutex_lock(&mutex_);
    signalled_ = 1;
    pthread_cond_broadcast(&condition_);
    pthread_mutex_unlock(&mutex_);
}

void mEvent::reset()
{
    pthread_mutex_lock(&mutex_);
    signalled_ = 0;
    pthread_mutex_unlock(&mutex_);
}

void mEvent::wait()
{
    pthread_mutex_lock(&mutex_);
    while (signalled_ == 0)
        pthread_cond_wait(&condition_, &mutex_);
    pthread_mutex_unlock(&mutex_);
}

bool mEvent::waitFor(uint32_t milliseconds)
{
    if (milliseconds == kInfinite)
    {
        wait();
        return true;
    }
    // The deadline is fixed once, so spurious wakeups do not lengthen the wait.
    const timespec deadline = mDeadlineAfterMs(milliseconds);
    pthread_mutex_lock(&mutex_);
    while (signalled_ == 0)
        if (pthread_cond_timedwait(&condition_, &mutex_, &deadline) != 0)
            break;
    // The flag decides, not the wait's result: a set that arrives just as time runs out still
    // counts.
    const bool seen = signalled_ != 0;
    pthread_mutex_unlock(&mutex_);
    return seen;
}
