#include "app/ScopedLocks.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <future>

namespace {

// Whether another thread could take the lock right now.
bool mutexFreeElsewhere(const juce::CriticalSection& mutex)
{
    return std::async(std::launch::async, [&] {
        const bool got = mutex.tryEnter();
        if (got)
            mutex.exit();
        return got;
    }).get();
}

bool readFreeElsewhere(const juce::ReadWriteLock& lock)
{
    return std::async(std::launch::async, [&] {
        const bool got = lock.tryEnterRead();
        if (got)
            lock.exitRead();
        return got;
    }).get();
}

bool writeFreeElsewhere(const juce::ReadWriteLock& lock)
{
    return std::async(std::launch::async, [&] {
        const bool got = lock.tryEnterWrite();
        if (got)
            lock.exitWrite();
        return got;
    }).get();
}

} // namespace

TEST(ScopedLocks, GuardsHoldTheirLockForTheirScope)
{
    juce::CriticalSection mutex;
    juce::ReadWriteLock lock;
    {
        ScopedMutexLock guard(mutex);
        EXPECT_FALSE(mutexFreeElsewhere(mutex));
    }
    EXPECT_TRUE(mutexFreeElsewhere(mutex));
    {
        ScopedReadLock guard(lock);
        EXPECT_TRUE(readFreeElsewhere(lock));
        EXPECT_FALSE(writeFreeElsewhere(lock));
    }
    {
        ScopedWriteLock guard(lock);
        EXPECT_FALSE(readFreeElsewhere(lock));
    }
    EXPECT_TRUE(writeFreeElsewhere(lock));

    lockWrite(lock);
    EXPECT_FALSE(writeFreeElsewhere(lock));
    unlockWrite(lock);
    lockMutex(mutex);
    EXPECT_FALSE(mutexFreeElsewhere(mutex));
    unlockMutex(mutex);
    EXPECT_TRUE(mutexFreeElsewhere(mutex));
}
