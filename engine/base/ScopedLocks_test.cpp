/*
 * Checks what other threads can take while a guard or a plain lock call holds a lock. Each probe
 * tries the lock from another thread and gives it back at once, so it leaves the lock as it was.
 */
#include "base/ScopedLocks.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <future>

namespace {

// Whether another thread could take a lock right now (and give it back at once).
template <typename TryTake, typename GiveBack>
bool freeElsewhere(TryTake tryTake, GiveBack giveBack)
{
    // JUCE locks are re-entrant, so a try on the holding thread would succeed; the probe needs a
    // thread of its own, which must also do the release.
    return std::async(std::launch::async, [&] {
        const bool got = tryTake();
        if (got)
            giveBack();
        return got;
    }).get();
}

bool mutexFreeElsewhere(const juce::CriticalSection& m)
{
    return freeElsewhere([&] { return m.tryEnter(); }, [&] { m.exit(); });
}

bool readFreeElsewhere(const juce::ReadWriteLock& l)
{
    return freeElsewhere([&] { return l.tryEnterRead(); }, [&] { l.exitRead(); });
}

bool writeFreeElsewhere(const juce::ReadWriteLock& l)
{
    return freeElsewhere([&] { return l.tryEnterWrite(); }, [&] { l.exitWrite(); });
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
    // Succeeds only if both the read guard and the write guard have let go.
    EXPECT_TRUE(writeFreeElsewhere(lock));

    lockWrite(lock);
    EXPECT_FALSE(writeFreeElsewhere(lock));
    unlockWrite(lock);
    lockMutex(mutex);
    EXPECT_FALSE(mutexFreeElsewhere(mutex));
    unlockMutex(mutex);
    EXPECT_TRUE(mutexFreeElsewhere(mutex));
}
